#include "engine/Sync/DataSync.h"

#include "engine/DataValueAs.h"
#include "engine/NameLookup.h"
#include "engine/RowQuery.h"
#include "engine/SqlLiterals.h"
#include "platform/core/Exceptions.h"
#include "sql-access/Schema/TableScript.h"

namespace Tessary::Rowsmith {

namespace {

using Sql::Schema::TableScript;

const QString CrLf = QStringLiteral("\r\n");

// The literal into the statement; binary values as bytes, so that a large one is never text.
void AppendLiteral(SyncStatement& statement, const TablePair& pair, const QList<ValueKind>& kinds, const RowValues& values, int i,
                   const DataSync::StatementNames& names)
{
    const DataValue value = values.At(i);
    if (kinds[i] == ValueKind::Binary && !IsNull(value))
        statement.AppendBytes(DataValueAs<QByteArray>(value, kinds[i]));
    else
        statement.AppendWith(
            [&](QString& out) { SqlLiterals::Append(out, value, kinds[i], pair.Columns[i].TargetType(), names.Unicode[i]); });
}

// The key's condition after what `out` holds.
void AppendCondition(QString& out, const TablePair& pair, const QList<ValueKind>& kinds, const RowValues& values,
                     const DataSync::StatementNames& names)
{
    for (qsizetype k = 0; k < names.Keys.size(); ++k) {
        const int i = names.KeyPositions[k];
        if (k > 0)
            out += u" AND ";
        const QString& q = names.Keys[k];
        out += q;
        const DataValue value = values.At(i);
        if (IsNull(value)) {
            out += u" IS NULL";
            continue;
        }
        out += u" = ";
        const qsizetype literalAt = out.size();
        SqlLiterals::Append(out, value, kinds[i], pair.Columns[i].TargetType(), names.Unicode[i]);
        if (kinds[i] == ValueKind::Text) {
            const QString literal = out.sliced(literalAt);
            out += u" AND ";
            out += q;
            out += u" = (";
            out += literal;
            out += u") COLLATE Latin1_General_BIN2";
        }
    }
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
    return DeleteStatement(pair, kinds, target, where, StatementNames::Of(pair));
}

QString DataSync::DeleteStatement(const TablePair& pair, const QList<ValueKind>& kinds, const RowValues& target,
                                  const std::optional<QString>& where, const StatementNames& names)
{
    QString statement = QStringLiteral("DELETE FROM ") + names.Table + CrLf + QStringLiteral("WHERE ");
    AppendCondition(statement, pair, kinds, target, names);
    statement += FilterPart(where);
    statement += u';';
    return statement;
}

DataSync::StatementNames DataSync::StatementNames::Of(const TablePair& pair)
{
    StatementNames names;
    names.Table = RowQuery::Name(pair.Target);
    for (const ColumnPair& column : pair.Columns)
        names.Columns.append(TableScript::Quote(column.Target.Name));
    for (const ColumnPair& column : pair.Columns)
        names.Unicode.append(SqlLiterals::UnicodeType(column.TargetType()));
    for (const ColumnPair& key : pair.Key) {
        names.Keys.append(TableScript::Quote(key.Target.Name));
        names.KeyPositions.append(IndexOf(pair, key));
    }
    names.UpdateHead = QStringLiteral("UPDATE ") + names.Table + CrLf + QStringLiteral("SET ");
    names.InsertHead = QStringLiteral("INSERT INTO ") + names.Table + QStringLiteral(" (") + names.Columns.join(QStringLiteral(", ")) +
                       u')' + CrLf + QStringLiteral("VALUES (");
    return names;
}

QString DataSync::Insert(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& source)
{
    SyncStatement statement;
    InsertStatement(statement, pair, kinds, source, StatementNames::Of(pair));
    return statement.Text();
}

void DataSync::InsertStatement(SyncStatement& statement, const TablePair& pair, const QList<ValueKind>& kinds,
                               const RowValues& source, const StatementNames& names)
{
    statement.Clear();
    statement.Append(names.InsertHead);
    for (int i = 0; i < static_cast<int>(pair.Columns.size()); ++i) {
        if (i > 0)
            statement.Append(u", ");
        AppendLiteral(statement, pair, kinds, source, i, names);
    }
    statement.Append(u");");
}

std::optional<QString> DataSync::Update(const TablePair& pair, const QList<ValueKind>& kinds, const RowDifference& difference,
                                        QStringList& identityNames, const std::optional<QString>& where)
{
    std::vector<int> differing;
    for (int i = 0; i < static_cast<int>(pair.Columns.size()); ++i)
        if (difference.Columns.contains(pair.Columns[i].Source.Name))
            differing.push_back(i);
    SyncStatement statement;
    if (UpdateStatement(statement, pair, kinds, differing, *difference.Source, *difference.Target, identityNames, where,
                        StatementNames::Of(pair)))
        return statement.Text();
    return std::nullopt;
}

bool DataSync::UpdateStatement(SyncStatement& statement, const TablePair& pair, const QList<ValueKind>& kinds,
                               const std::vector<int>& differing, const RowValues& source, const RowValues& target,
                               QStringList& identityNames, const std::optional<QString>& where, const StatementNames& names)
{
    statement.Clear();
    statement.Append(names.UpdateHead);
    bool assigned = false;
    for (int i : differing) {
        const ColumnPair& column = pair.Columns[i];
        if (column.Target.IsIdentity) {
            if (!identityNames.contains(column.Source.Name))
                identityNames.append(column.Source.Name);
            continue;
        }
        if (assigned)
            statement.Append(u",\r\n    ");
        statement.Append(names.Columns[i]);
        statement.Append(u" = ");
        AppendLiteral(statement, pair, kinds, source, i, names);
        assigned = true;
    }
    if (!assigned) {
        statement.Clear();
        return false;
    }
    statement.AppendWith([&](QString& out) {
        out += u"\r\nWHERE ";
        AppendCondition(out, pair, kinds, target, names);
        out += FilterPart(where);
        out += u';';
    });
    return true;
}

QString DataSync::Condition(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& values)
{
    QString condition;
    AppendCondition(condition, pair, kinds, values, StatementNames::Of(pair));
    return condition;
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
