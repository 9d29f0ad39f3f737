#include "engine/Sync/DataSync.h"

#include "engine/NameLookup.h"
#include "engine/RowQuery.h"
#include "engine/SqlLiterals.h"
#include "platform/core/Exceptions.h"
#include "sql-access/Schema/TableScript.h"

namespace Tessary::Rowsmith {

namespace {

using Sql::Schema::TableScript;

const QString CrLf = QStringLiteral("\r\n");

QString Literal(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& values, int i)
{
    return SqlLiterals::Format(values[i], kinds[i], pair.Columns[i].TargetType());
}

// " AND (<filter>)" for a filter that is not blank; the compare has already checked it.
QString FilterPart(const std::optional<QString>& where)
{
    if (!where || where->trimmed().isEmpty())
        return {};
    return QStringLiteral(" AND (") + *where + u')';
}

} // namespace

QString DataSync::Delete(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& target,
                         const std::optional<QString>& where)
{
    return QStringLiteral("DELETE FROM ") + RowQuery::Name(pair.Target) + CrLf + QStringLiteral("WHERE ") +
           Condition(pair, kinds, target) + FilterPart(where) + u';';
}

QString DataSync::Insert(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& source)
{
    QStringList names, literals;
    for (int i = 0; i < static_cast<int>(pair.Columns.size()); ++i) {
        names.append(TableScript::Quote(pair.Columns[i].Target.Name));
        literals.append(Literal(pair, kinds, source, i));
    }
    return QStringLiteral("INSERT INTO ") + RowQuery::Name(pair.Target) + QStringLiteral(" (") + names.join(QStringLiteral(", ")) +
           u')' + CrLf + QStringLiteral("VALUES (") + literals.join(QStringLiteral(", ")) + QStringLiteral(");");
}

std::optional<QString> DataSync::Update(const TablePair& pair, const QList<ValueKind>& kinds, const RowDifference& difference,
                                        QStringList& identityNames, const std::optional<QString>& where)
{
    QStringList assignments;
    for (int i = 0; i < static_cast<int>(pair.Columns.size()); ++i) {
        const ColumnPair& column = pair.Columns[i];
        if (!difference.Columns.contains(column.Source.Name))
            continue;
        if (column.Target.IsIdentity) {
            if (!identityNames.contains(column.Source.Name))
                identityNames.append(column.Source.Name);
            continue;
        }
        assignments.append(TableScript::Quote(column.Target.Name) + QStringLiteral(" = ") +
                           Literal(pair, kinds, *difference.Source, i));
    }
    if (assignments.isEmpty())
        return std::nullopt;
    return QStringLiteral("UPDATE ") + RowQuery::Name(pair.Target) + CrLf + QStringLiteral("SET ") +
           assignments.join(QStringLiteral(",") + CrLf + QStringLiteral("    ")) + CrLf + QStringLiteral("WHERE ") +
           Condition(pair, kinds, *difference.Target) + FilterPart(where) + u';';
}

QString DataSync::Condition(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& values)
{
    QStringList terms;
    for (const ColumnPair& key : pair.Key) {
        const int i = IndexOf(pair, key);
        const QString q = TableScript::Quote(key.Target.Name);
        if (IsNull(values[i])) {
            terms.append(q + QStringLiteral(" IS NULL"));
            continue;
        }
        const QString literal = Literal(pair, kinds, values, i);
        if (kinds[i] == ValueKind::Text)
            terms.append(q + QStringLiteral(" = ") + literal + QStringLiteral(" AND ") + q + QStringLiteral(" = (") + literal +
                         QStringLiteral(") COLLATE Latin1_General_BIN2"));
        else
            terms.append(q + QStringLiteral(" = ") + literal);
    }
    return terms.join(QStringLiteral(" AND "));
}

int DataSync::IndexOf(const TablePair& pair, const ColumnPair& key)
{
    // Exact spelling first: with CODE and Code both compared, the key Code is Code's position.
    if (const ColumnPair* c = NameLookup::Find(pair.Columns, key.Source.Name,
                                                [](const ColumnPair& c) { return QStringView(c.Source.Name); }))
        return static_cast<int>(c - pair.Columns.data());
    throw Platform::Core::ArgumentException(QStringLiteral("The key column ") + key.Name() + QStringLiteral(" is not compared."),
                                            QStringLiteral("Key"));
}

std::pair<QStringList, QStringList> DataSync::Switches(const QList<TablePair>& changing,
                                                       const Sql::Schema::DatabaseSchema& targetSchema,
                                                       const SyncOptions& options)
{
    QStringList off, on;
    for (const TablePair& pair : changing) {
        const QString table = RowQuery::Name(pair.Target);
        for (const auto& key : pair.Target.ForeignKeys) {
            if (key.IsDisabled)
                continue;
            const QString name = TableScript::Quote(key.Name);
            off.append(QStringLiteral("ALTER TABLE ") + table + QStringLiteral(" NOCHECK CONSTRAINT ") + name + u';');
            on.append(QStringLiteral("ALTER TABLE ") + table + u' ' + (key.IsNotTrusted ? QString() : QStringLiteral("WITH CHECK ")) +
                      QStringLiteral("CHECK CONSTRAINT ") + name + u';');
        }
        if (!options.DisableTriggers)
            continue;
        const QString fullName = pair.Target.FullName();
        for (const auto& trigger : targetSchema.Triggers) {
            if (trigger.IsDisabled || trigger.Parent != fullName)
                continue;
            const QString name = TableScript::Quote(trigger.Schema.value_or(QString())) + u'.' + TableScript::Quote(trigger.Name);
            off.append(QStringLiteral("DISABLE TRIGGER ") + name + QStringLiteral(" ON ") + table + u';');
            on.append(QStringLiteral("ENABLE TRIGGER ") + name + QStringLiteral(" ON ") + table + u';');
        }
    }
    return {off, on};
}

} // namespace Tessary::Rowsmith
