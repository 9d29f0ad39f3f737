#include "engine/Sync/DataSync.h"

#include "engine/DataValueAs.h"
#include "engine/DataValues.h"
#include "engine/NameLookup.h"
#include "engine/RowComparer.h"
#include "engine/RowQuery.h"
#include "engine/RowStream.h"
#include "engine/RowsmithException.h"
#include "engine/Sync/SkippedRows.h"
#include "engine/SqlLiterals.h"
#include "engine/Sync/SyncRunner.h"
#include "engine/Sync/SyncSpool.h"
#include "engine/Sync/TeeWriter.h"
#include "engine/Sync/UndecodedValues.h"
#include "foundation/Diagnostics/SecretScrubber.h"
#include "platform/core/Exceptions.h"

namespace Tessary::Rowsmith {

namespace {

using Platform::Core::CancellationToken;

constexpr qint32 RunnerStatementsPerBatch = 200;

} // namespace

SyncSummary DataSync::WriteAsync(const QList<TablePair>& pairs, const Sql::Schema::DatabaseSchema& targetSchema,
                                 RowConnection& source, RowConnection& target, const SyncOptions& options,
                                 const SyncHeader& header, ISyncWriter& writer, CancellationToken token)
{
    CheckTargets(pairs);
    QList<TableSync> outcomes;
    QStringList notes;
    SyncSpool spool;
    const qint64 maxStatementBytes = writer.MaxStatementBytes();
    const auto total = static_cast<qint32>(pairs.size());
    for (qint32 i = 0; i < total; ++i) {
        const QString table = pairs[i].Source.FullName();
        if (options.Progress)
            options.Progress(SyncProgress{SyncStage::Reading, table, i, total});
        outcomes.append(SpoolTableAsync(pairs[i], source, target, FindWhere(options, table), FindChoice(options, table), spool,
                                        notes, maxStatementBytes, token));
    }

    // Rows that were only skipped do not make a table change.
    QList<TablePair> changing;
    for (qint32 i = 0; i < total; ++i)
        if (outcomes[i].Changes() > 0)
            changing.append(pairs[i]);
    const auto [switchOff, switchOn] = Switches(changing, targetSchema, options);

    writer.BeginAsync(header, token);
    // Rows the choices refused still differ: saying the target matches would be untrue.
    const qint64 skipped = SkippedRows::In(outcomes);
    if (changing.isEmpty())
        writer.CommentAsync(skipped > 0 ? SkippedRows::NothingChanges(skipped)
                                        : QStringLiteral("The target already matches the source, so there is nothing to change."),
                            token);
    if (!switchOff.isEmpty()) {
        writer.CommentAsync(QStringLiteral("Turn off foreign keys and triggers on the tables that change, while they change."), token);
        for (const QString& statement : switchOff)
            writer.StatementAsync(statement, token);
    }
    SyncSpool::ReplayProgress progress;
    if (options.Progress) {
        const auto changingTotal = static_cast<qint32>(changing.size());
        progress = [&options, changingTotal](const QString& table, qint32 index) {
            options.Progress(SyncProgress{SyncStage::Changing, table, index, changingTotal});
        };
    }
    spool.ReplayAsync(writer, progress, token);
    if (!switchOn.isEmpty()) {
        writer.CommentAsync(QStringLiteral("Turn the foreign keys back on, checking every row, and the triggers back on."), token);
        for (const QString& statement : switchOn)
            writer.StatementAsync(statement, token);
    }
    writer.EndAsync(token);
    return SyncSummary{outcomes, notes, std::nullopt};
}

SyncSummary DataSync::RunAsync(const QList<TablePair>& pairs, const Sql::Schema::DatabaseSchema& targetSchema,
                               RowConnection& source, RowConnection& target, const SyncOptions& options,
                               const SyncHeader& header, ISyncWriter* keptScript, CancellationToken token)
{
    Platform::SqlClient::SqlConnection* client = target.Client();
    if (client == nullptr)
        throw Platform::Core::ArgumentException(QStringLiteral("The target connection can not run statements."),
                                                QStringLiteral("target"));
    // Destroying the runner rolls back whatever it did not commit, on every path out.
    SyncRunner runner(*client, RunnerStatementsPerBatch);
    SyncSummary summary;
    if (keptScript == nullptr) {
        summary = WriteAsync(pairs, targetSchema, source, target, options, header, runner, token);
    } else {
        TeeWriter tee(*keptScript, runner);
        summary = WriteAsync(pairs, targetSchema, source, target, options, header, tee, token);
    }
    summary.CommitUnconfirmed = runner.CommitUnconfirmed();
    return summary;
}

TableSync DataSync::SpoolTableAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                    const std::optional<QString>& where, const TableChoice& choice, SyncSpool& spool,
                                    QStringList& notes, qint64 maxStatementBytes, CancellationToken token)
{
    QList<ValueKind> kinds;
    for (const ColumnPair& column : pair.Columns)
        kinds.append(DataValues::Kind(column.Type()));
    const QString table = pair.Source.FullName();

    // Handed whole to the shared spool at the end, which keeps the large ones rather than copy them.
    auto updates = std::make_unique<SyncSpool>();
    auto inserts = std::make_unique<SyncSpool>();
    qint64 deleted = 0, updated = 0, inserted = 0, skipped = 0;
    bool commented = false;
    QStringList identityNames;
    // Positions of the values each kind of statement writes: the key's (conditions), every
    // column's (INSERT), the differing columns' (UPDATE).
    QList<int> keyPositions, allPositions;
    for (const ColumnPair& key : pair.Key)
        keyPositions.append(IndexOf(pair, key));
    for (int i = 0; i < static_cast<int>(pair.Columns.size()); ++i)
        allPositions.append(i);

    const StatementNames names = StatementNames::Of(pair);
    // Only these can hold bytes a code page left undecoded; a row's checks pass over nothing else.
    const QList<int> checkedKeys = UndecodedValues::Checked(pair, keyPositions, true);
    const QList<int> checkedColumns = UndecodedValues::Checked(pair, allPositions, false);
    QList<int> changed, checkedChanged;
    // One statement's room, used again by every row.
    SyncStatement statement;
    const auto onRow = [&](const RowComparer::MergedRow& row, CancellationToken t) {
        // Skipped rows are named by their keys: only then is the whole difference needed.
        if (!(choice.Skip.isEmpty() ? choice.Allows(row.State()) : choice.Allows(pair, row.Difference()))) {
            ++skipped;
            return;
        }
        const RowValues sourceValues(row, false), targetValues(row, true);
        switch (row.State()) {
        case RowState::OnlyInTarget: {
            UndecodedValues::Check(pair, targetValues, checkedKeys, true);
            if (!commented) {
                spool.CommentAsync(table, t);
                commented = true;
            }
            const QString text = DeleteStatement(pair, kinds, targetValues, where, names);
            CheckStatementSize(pair, kinds, targetValues, keyPositions, text.size(), maxStatementBytes);
            spool.StatementAsync(text, t);
            ++deleted;
            break;
        }
        case RowState::OnlyInSource:
            UndecodedValues::Check(pair, sourceValues, checkedColumns, false);
            InsertStatement(statement, pair, kinds, sourceValues, names);
            CheckStatementSize(pair, kinds, sourceValues, allPositions, statement.Size(), maxStatementBytes);
            inserts->StatementPartsAsync(statement, t);
            ++inserted;
            break;
        default:
            if (UpdateStatement(statement, pair, kinds, row.Differing(), sourceValues, targetValues, identityNames, where, names)) {
                changed.clear();
                checkedChanged.clear();
                for (int i : row.Differing()) {
                    changed.append(i);
                    if (checkedColumns.contains(i))
                        checkedChanged.append(i);
                }
                UndecodedValues::Check(pair, sourceValues, checkedChanged, false);
                UndecodedValues::Check(pair, targetValues, checkedKeys, true);
                CheckStatementSize(pair, kinds, sourceValues, changed, statement.Size(), maxStatementBytes);
                updates->StatementPartsAsync(statement, t);
                ++updated;
            }
            break;
        }
    };
    std::optional<TableComparison> compared;
    try {
        compared = RowComparer::CompareTableRowsAsync(pair, source, target, where, 0, onRow, token);
    } catch (const UndecodedValueException& e) {
        throw RowsmithException(e.Message());
    } catch (const StatementSizeException& e) {
        throw RowsmithException(e.Message());
    }
    const TableComparison& result = *compared;
    if (result.Error)
        throw RowsmithException(pair.Name() + QStringLiteral(" could not be compared, so no sync was made: ") +
                                Core::Diagnostics::SecretScrubber::WithoutSqlValues(*result.Error));

    if (!identityNames.isEmpty())
        notes.append(table + QStringLiteral(": ") + identityNames.join(QStringLiteral(", ")) +
                     QStringLiteral(" differ in some rows but are identity columns, which SQL Server does not let change, so "
                                    "they are left as they are."));
    if (!commented && updated + inserted > 0)
        spool.CommentAsync(table, token);
    spool.Append(std::move(updates), token);
    if (inserted > 0) {
        bool identity = false;
        for (const ColumnPair& column : pair.Columns)
            identity = identity || column.Target.IsIdentity;
        const QString name = RowQuery::Name(pair.Target);
        if (identity)
            spool.StatementAsync(QStringLiteral("SET IDENTITY_INSERT ") + name + QStringLiteral(" ON;"), token);
        spool.Append(std::move(inserts), token);
        if (identity)
            spool.StatementAsync(QStringLiteral("SET IDENTITY_INSERT ") + name + QStringLiteral(" OFF;"), token);
    }
    return TableSync{table, deleted, updated, inserted, skipped};
}

