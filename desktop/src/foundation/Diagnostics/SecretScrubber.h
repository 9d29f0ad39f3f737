#pragma once

#include <QString>

#include <optional>

namespace Tessary::Core::Diagnostics {

// Masks secrets and SQL Server's quoted row values in free text before it leaves the program.
// Stateless; any thread may call at any time. Fails closed: when any pattern cannot finish
// matching, the whole text is replaced by MaskedText rather than passed on unchecked.
class SecretScrubber {
public:
    // Authorisation values, bearer and web tokens, URL passwords, secret-named JSON members and
    // key=value pairs become "***"; then WithoutSqlValues. None or empty gives an empty text.
    static QString Scrub(const std::optional<QString>& text);
    static QString Scrub(const QString& text) { return Scrub(std::optional<QString>(text)); }

    // The values quoted in duplicate-key, truncation and conversion messages become "...".
    static QString WithoutSqlValues(const QString& text);

    // What a text becomes when it could not be checked.
    static QString MaskedText();
};

} // namespace Tessary::Core::Diagnostics
