#include "engine/RowComparer.h"

#include "engine/DataValues.h"
#include "engine/NameLookup.h"
#include "engine/RowCounts.h"
#include "engine/RowQuery.h"
#include "engine/RowStream.h"
#include "engine/RowsmithException.h"
#include "engine/TableError.h"
#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlException.h"

#include <cstring>

namespace Tessary::Rowsmith {

namespace {

using Platform::Core::CancellationToken;
using RowStream = RowComparer::RowStream;

bool SameBytes(std::span<const std::byte> a, std::span<const std::byte> b) noexcept
{
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

// How a column of two matched rows is compared: by its decoded key values, by raw bytes first
// (equal layouts), or by its values.
enum class ColumnWay : quint8 { Key, Raw, Value };

bool SameColumn(const RowStream& s, const RowStream& t, int i, ValueKind kind, ColumnWay way)
{
    if (way == ColumnWay::Key) {
        const auto position = static_cast<std::size_t>(s.KeyPosition(i));
        return DataValues::Same(kind, s.Key()[position], t.Key()[position]);
    }
    const RowReader& a = s.Reader();
    const RowReader& b = t.Reader();
    if (way == ColumnWay::Raw) {
        // A NULL has no bytes: equal non-empty bytes are two equal values, and nothing more is asked.
        const auto x = a.RawValue(i), y = b.RawValue(i);
        if (!x.empty() && SameBytes(x, y))
            return true;
    }
    const bool aNull = a.IsDBNull(i), bNull = b.IsDBNull(i);
    if (aNull || bNull)
        return aNull && bNull;
    return DataValues::Same(kind, DataValues::Read(a, i, kind), DataValues::Read(b, i, kind));
}

// Consecutive raw columns [First, Last] whose bytes can be compared at once.
struct RawRun {
    int First;
    int Last;
};

std::vector<RawRun> RawRuns(const std::vector<ColumnWay>& ways)
{
    std::vector<RawRun> runs;
    for (int i = 0; i < static_cast<int>(ways.size()); ++i) {
        if (ways[static_cast<std::size_t>(i)] != ColumnWay::Raw)
            continue;
        if (!runs.empty() && runs.back().Last == i - 1)
            runs.back().Last = i;
        else
            runs.push_back({i, i});
    }
    return runs;
}

// True only when every column of the run is NULL on both sides or has the same bytes on both
// sides; false says nothing, and the run's columns are then compared one by one.
bool SameRun(const Platform::SqlClient::SqlRowBytes& a, const Platform::SqlClient::SqlRowBytes& b, RawRun run) noexcept
{
    const auto first = static_cast<std::size_t>(run.First), last = static_cast<std::size_t>(run.Last);
    if (a.Slots.size() <= last || b.Slots.size() <= last)
        return false;
    const std::uint32_t aStart = a.Slots[first].Offset, bStart = b.Slots[first].Offset;
    std::uint32_t aEnd = aStart, bEnd = bStart;
    for (std::size_t i = first; i <= last; ++i) {
        const Platform::SqlClient::SqlValueSlot& x = a.Slots[i];
        const Platform::SqlClient::SqlValueSlot& y = b.Slots[i];
        // Column boundaries must line up, not just the run's total, and the bytes must be back to back.
        if (x.Null != y.Null || x.Length != y.Length || x.Offset != aEnd || y.Offset != bEnd)
            return false;
        aEnd += x.Length;
        bEnd += y.Length;
    }
    if (aEnd > a.Data.size() || bEnd > b.Data.size())
        return false;
    return SameBytes(a.Data.subspan(aStart, aEnd - aStart), b.Data.subspan(bStart, bEnd - bStart));
}

// Which columns of a key-matched row differ, in column order. Runs of raw columns are settled
// with one comparison of their bytes when they are equal; anything else goes column by column.
void DifferingColumns(const std::vector<ValueKind>& kinds, const std::vector<ColumnWay>& ways, const std::vector<RawRun>& runs,
                      const RowStream& source, const RowStream& target, std::vector<int>& differing)
{
    const int columns = static_cast<int>(kinds.size());
    const auto compare = [&](int from, int to) {
        for (int i = from; i < to; ++i)
            if (!SameColumn(source, target, i, kinds[static_cast<std::size_t>(i)], ways[static_cast<std::size_t>(i)]))
                differing.push_back(i);
    };
    if (runs.empty()) {
        compare(0, columns);
        return;
    }
    const Platform::SqlClient::SqlRowBytes a = source.Reader().RowBytes();
    const Platform::SqlClient::SqlRowBytes b = target.Reader().RowBytes();
    int next = 0;
    for (const RawRun& run : runs) {
        compare(next, run.First);
        if (!SameRun(a, b, run))
            compare(run.First, run.Last + 1);
        next = run.Last + 1;
    }
    compare(next, columns);
}

void Walk(const TablePair& pair, const std::vector<ValueKind>& kinds, const std::vector<ColumnWay>& ways, RowStream& source,
          RowStream& target, RowCommand& sourceCommand, RowCommand& targetCommand, const RowComparer::RowVisitor& onRow,
          CancellationToken token)
{
    const std::vector<RawRun> runs = RawRuns(ways);
    std::vector<int> differing;
    differing.reserve(kinds.size());
    source.MoveAsync(token);
    target.MoveAsync(token);
    while (source.HasRow() || target.HasRow()) {
        Platform::Core::ThrowIfCancellationRequested(token);
        const int c = !source.HasRow() ? 1 : !target.HasRow() ? -1 : RowStream::Order(source.KeyKinds(), source.Key(), target.Key());
        differing.clear();
        RowState state = c < 0 ? RowState::OnlyInSource : RowState::OnlyInTarget;
        if (c == 0) {
            DifferingColumns(kinds, ways, runs, source, target, differing);
            state = differing.empty() ? RowState::Same : RowState::Different;
        }
        if (!onRow(RowComparer::MergedRow(pair, state, &source, &target, differing), token)) {
            sourceCommand.Cancel();
            targetCommand.Cancel();
            return;
        }
        if (c <= 0)
            source.MoveAsync(token);
        if (c >= 0)
            target.MoveAsync(token);
    }
}

// Raw bytes are only comparable where both sides describe the column identically.
std::vector<ColumnWay> ColumnWays(const RowStream& source, const RowReader& sourceReader, const RowReader& targetReader,
                                  std::size_t columns)
{
    std::vector<ColumnWay> ways(columns, ColumnWay::Value);
    for (std::size_t i = 0; i < columns; ++i) {
        const int at = static_cast<int>(i);
        if (source.KeyPosition(at) >= 0) {
            ways[i] = ColumnWay::Key;
            continue;
        }
        const QByteArray layout = sourceReader.ColumnLayout(at);
        if (!layout.isEmpty() && layout == targetReader.ColumnLayout(at))
            ways[i] = ColumnWay::Raw;
    }
    return ways;
}

} // namespace

DataComparison RowComparer::CompareAsync(const TableMatch& match, const QList<TablePair>& pairs, RowConnection& source,
                                         RowConnection& target, const CompareOptions& options,
                                         const CompareProgressCallback& progress, CancellationToken token)
{
    QList<TableComparison> results;
    const int total = static_cast<int>(pairs.size());
    for (int i = 0; i < total; ++i) {
        const TablePair& pair = pairs[i];
        if (progress)
            progress(CompareProgress{pair.Source.FullName(), i, total});
        results.append(CompareTableAsync(pair, source, target, FindWhere(options, pair.Source.FullName()), options.RowLimit,
                                         nullptr, token));
    }
    return DataComparison{match.Source, match.Target, results, match.Skipped};
}

TableComparison RowComparer::CompareTableAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                               const std::optional<QString>& where, int rowLimit,
                                               const DifferenceCallback& onDifference, CancellationToken token)
{
    Counts counts(rowLimit);
    const QString table = pair.Source.FullName();
    try {
        MergeAsync(pair, source, target, where,
                   [&](const MergedRow& row, CancellationToken t) {
                       counts.AddAsync(row, onDifference, t);
                       return true;
                   },
                   token);
    } catch (const Platform::SqlClient::SqlException& e) {
        // A read stopped by our own cancellation may surface as the server's "cancelled" error;
        // it must end the compare, not become this table's error.
        if (token.stop_requested())
            throw Platform::Core::OperationCanceledException();
        return counts.Result(table, TableErrorText(e.Message()));
    } catch (const RowsmithException& e) {
        return counts.Result(table, TableErrorText(e.Message()));
    }
    return counts.Result(table, std::nullopt);
}

RowPage RowComparer::ReadRowsAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                   const std::optional<QString>& where, const QSet<RowState>& states, int skip, int take,
                                   CancellationToken token)
{
    QList<RowDifference> page;
    int passed = 0;
    bool more = false;
    MergeAsync(pair, source, target, where,
               [&](const MergedRow& row, CancellationToken) {
                   if (!states.contains(row.State()))
                       return true;
                   if (passed < skip) {
                       ++passed;
                       return true;
                   }
                   if (page.size() >= take) {
                       more = true;
                       return false;
                   }
                   page.append(row.Difference());
                   return true;
               },
               token);
    return RowPage{pair.Source.FullName(), page, more};
}

