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

#include <algorithm>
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

// One step of comparing a key-matched row: a single column, or consecutive raw columns
// [First, Last] whose bytes can be compared at once.
struct RawRun {
    int First;
    int Last;
    bool Run;
};

// The steps in column order. With raw keys the key columns are left out: merged raw keys are
// equal words, which only equal values give.
std::vector<RawRun> Steps(const std::vector<ColumnWay>& ways, bool rawKeys)
{
    std::vector<RawRun> steps;
    for (int i = 0; i < static_cast<int>(ways.size()); ++i) {
        const ColumnWay way = ways[static_cast<std::size_t>(i)];
        if (way == ColumnWay::Key && rawKeys)
            continue;
        if (way == ColumnWay::Raw && !steps.empty() && steps.back().Run && steps.back().Last == i - 1)
            steps.back().Last = i;
        else
            steps.push_back({i, i, way == ColumnWay::Raw});
    }
    return steps;
}

bool HasRun(const std::vector<RawRun>& steps)
{
    return std::any_of(steps.begin(), steps.end(), [](const RawRun& step) { return step.Run; });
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
    // Column boundaries must line up, not just the run's total, and the bytes must be back to back.
    // Gathered without branching: nearly every run passes, and then every column is looked at anyway.
    std::uint32_t apart = 0;
    const Platform::SqlClient::SqlValueSlot* x = a.Slots.data() + first;
    const Platform::SqlClient::SqlValueSlot* y = b.Slots.data() + first;
    for (std::size_t n = last - first + 1; n > 0; --n, ++x, ++y) {
        apart |= static_cast<std::uint32_t>(x->Null ^ y->Null) | (x->Length ^ y->Length) | (x->Offset ^ aEnd) | (y->Offset ^ bEnd);
        aEnd += x->Length;
        bEnd += y->Length;
    }
    if (apart != 0 || aEnd > a.Data.size() || bEnd > b.Data.size())
        return false;
    return SameBytes(a.Data.subspan(aStart, aEnd - aStart), b.Data.subspan(bStart, bEnd - bStart));
}

// Whole rows as the server sent them: under identical descriptions of every column, equal token
// bytes are equal rows. False says nothing.
bool SameWire(const Platform::SqlClient::SqlRowBytes& a, const Platform::SqlClient::SqlRowBytes& b) noexcept
{
    return !a.Wire.empty() && a.Nbc == b.Nbc && SameBytes(a.Wire, b.Wire);
}

// The order of the current rows' keys. Equal bytes under identical descriptions hold equal keys,
// so most matched rows are paired without ordering their keys (sameWire says so). The target's
// key is read only where this asks for it: a row left unread there is one paired by its bytes,
// and its key is the source's.
[[gnu::always_inline]] inline int Pair(RowStream& source, RowStream& target, bool wholeRows, bool& sameWire)
{
    sameWire = false;
    if (!source.HasRow()) {
        target.EnsureKey();
        return 1;
    }
    if (!target.HasRow())
        return -1;
    if (wholeRows && SameWire(source.Bytes(), target.Bytes())) {
        sameWire = true;
        return 0;
    }
    target.EnsureKey();
    return RowStream::Order(source, target);
}

// Which columns of a key-matched row differ, in column order. Runs of raw columns are settled
// with one comparison of their bytes when they are equal; anything else goes column by column.
void DifferingColumns(const std::vector<ValueKind>& kinds, const std::vector<ColumnWay>& ways, const std::vector<RawRun>& steps,
                      const RowStream& source, const RowStream& target, std::vector<int>& differing)
{
    for (const RawRun& step : steps) {
        if (step.Run && SameRun(source.Bytes(), target.Bytes(), step))
            continue;
        for (int i = step.First; i <= step.Last; ++i)
            if (!SameColumn(source, target, i, kinds[static_cast<std::size_t>(i)], ways[static_cast<std::size_t>(i)]))
                differing.push_back(i);
    }
}

// A template over the visitor, so that the compare's tally is called directly for every row.
template <class Visitor>
void Walk(const TablePair& pair, const std::vector<ValueKind>& kinds, const std::vector<ColumnWay>& ways,
          const std::vector<RawRun>& steps, bool wholeRows, RowStream& source, RowStream& target, RowCommand& sourceCommand,
          RowCommand& targetCommand, const Visitor& onRow, const CancellationToken& token)
{
    std::vector<int> differing;
    differing.reserve(kinds.size());
    // Whether the current rows are the same as the server sent them.
    bool sameWire = false;
    const auto order = [&] [[gnu::always_inline]] { return Pair(source, target, wholeRows, sameWire); };
    source.MoveAsync(token);
    target.MoveAsync(token);
    int c = order();
    while (source.HasRow() || target.HasRow()) {
        Platform::Core::ThrowIfCancellationRequested(token);
        differing.clear();
        RowState state = c < 0 ? RowState::OnlyInSource : RowState::OnlyInTarget;
        if (c == 0) {
            if (!sameWire)
                DifferingColumns(kinds, ways, steps, source, target, differing);
            state = differing.empty() ? RowState::Same : RowState::Different;
        }
        if (!onRow(RowComparer::MergedRow(pair, state, &source, &target, differing), token)) {
            sourceCommand.Cancel();
            targetCommand.Cancel();
            return;
        }
        const int was = c;
        if (was <= 0)
            source.MoveAsync(token);
        if (was >= 0)
            target.MoveUncheckedAsync(token);
        c = order();
        // After a matched pair the target's previous key is the source's: a pair that matches again
        // orders the target as the source's move checked it, and anything else is held against that.
        if (was > 0)
            target.CheckOrder();
        else if (was == 0 && c != 0)
            target.CheckOrderAfterMatch(source);
    }
}

