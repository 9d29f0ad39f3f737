#include "engine/DataValues.h"
#include "engine/RowComparer.h"
#include "engine/Sync/DataSync.h"
#include "platform/core/OrdinalText.h"

#include "engine/QStringPrinting.h"
#include "support/engine/ScriptedRows.h"
#include "engine/Sync/MemoryTable.h"
#include "engine/Sync/SyncFixture.h"
#include "engine/Sync/SyncTesting.h"

#include <gtest/gtest.h>

#include <random>

// Random source and target tables, synchronised through an executor of the planner's statements:
// afterwards a compare must find the two sides identical, and rows outside a row filter untouched.
using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Testing;

namespace {

struct Shape {
    QList<MemoryColumn> Columns;
    QList<int> Key;
    QStringList Types;
    bool Filtered = false;
    bool Identity = false;
};

class Generator {
public:
    explicit Generator(unsigned seed) : m_random(seed) {}

    bool Chance(double p) { return std::bernoulli_distribution(p)(m_random); }
    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }

    QString Word(const QStringList& pieces, int most)
    {
        QString text;
        for (int n = Between(0, most); n > 0; --n)
            text += pieces[Between(0, static_cast<int>(pieces.size()) - 1)];
        return text;
    }

    Shape MakeShape()
    {
        Shape s;
        const int keys = Between(0, 2); // 0: int key, 1: text key, 2: both
        if (keys != 1) {
            s.Key.append(static_cast<int>(s.Columns.size()));
            s.Columns.append({S("K1"), ValueKind::Integer});
            s.Types.append(S("int"));
        }
        if (keys != 0) {
            s.Key.append(static_cast<int>(s.Columns.size()));
            s.Columns.append({S("K2"), ValueKind::Text});
            s.Types.append(Chance(0.5) ? S("nvarchar(10)") : S("varchar(10)"));
        }
        s.Columns.append({S("V1"), ValueKind::Integer});
        s.Types.append(S("int"));
        s.Columns.append({S("V2"), ValueKind::Text});
        s.Types.append(S("nvarchar(10)"));
        s.Identity = Chance(0.5);
        if (s.Identity) {
            s.Columns.append({S("Ident"), ValueKind::Integer, true});
            s.Types.append(S("int"));
        }
        s.Filtered = Chance(0.4);
        if (s.Filtered) {
            s.Columns.append({S("Flag"), ValueKind::Integer});
            s.Types.append(S("int"));
        }
        return s;
    }

    DataValue KeyValue(const MemoryColumn& column)
    {
        if (Chance(0.15))
            return std::monostate{};
        if (column.Kind == ValueKind::Integer)
            return qint64(Between(-2, 4));
        return Word({S("a"), S("A"), S("b"), S(" ")}, 2);
    }

    DataValue Value(const MemoryColumn& column)
    {
        if (Chance(0.2))
            return std::monostate{};
        if (column.Kind == ValueKind::Integer)
            return qint64(Between(-1, 2));
        return Word({S("a"), S("A"), S("b"), S(" "), S("'"), S("é")}, 3);
    }

private:
    std::mt19937 m_random;
};

// Keys equal as the merge sees them: text trailing spaces aside, letter case counting.
bool SameKey(const Shape& s, const DataRow& a, const DataRow& b, bool ignoreCase)
{
    for (int k : s.Key) {
        const ValueKind kind = s.Columns[k].Kind;
        if (IsNull(a[k]) || IsNull(b[k])) {
            if (IsNull(a[k]) != IsNull(b[k]))
                return false;
            continue;
        }
        if (kind == ValueKind::Text && ignoreCase) {
            if (!Tessary::Platform::Core::OrdinalText::EqualsIgnoreCase(DataValues::TrimEnd(std::get<QString>(a[k])),
                                                                         DataValues::TrimEnd(std::get<QString>(b[k]))))
                return false;
        } else if (!DataValues::Same(kind, a[k], b[k])) {
            return false;
        }
    }
    return true;
}

// The identity value of a key, the same on both sides, so that matched rows never differ in it.
qint64 IdentityOf(const Shape& s, const DataRow& row)
{
    qint64 h = 7;
    for (int k : s.Key)
        h = h * 31 + (IsNull(row[k]) ? 1 : qHash(DataValues::Display(s.Columns[k].Kind == ValueKind::Text
                                                                              ? DataValue(DataValues::TrimEnd(std::get<QString>(row[k])))
                                                                              : row[k])) % 1000);
    return h;
}

