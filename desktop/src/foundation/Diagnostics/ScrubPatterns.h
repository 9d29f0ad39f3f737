#pragma once

#include "platform/core/Regex.h"

#include <QList>
#include <QString>

// The scrubber's rewrites, kept apart so tests can run the fail-closed path on patterns of their own.
namespace Tessary::Core::Diagnostics::ScrubPatterns {

struct Rewrite {
    const char* Name;
    Platform::Core::Regex Expression;
    QString Replacement;
};

// Patterns 1 to 6 and those that catch what they leave of a secret, in the order they apply.
const QList<Rewrite>& Secrets();
// Patterns 7 to 9, in the order they apply.
const QList<Rewrite>& SqlValues();

// Applies each rewrite over the result of the one before; when any of them fails to match to the
// end, gives none, so that the caller masks the text.
std::optional<QString> ApplyAll(QString text, const QList<Rewrite>& rewrites);

} // namespace Tessary::Core::Diagnostics::ScrubPatterns
