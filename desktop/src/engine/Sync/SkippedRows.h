#pragma once

#include "engine/Sync/SyncSummary.h"

#include <QString>

namespace Tessary::Rowsmith {

// The differing rows a sync leaves alone because the user's row choices refused them.
class SkippedRows {
public:
    static qint64 In(const QList<TableSync>& tables);
    // "1 row as it is", "1,204 rows as they are".
    static QString AsTheyAre(qint64 rows);
    // Why a script with no statement still is no sign that the target matches: "This script
    // changes nothing: your choices leave 1 row as it is."
    static QString NothingChanges(qint64 rows);
};

} // namespace Tessary::Rowsmith