// Whether both sides describe every column identically, so that whole rows compare as bytes.
bool AllAlike(const RowReader& sourceReader, const RowReader& targetReader, std::size_t columns)
{
    if (sourceReader.FieldCount() != static_cast<int>(columns) || targetReader.FieldCount() != static_cast<int>(columns))
        return false;
    for (std::size_t i = 0; i < columns; ++i) {
        const QByteArray layout = sourceReader.ColumnLayout(static_cast<int>(i));
        if (layout.isEmpty() || layout != targetReader.ColumnLayout(static_cast<int>(i)))
            return false;
    }
    return true;
}

// Raw bytes are only comparable where both sides describe the column identically.
std::vector<ColumnWay> ColumnWays(const std::vector<int>& keyIndexes, const RowReader& sourceReader, const RowReader& targetReader,
                                  std::size_t columns)
{
    std::vector<ColumnWay> ways(columns, ColumnWay::Value);
    for (int key : keyIndexes)
        ways[static_cast<std::size_t>(key)] = ColumnWay::Key;
    for (std::size_t i = 0; i < columns; ++i) {
        const int at = static_cast<int>(i);
        if (ways[i] == ColumnWay::Key)
            continue;
        const QByteArray layout = sourceReader.ColumnLayout(at);
        if (!layout.isEmpty() && layout == targetReader.ColumnLayout(at))
            ways[i] = ColumnWay::Raw;
    }
    return ways;
}

template <class Visitor>
void Merge(const TablePair& pair, RowConnection& source, RowConnection& target, const std::optional<QString>& where,
           const Visitor& onRow, const CancellationToken& token)
{
    std::vector<ValueKind> kinds;
    for (const ColumnPair& c : pair.Columns)
        kinds.push_back(DataValues::Kind(c.Type()));
    std::vector<int> keyIndexes;
    for (const ColumnPair& k : pair.Key)
        keyIndexes.push_back(RowComparer::IndexOf(pair.Columns, k));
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
        const std::vector<ColumnWay> ways = ColumnWays(keyIndexes, *sourceReader, *targetReader, kinds.size());
        std::vector<ValueKind> keyKinds;
        for (int key : keyIndexes)
            keyKinds.push_back(kinds[static_cast<std::size_t>(key)]);
        // Both sides or neither: the merge orders one side's key against the other's.
        const bool rawKeys = RawKeys::Possible(*sourceReader, keyKinds, keyIndexes) &&
                             RawKeys::Possible(*targetReader, keyKinds, keyIndexes);
        const std::vector<RawRun> steps = Steps(ways, rawKeys);
        const bool wholeRows = AllAlike(*sourceReader, *targetReader, kinds.size());
        const RowStream::Reading reading{rawKeys, HasRun(steps) || wholeRows};
        RowStream sourceStream(*sourceReader, kinds, keyIndexes, QStringLiteral("source"), reading);
        RowStream targetStream(*targetReader, kinds, keyIndexes, QStringLiteral("target"), {reading.RawKeys, reading.RowBytes, rawKeys});
        Walk(pair, kinds, ways, steps, wholeRows, sourceStream, targetStream, *sourceCommand, *targetCommand, onRow, token);
    } catch (...) {
        // Stop both servers sending rows before the failure passes on.
        sourceCommand->Cancel();
        targetCommand->Cancel();
        release();
        throw;
    }
    release();
}

// One table's counts, each differing row passed on as the callback takes it (a RowDifference or
// the merged row itself).
template <class Callback>
TableComparison CompareTable(const TablePair& pair, RowConnection& source, RowConnection& target,
                             const std::optional<QString>& where, int rowLimit, const Callback& onRow,
                             const CancellationToken& token)
{
    RowComparer::Counts counts(rowLimit, pair);
    const QString table = pair.Source.FullName();
    try {
        const auto tally = [&](const RowComparer::MergedRow& row, const CancellationToken& t) {
            counts.AddAsync(row, onRow, t);
            return true;
        };
        Merge(pair, source, target, where, tally, token);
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
    return CompareTable(pair, source, target, where, rowLimit, onDifference, token);
}

TableComparison RowComparer::CompareTableRowsAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                                   const std::optional<QString>& where, int rowLimit, const RowCallback& onRow,
                                                   CancellationToken token)
{
    return CompareTable(pair, source, target, where, rowLimit, onRow, token);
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
    Merge(pair, source, target, where, onRow, token);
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
