#pragma once

#include <QString>

#include <optional>

namespace Tessary::Rowsmith {

// Checks a user's row filter so that it stays one condition: it can not end the statement,
// comment out the rest of it, or leave a quote or bracket open.
class RowFilter {
public:
    RowFilter() = delete;

    // The first thing that makes the filter unusable, as a phrase completing a sentence; none when usable.
    static std::optional<QString> Problem(const QString& where);
    // Nothing for a blank or usable filter; RowsmithException naming the table otherwise.
    static void Check(const QString& table, const std::optional<QString>& where);
    // The position of the closer that ends the quoted part opened at start (doubled closers are
    // escapes); -1 when the text ends first.
    static qsizetype SkipQuoted(const QString& text, qsizetype start, QChar close);
};

} // namespace Tessary::Rowsmith
