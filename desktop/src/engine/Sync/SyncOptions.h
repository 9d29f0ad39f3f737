#pragma once

#include "engine/CompareOptions.h"
#include "engine/RowDifference.h"
#include "engine/Sync/SyncProgress.h"
#include "engine/TablePair.h"
#include "platform/core/OrderedMap.h"

#include <QSet>
#include <QString>

namespace Tessary::Rowsmith {

// Which changes one table may receive, and the rows (by RowIds::Of text) to leave alone.
struct TableChoice {
    bool Insert = true;
    bool Update = true;
    bool Delete = true;
    QSet<QString> Skip{};

    // Whether the difference's change is allowed: the flag of its state, and not skipped.
    bool Allows(const TablePair& pair, const RowDifference& difference) const;
    // Whether the flag of the state allows its change (Skip not looked at).
    bool Allows(RowState state) const noexcept
    {
        return state == RowState::OnlyInSource ? Insert : state == RowState::OnlyInTarget ? Delete : Update;
    }

    friend bool operator==(const TableChoice&, const TableChoice&) = default;
    QString ToString() const;
};

// Table full name to its choice; looked up ignoring case, the exact spelling first, else the
// first entry.
using TableChoices = Platform::Core::OrderedMap<QString, TableChoice>;

// What to synchronise and how.
struct SyncOptions {
    bool DisableTriggers = true;
    RowFilters Where{};
    TableChoices Choices{};
    SyncProgressCallback Progress{};

    friend bool operator==(const SyncOptions&, const SyncOptions&) = default;
    QString ToString() const;
};

} // namespace Tessary::Rowsmith
