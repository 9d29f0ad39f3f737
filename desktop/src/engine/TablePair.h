#pragma once

#include "engine/TableSkip.h"
#include "sql-access/Schema/ColumnInfo.h"
#include "sql-access/Schema/TableInfo.h"

#include <QList>
#include <QStringList>

namespace Tessary::Rowsmith {

// One source column compared with one target column.
struct ColumnPair {
    Sql::Schema::ColumnInfo Source{};
    Sql::Schema::ColumnInfo Target{};

    const QString& Name() const noexcept { return Source.Name; }
    // The source column's base type when it has one, else its declared type.
    const QString& Type() const noexcept { return Source.BaseType ? *Source.BaseType : Source.Type; }
    const QString& TargetType() const noexcept { return Target.BaseType ? *Target.BaseType : Target.Type; }

    friend bool operator==(const ColumnPair&, const ColumnPair&) = default;
};

// One source table compared with one target table: the compared columns, the row key (each an
// element of Columns, in key order) and what was left out.
struct TablePair {
    Sql::Schema::TableInfo Source{};
    Sql::Schema::TableInfo Target{};
    QList<ColumnPair> Columns{};
    QList<ColumnPair> Key{};
    QString KeyFrom{};
    QList<ColumnSkip> SkippedColumns{};
    QStringList Notes{};

    QString Name() const { return Source.FullName(); }

    friend bool operator==(const TablePair&, const TablePair&) = default;
};

} // namespace Tessary::Rowsmith
