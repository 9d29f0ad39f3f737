#include "engine/TableMatcher.h"

#include "engine/DataTypes.h"
#include "engine/NameLookup.h"
#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"
#include "sql-access/NamePatterns.h"
#include "sql-access/Schema/TableScript.h"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

namespace Tessary::Rowsmith {

namespace {

namespace Ordinal = Platform::Core::OrdinalText;
using Sql::Schema::ColumnInfo;
using Sql::Schema::TableInfo;
using Sql::Schema::TableKind;

// Names equal ignoring case all stay: the exact spelling wins a lookup, else the first of them.
template <class Item, class NameOf>
NameLookup::Index<Item> ByName(const QList<Item>& items, NameOf nameOf)
{
    NameLookup::Index<Item> index;
    for (const Item& item : items)
        index.Add(nameOf(item), &item);
    return index;
}

QString TwoPartName(const TableInfo& table)
{
    return Sql::Schema::TableScript::Quote(table.Schema) + u'.' + Sql::Schema::TableScript::Quote(table.Name);
}

// Full names that tables of different schemas share once schema and name are joined with "."
// (schema a.b with table c, schema a with table b.c): such tables can not be told apart by name,
// so none of them is paired. Each clashing name maps to the skip reason that names the tables.
std::unordered_map<QString, QString, Ordinal::IgnoreCaseHash, Ordinal::IgnoreCaseEqual>
Clashes(const QList<const TableInfo*>& tables)
{
    std::unordered_map<QString, QList<const TableInfo*>, Ordinal::IgnoreCaseHash, Ordinal::IgnoreCaseEqual> groups;
    for (const TableInfo* table : tables)
        groups[table->FullName()].append(table);
    std::unordered_map<QString, QString, Ordinal::IgnoreCaseHash, Ordinal::IgnoreCaseEqual> clashes;
    for (const auto& [name, group] : groups) {
        QStringList distinct;
        bool split = false;
        for (const TableInfo* table : group) {
            if (!Ordinal::EqualsIgnoreCase(table->Schema, group.front()->Schema))
                split = true;
            const QString quoted = TwoPartName(*table);
            if (!std::any_of(distinct.begin(), distinct.end(), [&](const QString& d) { return Ordinal::EqualsIgnoreCase(d, quoted); }))
                distinct.append(quoted);
        }
        if (!split)
            continue;
        std::sort(distinct.begin(), distinct.end(), [](const QString& a, const QString& b) { return Ordinal::Compare(a, b) < 0; });
        const QString listed = distinct.size() == 2 ? distinct[0] + QStringLiteral(" and ") + distinct[1]
                                                    : distinct.join(QStringLiteral(", "));
        clashes.emplace(name, QStringLiteral("The tables ") + listed + QStringLiteral(" share the name ") + name +
                                  QStringLiteral(", so they can not be told apart and none of them is compared."));
    }
    return clashes;
}

} // namespace

std::function<bool(QStringView)> TableMatcher::Keeps(const MatchOptions& options)
{
    return Sql::NamePatterns::Keeps(options.Include, options.Exclude);
}

TableMatch TableMatcher::Match(const Sql::Schema::DatabaseSchema& source, const Sql::Schema::DatabaseSchema& target,
                               const MatchOptions& options)
{
    const auto keeps = Keeps(options);

    // In a case-sensitive database dbo.Orders and dbo.ORDERS are two tables, each with its own keys.
    NameLookup::Index<QStringList> keys;
    for (const auto& [name, columns] : options.Keys)
        keys.Add(name, &columns);

    QList<const TableInfo*> sourceTables, targetTables;
    for (const TableInfo& table : source.Tables)
        if (keeps(table.FullName()))
            sourceTables.append(&table);
    for (const TableInfo& table : target.Tables)
        if (keeps(table.FullName()))
            targetTables.append(&table);
    const auto clashes = Clashes(sourceTables + targetTables);

    NameLookup::Index<TableInfo> targetByName;
    for (const TableInfo* table : targetTables)
        if (!clashes.contains(table->FullName()))
            targetByName.Add(table->FullName(), table);

    std::stable_sort(sourceTables.begin(), sourceTables.end(), [](const TableInfo* a, const TableInfo* b) {
        return Ordinal::Compare(a->FullName(), b->FullName()) < 0;
    });

    TableMatch match{source.Database, target.Database, {}, {}};
    std::unordered_set<const TableInfo*> claimed;
    // One skip per clashing name as spelled, however many tables on both sides carry it.
    std::unordered_set<QString> clashReported;
    const auto reportClash = [&](const TableInfo& table, const QString& reason) {
        if (clashReported.insert(table.FullName()).second)
            match.Skipped.append({table.FullName(), reason});
    };
    for (const TableInfo* table : sourceTables) {
        const QString name = table->FullName();
        if (const auto clash = clashes.find(name); clash != clashes.end()) {
            reportClash(*table, clash->second);
            continue;
        }
        const TableInfo* found = targetByName.Find(name);
        if (!found) {
            match.Skipped.append({name, QStringLiteral("Only in the source database.")});
            continue;
        }
        const TableInfo& other = *found;
        claimed.insert(&other);
        auto reason = TableReason(*table);
        if (!reason)
            reason = TableReason(other);
        if (reason) {
            match.Skipped.append({name, *reason});
            continue;
        }
        std::optional<QStringList> chosen;
        if (const QStringList* key = keys.Find(name))
            chosen = *key;
        PairResult paired = Pair(*table, other, chosen);
        if (paired.Pair)
            match.Pairs.append(std::move(*paired.Pair));
        else
            match.Skipped.append({name, paired.Reason});
    }
    for (const TableInfo* table : targetTables) {
        if (const auto clash = clashes.find(table->FullName()); clash != clashes.end())
            reportClash(*table, clash->second);
        else if (!claimed.contains(table))
            match.Skipped.append({table->FullName(), QStringLiteral("Only in the target database.")});
    }
    std::stable_sort(match.Skipped.begin(), match.Skipped.end(),
                     [](const TableSkip& a, const TableSkip& b) { return Ordinal::Compare(a.Name, b.Name) < 0; });
    return match;
}

TableMatcher::PairResult TableMatcher::Pair(const TableInfo& source, const TableInfo& target,
                                            const std::optional<QStringList>& chosen)
{
    const auto targetColumns = ByName(target.Columns, [](const ColumnInfo& c) { return c.Name; });
    QList<ColumnPair> columns;
    QList<ColumnSkip> skipped;
    std::unordered_set<const ColumnInfo*> claimed;
    for (const ColumnInfo& column : source.Columns) {
        const ColumnInfo* found = targetColumns.Find(column.Name);
        if (!found) {
            skipped.append({column.Name, QStringLiteral("Only in the source table.")});
            continue;
        }
        claimed.insert(found);
        const ColumnInfo& other = *found;
        auto reason = ColumnReason(column);
        if (!reason)
            reason = ColumnReason(other);
        if (!reason)
            reason = TypeReason(column, other);
        if (reason)
            skipped.append({column.Name, *reason});
        else
            columns.append({column, other});
    }
    // A target column that no source column took (CODE beside Code, which took Code) is the
    // target's alone, whatever its letters.
    for (const ColumnInfo& column : target.Columns)
        if (!claimed.contains(&column))
            skipped.append({column.Name, QStringLiteral("Only in the target table.")});

    KeyResult key = ChooseKey(source, target, columns, chosen);
    if (!key.Key)
        return {std::nullopt, key.Reason};
    QStringList notes = Notes(target, columns);
    return {TablePair{source, target, std::move(columns), std::move(*key.Key), key.KeyFrom, std::move(skipped), std::move(notes)},
            QString()};
}

std::optional<QString> TableMatcher::TableReason(const TableInfo& table)
{
    switch (table.Kind) {
    case TableKind::Node:
    case TableKind::Edge: return QStringLiteral("A graph table, which is not compared yet.");
    case TableKind::External: return QStringLiteral("An external table, whose rows live outside the database.");
    case TableKind::FileTable: return QStringLiteral("A FileTable, whose rows are files kept by SQL Server.");
    case TableKind::Table: break;
    }
    if (table.TemporalType == u"HISTORY_TABLE")
        return QStringLiteral("The history table of a temporal table, which SQL Server fills.");
    return std::nullopt;
}

std::optional<QString> TableMatcher::ColumnReason(const ColumnInfo& column)
{
    if (column.Computed)
        return QStringLiteral("Computed from other columns.");
    if (DataTypes::IsIn(DataTypes::RowVersionTypes, column.BaseType ? *column.BaseType : column.Type))
        return QStringLiteral("A rowversion, which SQL Server sets on every write.");
    if (column.GeneratedAlways)
        return QStringLiteral("Generated always (") + *column.GeneratedAlways + QStringLiteral("), so SQL Server sets it.");
    if (column.Encryption)
        return QStringLiteral("Always Encrypted, so its values can not be read here.");
    return std::nullopt;
}

std::optional<QString> TableMatcher::TypeReason(const ColumnInfo& source, const ColumnInfo& target)
{
    const QString& s = source.BaseType ? *source.BaseType : source.Type;
    const QString& t = target.BaseType ? *target.BaseType : target.Type;
    const auto sourceFamily = DataTypes::Family(s);
    if (!sourceFamily)
        return QStringLiteral("Its type, ") + s + QStringLiteral(", is not compared.");
    const auto targetFamily = DataTypes::Family(t);
    if (!targetFamily)
        return QStringLiteral("Its type in the target, ") + t + QStringLiteral(", is not compared.");
    if (*sourceFamily == *targetFamily)
        return std::nullopt;
    return QStringLiteral("It is ") + s + QStringLiteral(" in the source and ") + t + QStringLiteral(" in the target.");
}

QStringList TableMatcher::Notes(const TableInfo& target, const QList<ColumnPair>& columns)
{
    QStringList notes;
    QStringList masked;
    for (const ColumnPair& c : columns)
        if (c.Source.MaskingFunction || c.Target.MaskingFunction)
            masked.append(c.Name());
    if (!masked.isEmpty())
        notes.append(QStringLiteral("Masked: ") + masked.join(QStringLiteral(", ")) +
                     QStringLiteral(". Without the UNMASK permission these read as masked values, so differences may be hidden."));
    QStringList needed;
    for (const ColumnInfo& column : target.Columns) {
        // Exact spelling: one table's column names are unique as spelled, not ignoring case.
        const bool compared = std::any_of(columns.begin(), columns.end(), [&](const ColumnPair& c) {
            return c.Target.Name == column.Name;
        });
        if (compared || column.Nullable || column.Default || column.IsIdentity || column.Computed || column.GeneratedAlways ||
            DataTypes::IsIn(DataTypes::RowVersionTypes, column.BaseType ? *column.BaseType : column.Type))
            continue;
        needed.append(column.Name);
    }
    if (!needed.isEmpty())
        notes.append(QStringLiteral("Rows added to the target need a value for ") + needed.join(QStringLiteral(", ")) +
                     QStringLiteral(", which the comparison does not give."));
    return notes;
}

const ColumnPair* TableMatcher::Find(const QList<ColumnPair>& columns, QStringView name)
{
    return NameLookup::Find(columns, name, [](const ColumnPair& c) { return QStringView(c.Source.Name); });
}

} // namespace Tessary::Rowsmith
