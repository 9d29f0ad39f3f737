#pragma once

#include <QList>
#include <QString>

namespace Tessary::Sql::Schema {

// A foreign key seen from the referencing table.
struct ForeignKeyInfo {
    QString Name{};
    QList<QString> Columns{};
    QString ReferencedSchema{};
    QString ReferencedTable{};
    QList<QString> ReferencedColumns{}; // position by position with Columns
    QString OnDelete{};                 // NO_ACTION, CASCADE, SET_NULL, SET_DEFAULT
    QString OnUpdate{};
    bool IsDisabled = false;
    bool IsNotTrusted = false;

    // ReferencedSchema + "." + ReferencedTable, unquoted.
    QString ReferencedFullName() const;

    friend bool operator==(const ForeignKeyInfo&, const ForeignKeyInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
