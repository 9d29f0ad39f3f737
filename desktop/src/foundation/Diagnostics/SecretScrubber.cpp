#include "foundation/Diagnostics/SecretScrubber.h"

#include "foundation/Diagnostics/ScrubPatterns.h"

namespace Tessary::Core::Diagnostics {

QString SecretScrubber::MaskedText()
{
    return QStringLiteral("*** (the whole text is withheld: it could not be checked for secrets)");
}

QString SecretScrubber::Scrub(const std::optional<QString>& text)
{
    if (!text || text->isEmpty())
        return QString();
    const std::optional<QString> masked = ScrubPatterns::ApplyAll(*text, ScrubPatterns::Secrets());
    if (!masked)
        return MaskedText();
    return WithoutSqlValues(*masked);
}

QString SecretScrubber::WithoutSqlValues(const QString& text)
{
    return ScrubPatterns::ApplyAll(text, ScrubPatterns::SqlValues()).value_or(MaskedText());
}

} // namespace Tessary::Core::Diagnostics
