#pragma once

#include <QString>
#include <QtGlobal>

namespace Tessary::Sql::Schema {

// The space a table takes, in rows and kilobytes.
struct TableSpace {
    qint64 Rows = 0;
    qint64 ReservedKb = 0;
    qint64 UsedKb = 0;
    qint64 DataKb = 0;

    // UsedKb - DataKb, never negative.
    qint64 IndexKb() const { return UsedKb > DataKb ? UsedKb - DataKb : 0; }
    // ReservedKb - UsedKb, never negative.
    qint64 UnusedKb() const { return ReservedKb > UsedKb ? ReservedKb - UsedKb : 0; }

    friend bool operator==(const TableSpace&, const TableSpace&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
