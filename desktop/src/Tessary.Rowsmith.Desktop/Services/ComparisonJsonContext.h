#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ComparisonList.h"

#include <QByteArray>
#include <optional>

namespace Tessary::Rowsmith::Desktop::Services {

// The exact form of "rowsmith-desktop.json".
class ComparisonJsonContext {
public:
    // Every member in order, null included; two-space indent, CR LF, no final line break, the
    // writer's default escaping.
    static QByteArray Serialize(const ComparisonList& list);

    // Member names exactly as written (others ignored); missing members at their defaults, a
    // partial sync object included; signIn by name in any case or by number (0-2). Entries
    // without both sides, or with a blank server or database, are dropped. The literal null gives
    // none; anything else that is not a valid list throws JsonException.
    static std::optional<ComparisonList> Deserialize(const QByteArray& utf8);
};

} // namespace Tessary::Rowsmith::Desktop::Services