QList<DataRow> MakeRows(Generator& g, const Shape& s, const QList<DataRow>& pool, bool ignoreCase)
{
    QList<DataRow> rows;
    for (int n = g.Between(0, 8); n > 0; --n) {
        DataRow row;
        for (const MemoryColumn& column : s.Columns)
            row.append(g.Value(column));
        const DataRow& key = pool[g.Between(0, static_cast<int>(pool.size()) - 1)];
        for (int k : s.Key)
            row[k] = key[k];
        bool repeated = false;
        for (const DataRow& other : rows)
            repeated = repeated || SameKey(s, row, other, ignoreCase);
        if (repeated)
            continue;
        if (s.Identity)
            row[s.Columns.size() - (s.Filtered ? 2 : 1)] = IdentityOf(s, row);
        if (s.Filtered)
            row.last() = qint64(1);
        rows.append(row);
    }
    return rows;
}

TablePair PairOf(const Shape& s)
{
    QList<Tessary::Sql::Schema::ColumnInfo> columns;
    QStringList key;
    for (int i = 0; i < s.Columns.size(); ++i) {
        auto column = Column(s.Columns[i].Name, s.Types[i]);
        column.IsIdentity = s.Columns[i].Identity;
        columns.append(column);
    }
    for (int k : s.Key)
        key.append(s.Columns[k].Name);
    return SamePair(Table(S("dbo"), S("T"), columns), key);
}

TEST(SyncPropertyTest, RandomTablesAreIdenticalAfterTheirSync)
{
    for (unsigned seed = 1; seed <= 1000; ++seed) {
        SCOPED_TRACE(seed);
        Generator g(seed);
        const Shape s = g.MakeShape();
        QList<DataRow> pool;
        for (int i = 0; i < 6; ++i) {
            DataRow key(s.Columns.size());
            for (int k : s.Key)
                key[k] = g.KeyValue(s.Columns[k]);
            pool.append(key);
        }
        // Under a filter the key is only unique among the filtered rows; without one it is the
        // table's unique key, which like SQL Server's ignores letter case.
        MemoryTable source(S("dbo.T"), s.Columns, s.Key, !s.Filtered);
        MemoryTable target(S("dbo.T"), s.Columns, s.Key, !s.Filtered);
        source.Rows = MakeRows(g, s, pool, !s.Filtered);
        target.Rows = MakeRows(g, s, pool, !s.Filtered);
        for (qsizetype i = 0; i < target.Rows.size() && !source.Rows.isEmpty(); ++i)
            if (g.Chance(0.4))
                for (const DataRow& row : source.Rows)
                    if (SameKey(s, row, target.Rows[i], false))
                        target.Rows[i] = row;
        SyncOptions options;
        if (s.Filtered) {
            const int flag = static_cast<int>(s.Columns.size()) - 1;
            source.Filter = target.Filter = std::pair<int, qint64>(flag, 1);
            options.Where.Set(S("dbo.t"), S("[Flag] = 1"));
            // Rows the filter leaves out, with keys that repeat those it keeps.
            for (MemoryTable* side : {&source, &target})
                for (int n = g.Between(0, 4); n > 0; --n) {
                    DataRow row = pool[g.Between(0, static_cast<int>(pool.size()) - 1)];
                    for (int i = 0; i < s.Columns.size(); ++i)
                        if (!s.Key.contains(i))
                            row[i] = s.Columns[i].Identity ? DataValue(qint64(n)) : g.Value(s.Columns[i]);
                    row.last() = qint64(g.Between(0, 1) == 0 ? 0 : 2);
                    side->Rows.append(row);
                }
        }
        const TablePair pair = PairOf(s);
        const QList<DataRow> outside = [&] {
            QList<DataRow> rows;
            for (const DataRow& row : target.Rows)
                if (!target.Keeps(row))
                    rows.append(row);
            return rows;
        }();

        Sides sides;
        sides.Answer(source.Ordered(true), target.Ordered(true));
        try {
            DataSync::WriteAsync({pair}, Database(S("tgt"), {pair.Target}), sides.source, sides.target, options, SyncHeader{}, target, {});
        } catch (const std::exception& e) {
            FAIL() << e.what();
        }

        sides.Answer(source.Ordered(true), target.Ordered(true));
        const TableComparison after = RowComparer::CompareTableAsync(pair, sides.source, sides.target, DataSync::FindWhere(options, S("dbo.T")),
                                                                     10, nullptr, {});
        EXPECT_FALSE(after.Error) << after.Error.value_or(QString()).toStdString();
        EXPECT_TRUE(after.IsIdentical()) << after.Different << " different, " << after.OnlyInSource << " only in source, "
                                         << after.OnlyInTarget << " only in target";
        QList<DataRow> outsideAfter;
        for (const DataRow& row : target.Rows)
            if (!target.Keeps(row))
                outsideAfter.append(row);
        EXPECT_TRUE(outsideAfter == outside) << "rows outside the filter changed";
        if (::testing::Test::HasFailure())
            break;
    }
}

} // namespace
