#include "engine/TableMatcher.h"

#include "engine/DataTypes.h"
#include "engine/NameLookup.h"

namespace Tessary::Rowsmith {

namespace {

using Sql::Schema::IndexInfo;
using Sql::Schema::TableInfo;

struct Candidate {
    const IndexInfo* Index;
    QString Description;
};

// The usable unique indexes (not disabled, not filtered): primary keys, then unique
// constraints, then other unique indexes, each in the table's index order.
QList<Candidate> Candidates(const TableInfo& table, const QString& suffix)
{
    QList<Candidate> primary, constraints, others;
    for (const IndexInfo& index : table.Indexes) {
        if (!index.IsUnique || index.IsDisabled || index.Filter)
            continue;
        if (index.IsPrimaryKey)
            primary.append({&index, QStringLiteral("the primary key ") + index.Name + suffix});
        else if (index.IsUniqueConstraint)
            constraints.append({&index, QStringLiteral("the unique constraint ") + index.Name + suffix});
        else
            others.append({&index, QStringLiteral("the unique index ") + index.Name + suffix});
    }
    return primary + constraints + others;
}

// The compared column an index column of one side's table names. The catalog spells it as the
// table does, so a column of that exact spelling that is not compared is never stood in for by
// one that only differs in case (CODE's index is not Code's).
const ColumnPair* IndexColumn(const TableInfo& table, bool target, const QList<ColumnPair>& columns, const QString& name)
{
    const auto sideName = [target](const ColumnPair& c) { return QStringView(target ? c.Target.Name : c.Source.Name); };
    const ColumnPair* found = NameLookup::Find(columns, name, sideName);
    if (!found || sideName(*found) == name)
        return found;
    for (const auto& column : table.Columns)
        if (column.Name == name)
            return nullptr;
    return found;
}

std::optional<QList<ColumnPair>> KeyOf(const TableInfo& table, bool target, const IndexInfo& index,
                                       const QList<ColumnPair>& columns)
{
    QList<ColumnPair> key;
    for (const auto& indexColumn : index.KeyColumns()) {
        const ColumnPair* c = IndexColumn(table, target, columns, indexColumn.Name);
        if (!c || !DataTypes::CanBeKey(c->Type()) || !DataTypes::CanBeKey(c->TargetType()))
            return std::nullopt;
        key.append(*c);
    }
    if (key.isEmpty())
        return std::nullopt;
    return key;
}

} // namespace

TableMatcher::KeyResult TableMatcher::ChooseKey(const TableInfo& source, const TableInfo& target,
                                                const QList<ColumnPair>& columns, const std::optional<QStringList>& chosen)
{
    if (chosen)
        return ChosenKey(columns, *chosen);
    // The target's indexes are only looked at when none of the source's gives a key.
    for (const auto& [table, suffix] : {std::pair{&source, QString()}, std::pair{&target, QStringLiteral(" in the target")}}) {
        for (const Candidate& candidate : Candidates(*table, suffix))
            if (auto key = KeyOf(*table, table == &target, *candidate.Index, columns))
                return {std::move(key), candidate.Description, QString()};
    }
    return {std::nullopt, QString(),
            QStringLiteral("It has no primary key or unique index to match rows by. Choose its key columns.")};
}

TableMatcher::KeyResult TableMatcher::ChosenKey(const QList<ColumnPair>& columns, const QStringList& chosen)
{
    if (chosen.isEmpty())
        return {std::nullopt, QString(), QStringLiteral("No key columns were chosen for it.")};
    QList<ColumnPair> key;
    for (const QString& name : chosen) {
        const ColumnPair* c = Find(columns, name);
        if (!c)
            return {std::nullopt, QString(),
                    QStringLiteral("The key column ") + name + QStringLiteral(" is not compared in both tables.")};
        if (!DataTypes::CanBeKey(c->Type()) || !DataTypes::CanBeKey(c->TargetType()))
            return {std::nullopt, QString(),
                    QStringLiteral("The key column ") + c->Source.Name + QStringLiteral(" is ") + c->Type() +
                        QStringLiteral(", which can not match rows.")};
        key.append(*c);
    }
    return {std::move(key), QStringLiteral("the chosen columns"), QString()};
}

} // namespace Tessary::Rowsmith