void RowComparer::MergeAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                             const std::optional<QString>& where, const RowVisitor& onRow, CancellationToken token)
{
    std::vector<ValueKind> kinds;
    for (const ColumnPair& c : pair.Columns)
        kinds.push_back(DataValues::Kind(c.Type()));
    std::vector<int> keyIndexes;
    for (const ColumnPair& k : pair.Key)
        keyIndexes.push_back(IndexOf(pair.Columns, k));
    const QString sourceText = RowQuery::Select(pair, false, where);
    const QString targetText = RowQuery::Select(pair, true, where);
    Platform::Core::ThrowIfCancellationRequested(token);

    std::unique_ptr<RowCommand> sourceCommand = source.CreateCommand(sourceText);
    std::unique_ptr<RowCommand> targetCommand = target.CreateCommand(targetText);
    std::unique_ptr<RowReader> sourceReader, targetReader;
    const auto release = [&] {
        targetReader.reset();
        sourceReader.reset();
        targetCommand.reset();
        sourceCommand.reset();
    };
    try {
        sourceReader = sourceCommand->ExecuteReaderAsync(token);
        targetReader = targetCommand->ExecuteReaderAsync(token);
        // No result set at all is not an empty table: read as one, a sync would delete every row.
        for (const auto& [reader, side] : {std::pair{sourceReader.get(), "source"}, std::pair{targetReader.get(), "target"}})
            if (!reader->HasResultSet())
                throw RowsmithException(QStringLiteral("The ") + QString::fromLatin1(side) +
                                        QStringLiteral(" answered the row query without a result set, so its rows can not be compared."));
        RowStream sourceStream(*sourceReader, kinds, keyIndexes, QStringLiteral("source"));
        RowStream targetStream(*targetReader, kinds, keyIndexes, QStringLiteral("target"));
        const std::vector<ColumnWay> ways = ColumnWays(sourceStream, *sourceReader, *targetReader, kinds.size());
        Walk(pair, kinds, ways, sourceStream, targetStream, *sourceCommand, *targetCommand, onRow, token);
    } catch (...) {
        // Stop both servers sending rows before the failure passes on.
        sourceCommand->Cancel();
        targetCommand->Cancel();
        release();
        throw;
    }
    release();
}

std::optional<QString> RowComparer::FindWhere(const CompareOptions& options, const QString& table)
{
    if (const QString* filter = NameLookup::FindValue(options.Where, table))
        return *filter;
    return std::nullopt;
}

int RowComparer::IndexOf(const QList<ColumnPair>& columns, const ColumnPair& key)
{
    // Exact spelling first: with CODE and Code both compared, the key Code is Code's position.
    if (const ColumnPair* c = NameLookup::Find(columns, key.Source.Name,
                                                [](const ColumnPair& c) { return QStringView(c.Source.Name); }))
        return static_cast<int>(c - columns.data());
    throw Platform::Core::ArgumentException(QStringLiteral("The key column ") + key.Name() + QStringLiteral(" is not compared."),
                                            QStringLiteral("Column"));
}

QString ToString(RowState state)
{
    switch (state) {
    case RowState::Different: return QStringLiteral("Different");
    case RowState::OnlyInSource: return QStringLiteral("OnlyInSource");
    case RowState::OnlyInTarget: return QStringLiteral("OnlyInTarget");
    case RowState::Same: return QStringLiteral("Same");
    }
    return QString::number(static_cast<int>(state));
}

} // namespace Tessary::Rowsmith