void DataSync::CheckStatementSize(const TablePair& pair, const QList<ValueKind>& kinds, const RowValues& row,
                                  const QList<int>& positions, qint64 characters, qint64 maxStatementBytes)
{
    if (maxStatementBytes <= 0 || 2 * characters <= maxStatementBytes)
        return;
    int largest = positions.isEmpty() ? 0 : positions.front();
    qint64 largestCharacters = -1;
    for (int i : positions) {
        const DataValue value = row.At(i);
        const qint64 n = kinds[i] == ValueKind::Binary && !IsNull(value)
                             ? 2 + 2 * qint64(DataValueAs<QByteArray>(value, kinds[i]).size())
                             : SqlLiterals::Format(value, kinds[i], pair.Columns[i].TargetType()).size();
        if (n > largestCharacters) {
            largest = i;
            largestCharacters = n;
        }
    }
    const auto megabytes = [](qint64 bytes) {
        if (bytes < 1024 * 1024)
            return QString::number(bytes) + QStringLiteral(" bytes");
        return QString::number(double(bytes) / (1024.0 * 1024.0), 'f', 1) + QStringLiteral(" MB");
    };
    throw StatementSizeException(pair.Name() + QStringLiteral(" can not be synced live, so nothing was changed: a row's value in ") +
                            pair.Columns[largest].Name() + QStringLiteral(" makes a statement of ") + megabytes(2 * characters) +
                            QStringLiteral(", more than the ") + megabytes(maxStatementBytes) +
                            QStringLiteral(" SQL Server takes in one batch at the target connection's packet size."));
}

std::optional<QString> DataSync::FindWhere(const SyncOptions& options, const QString& table)
{
    if (const QString* filter = NameLookup::FindValue(options.Where, table))
        return *filter;
    return std::nullopt;
}

TableChoice DataSync::FindChoice(const SyncOptions& options, const QString& table)
{
    if (const TableChoice* choice = NameLookup::FindValue(options.Choices, table))
        return *choice;
    return TableChoice{};
}

void DataSync::CheckTargets(const QList<TablePair>& pairs)
{
    for (qsizetype i = 0; i < pairs.size(); ++i) {
        const QString target = pairs[i].Target.FullName();
        for (qsizetype j = i + 1; j < pairs.size(); ++j)
            if (pairs[j].Target.FullName() == target)
                throw RowsmithException(pairs[i].Name() + QStringLiteral(" and ") + pairs[j].Name() +
                                        QStringLiteral(" both pair with the target table ") + target +
                                        QStringLiteral(", so no sync was made. Choose one of them."));
    }
}

} // namespace Tessary::Rowsmith
