#pragma once

#include "engine/TablePair.h"
#include "engine/TableSkip.h"

#include <QList>
#include <QString>

namespace Tessary::Rowsmith {

// The pairing of two schemas: the compared pairs by source full name, the skipped tables by name.
struct TableMatch {
    QString Source{};
    QString Target{};
    QList<TablePair> Pairs{};
    QList<TableSkip> Skipped{};

    friend bool operator==(const TableMatch&, const TableMatch&) = default;
};

} // namespace Tessary::Rowsmith
