// Compare speed and memory on the shapes real databases hold, each against our client merely
// reading the same streams: two loopback TDS servers (TLS on, in a child process so their memory
// and CPU stay out of the figures) serve source and target; 1% of the rows differ and 0.5% are
// only in the source unless the shape says otherwise.
//
//   tessary_bench_shapes a [rows]    200,000 rows of ten columns, two nvarchar(4000) of 1-3 KB and an nvarchar(max) of 0-20 KB
//   tessary_bench_shapes b [rows]    1,000,000 rows keyed by (nvarchar(40), date)
//   tessary_bench_shapes c [rows]    500 columns x 20,000 rows
//   tessary_bench_shapes d [tables]  2,000 tables x 500 rows, the open comparison against reading every table once
//   tessary_bench_shapes e [MB]      one row whose varbinary(max) value is 256 MB, compared and scripted
//   tessary_bench_shapes f [rows]    the sync script of 1,000,000 changed rows (UPDATEs), against comparing them
//   tessary_bench_shapes f-insert [rows]   the same for 1,000,000 rows only in the source (INSERTs)

#include "engine/RowComparer.h"
#include "engine/RowQuery.h"
#include "engine/SqlRowConnection.h"
#include "engine/Sync/DataSync.h"
#include "engine/Sync/FileTextWriter.h"
#include "engine/Sync/ScriptWriter.h"
#include "engine/TableMatcher.h"
#include "platform/sqlclient/SqlCommand.h"
#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlCredential.h"
#include "platform/sqlclient/SqlDataReader.h"
#include "bench/BenchSupport.h"
#include "bench/ReadBothStreams.h"
#include "support/tds/TdsTestServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

using namespace Tessary::Rowsmith;
using namespace Tessary::Tests::Tds;
using namespace Tessary::Bench;
namespace Client = Tessary::Platform::SqlClient;
namespace Schema = Tessary::Sql::Schema;

namespace {

// One column as the test server sends it and as the catalog would describe it.
struct ShapeColumn {
    Column wire;
    QString type;
};

// A shape: its columns (the first `keys` make the key), its rows a side and how each is written.
struct Shape {
    std::vector<ShapeColumn> columns;
    int keys = 1;
    std::uint64_t rows = 0;
    int tables = 1;
    // Writes source row i, or with target set target row i of TargetCount.
    std::function<void(std::int64_t id, bool target, RowWriter&)> write;
    // Target rows leave out every 200th id unless the shape has its own target count.
    std::function<std::uint64_t(std::uint64_t)> targetCount = [](std::uint64_t n) { return n - n / 200; };
    std::function<std::int64_t(std::uint64_t)> targetId = [](std::uint64_t j) { return std::int64_t(j / 199 * 200 + j % 199 + 1); };
};

std::vector<Column> WireColumns(const Shape& shape)
{
    std::vector<Column> columns;
    for (const ShapeColumn& c : shape.columns)
        columns.push_back(c.wire);
    return columns;
}

TablePair PairOf(const Shape& shape, int table)
{
    Schema::TableInfo info;
    info.Schema = QStringLiteral("dbo");
    info.Name = QStringLiteral("T%1").arg(table);
    for (const ShapeColumn& column : shape.columns) {
        Schema::ColumnInfo c;
        c.Name = column.wire.Name();
        c.Type = column.type;
        c.BaseType = c.Type;
        c.Nullable = column.wire.IsNullable();
        info.Columns.append(c);
    }
    Schema::IndexInfo pk;
    pk.Name = QStringLiteral("PK_T%1").arg(table);
    pk.IsUnique = pk.IsPrimaryKey = true;
    for (int k = 0; k < shape.keys; ++k)
        pk.Columns.append({shape.columns[std::size_t(k)].wire.Name(), false, false});
    info.Indexes.append(pk);
    return TableMatcher::Pair(info, info, std::nullopt).Pair.value();
}

void Serve(const Shape& shape, const QList<TablePair>& pairs, std::vector<TdsTestServer*>& servers)
{
    for (int side = 0; side < 2; ++side) {
        const bool target = side == 1;
        const std::uint64_t count = target ? shape.targetCount(shape.rows) : shape.rows;
        const auto write = shape.write;
        const auto targetId = shape.targetId;
        RowGenerator generator = [write, targetId, target](std::uint64_t i, RowWriter& row) {
            write(target ? targetId(i) : std::int64_t(i + 1), target, row);
        };
        for (const TablePair& pair : pairs)
            servers[std::size_t(side)]->On(RowQuery::Select(pair, target, std::nullopt),
                                           Response().GeneratedResultSet(WireColumns(shape), count, generator));
    }
}

std::unique_ptr<Client::SqlConnection> Open(const ServedEndpoint& server)
{
    const ServerOptions defaults;
    auto connection = std::make_unique<Client::SqlConnection>(
        QStringLiteral("Data Source=127.0.0.1,%1;Initial Catalog=bench;Encrypt=True;Packet Size=%2").arg(server.port).arg(PacketSize),
        Client::SqlCredential(defaults.userName, defaults.password));
    connection->SetTrustedCaFile(server.caFile);
    connection->Open();
    return connection;
}

// Both streams of every table read in turn, as the merge reads them, without looking at the values.
Sample ReadBoth(const std::vector<ServedEndpoint>& servers, const QList<TablePair>& pairs)
{
    auto s = Open(servers[0]);
    auto t = Open(servers[1]);
    return Measure([&] {
        for (const TablePair& pair : pairs) {
            Client::SqlCommand sc(RowQuery::Select(pair, false, std::nullopt), s.get());
            Client::SqlCommand tc(RowQuery::Select(pair, true, std::nullopt), t.get());
            ReadBothStreams(sc, tc);
        }
    });
}

Sample Compare(const std::vector<ServedEndpoint>& servers, const QList<TablePair>& pairs, const Shape& shape)
{
    SqlRowConnection s(Open(servers[0]));
    SqlRowConnection t(Open(servers[1]));
    DataComparison result;
    const Sample sample = Measure([&] { result = RowComparer::CompareAsync(TableMatch{}, pairs, s, t, CompareOptions{100}, nullptr, {}); });
    const auto expected = qint64(shape.rows);
    for (const TableComparison& table : result.Tables)
        if (table.Error || table.Same + table.Different + table.OnlyInSource != expected)
            std::fprintf(stderr, "unexpected result: %s, same %lld, different %lld, only in source %lld\n",
                         table.Error.value_or(QStringLiteral("no error")).toUtf8().constData(), (long long)table.Same,
                         (long long)table.Different, (long long)table.OnlyInSource);
    return sample;
}

Sample Script(const std::vector<ServedEndpoint>& servers, const QList<TablePair>& pairs, const QString& path)
{
    SqlRowConnection s(Open(servers[0]));
    SqlRowConnection t(Open(servers[1]));
    return Measure([&] {
        FileTextWriter file(path);
        ScriptWriter script(file, 1000);
        DataSync::WriteAsync(pairs, Schema::DatabaseSchema{}, s, t, SyncOptions{}, SyncHeader{}, script, {});
        file.Close();
    });
}

// Texts of many lengths, made once: a row picks one by its id.
std::vector<QString> Texts(int count, int minChars, int maxChars)
{
    std::vector<QString> texts;
    for (int i = 0; i < count; ++i) {
        const int n = minChars + int((std::int64_t(i) * 7919) % std::max(1, maxChars - minChars + 1));
        QString text;
        text.reserve(n);
        for (int c = 0; c < n; ++c)
            text.append(QChar(u'a' + (c * 31 + i) % 26));
        texts.push_back(text);
    }
    return texts;
}

Shape Wide200k(std::uint64_t rows)
{
    Shape s;
    s.rows = rows;
    s.columns = {{Column::Int(QStringLiteral("Id")), QStringLiteral("int")},
                 {Column::NVarChar(QStringLiteral("Name"), 50).Nullable(), QStringLiteral("nvarchar(50)")},
                 {Column::NVarChar(QStringLiteral("Notes"), 4000).Nullable(), QStringLiteral("nvarchar(4000)")},
                 {Column::NVarChar(QStringLiteral("Terms"), 4000).Nullable(), QStringLiteral("nvarchar(4000)")},
                 {Column::NVarChar(QStringLiteral("Body"), Column::Max).Nullable(), QStringLiteral("nvarchar(max)")},
                 {Column::Decimal(QStringLiteral("Amount"), 18, 2).Nullable(), QStringLiteral("decimal(18,2)")},
                 {Column::DateTime2(QStringLiteral("At"), 7).Nullable(), QStringLiteral("datetime2(7)")},
                 {Column::VarBinary(QStringLiteral("Data"), 16).Nullable(), QStringLiteral("varbinary(16)")},
                 {Column::Int(QStringLiteral("Maybe")).Nullable(), QStringLiteral("int")},
                 {Column::BigInt(QStringLiteral("Version")), QStringLiteral("bigint")}};
    const auto mid = std::make_shared<std::vector<QString>>(Texts(97, 512, 1536));
    const auto big = std::make_shared<std::vector<QString>>(Texts(89, 0, 10240));
    s.write = [mid, big](std::int64_t id, bool target, RowWriter& row) {
        row.Int(id);
        row.Text(QStringLiteral("Customer %1").arg(id % 1000));
        row.Text((*mid)[std::size_t(id % 97)]);
        row.Text(target && id % 100 == 7 ? (*mid)[std::size_t((id + 1) % 97)] : (*mid)[std::size_t((id * 3) % 97)]);
        if (id % 5 == 0)
            row.Null();
        else
            row.Text((*big)[std::size_t(id % 89)]);
        row.Decimal(id * 137 % 10'000'000);
        row.DateTime2(738'000 + id % 3650, (id * 7919) % 864'000'000'000LL);
        const char bytes[16] = {char(id), char(id >> 8), char(id >> 16), 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
        row.Bytes(bytes, 8 + int(id % 9));
        if (id % 3 == 0)
            row.Null();
        else
            row.Int(id % 1000);
        row.Int(id * 11);
    };
    return s;
}

Shape TextDateKey(std::uint64_t rows)
{
    Shape s;
    s.rows = rows;
    s.keys = 2;
    s.columns = {{Column::NVarChar(QStringLiteral("Customer"), 40), QStringLiteral("nvarchar(40)")},
                 {Column::Date(QStringLiteral("Day")), QStringLiteral("date")},
                 {Column::Decimal(QStringLiteral("Amount"), 18, 2).Nullable(), QStringLiteral("decimal(18,2)")},
                 {Column::NVarChar(QStringLiteral("Note"), 50).Nullable(), QStringLiteral("nvarchar(50)")},
                 {Column::Int(QStringLiteral("Count")), QStringLiteral("int")}};
    s.write = [](std::int64_t id, bool target, RowWriter& row) {
        // Four days a customer; zero-padded numbers sort as their texts do.
        row.Text(QStringLiteral("CUST-%1").arg(id / 4, 9, 10, QChar(u'0')));
        static const QString days[] = {QStringLiteral("2024-01-01"), QStringLiteral("2024-01-02"), QStringLiteral("2024-01-03"),
                                       QStringLiteral("2024-01-04")};
        row.Add(Value(days[id % 4]));
        row.Decimal(id * 137 % 10'000'000);
        row.Text(target && id % 100 == 7 ? QStringLiteral("Changed") : QStringLiteral("Standing order"));
        row.Int(id % 1000);
    };
    return s;
}

Shape FiveHundredColumns(std::uint64_t rows)
{
    Shape s;
    s.rows = rows;
    s.columns.push_back({Column::Int(QStringLiteral("Id")), QStringLiteral("int")});
    for (int c = 1; c < 500; ++c) {
        const QString name = QStringLiteral("C%1").arg(c);
        switch (c % 4) {
        case 0: s.columns.push_back({Column::Int(name).Nullable(), QStringLiteral("int")}); break;
        case 1: s.columns.push_back({Column::NVarChar(name, 20).Nullable(), QStringLiteral("nvarchar(20)")}); break;
        case 2: s.columns.push_back({Column::Decimal(name, 18, 2).Nullable(), QStringLiteral("decimal(18,2)")}); break;
        default: s.columns.push_back({Column::DateTime2(name, 7).Nullable(), QStringLiteral("datetime2(7)")}); break;
        }
    }
    static const QString words[] = {QStringLiteral("north"), QStringLiteral("south"), QStringLiteral("east"), QStringLiteral("west")};
    s.write = [](std::int64_t id, bool target, RowWriter& row) {
        row.Int(id);
        for (int c = 1; c < 500; ++c) {
            switch (c % 4) {
            case 0: row.Int(id + c); break;
            case 1: row.Text(target && id % 100 == 7 && c == 251 ? QStringLiteral("changed") : words[(id + c) % 4]); break;
            case 2: row.Decimal(id * c % 10'000'000); break;
            default: row.DateTime2(738'000 + (id + c) % 3650, (id * 7919 + c) % 864'000'000'000LL); break;
            }
        }
    };
    return s;
}

Shape SmallTable(std::uint64_t rows)
{
    Shape s;
    s.rows = rows;
    s.columns = {{Column::Int(QStringLiteral("Id")), QStringLiteral("int")},
                 {Column::NVarChar(QStringLiteral("Name"), 50).Nullable(), QStringLiteral("nvarchar(50)")},
                 {Column::Decimal(QStringLiteral("Amount"), 18, 2).Nullable(), QStringLiteral("decimal(18,2)")}};
    s.write = [](std::int64_t id, bool target, RowWriter& row) {
        row.Int(id);
        row.Text(target && id % 100 == 7 ? QStringLiteral("Changed") : QStringLiteral("Standing order"));
        row.Decimal(id * 137 % 10'000'000);
    };
    return s;
}

// One row: the source's value is `bytes` long, the target's an older one of 1 KB.
Shape OneLargeValue(std::uint64_t bytes)
{
    Shape s;
    s.rows = 1;
    s.columns = {{Column::Int(QStringLiteral("Id")), QStringLiteral("int")},
                 {Column::VarBinary(QStringLiteral("Content"), Column::Max).Nullable(), QStringLiteral("varbinary(max)")}};
    s.targetCount = [](std::uint64_t) { return 1; };
    s.targetId = [](std::uint64_t) { return 1; };
    const auto value = std::make_shared<std::string>(bytes, '\0');
    for (std::size_t i = 0; i < value->size(); ++i)
        (*value)[i] = char(i * 131 >> 3);
    s.write = [value](std::int64_t id, bool target, RowWriter& row) {
        row.Int(id);
        row.Bytes(value->data(), target ? 1024 : int(value->size()));
    };
    return s;
}

// Every row differs in its name, so each becomes an UPDATE.
Shape AllChanged(std::uint64_t rows)
{
    Shape s = SmallTable(rows);
    s.targetCount = [](std::uint64_t n) { return n; };
    s.targetId = [](std::uint64_t j) { return std::int64_t(j + 1); };
    s.write = [](std::int64_t id, bool target, RowWriter& row) {
        row.Int(id);
        row.Text(target ? QStringLiteral("Changed") : QStringLiteral("Standing order"));
        row.Decimal(id * 137 % 10'000'000);
    };
    return s;
}

// Every source row is missing from the target, so each becomes an INSERT.
Shape AllInserts(std::uint64_t rows)
{
    Shape s = SmallTable(rows);
    s.targetCount = [](std::uint64_t) { return 0; };
    return s;
}

} // namespace

int main(int argc, char** argv)
{
    const std::string which = argc > 1 ? argv[1] : "";
    const std::uint64_t given = argc > 2 ? std::stoull(argv[2]) : 0;
    const auto count = [given](std::uint64_t fallback) { return given != 0 ? given : fallback; };
    Shape shape;
    const char* title = "";
    if (which == "a") {
        shape = Wide200k(count(200'000));
        title = "rows of ten columns, two nvarchar(4000) of 1-3 KB, an nvarchar(max) of 0-20 KB";
    } else if (which == "b") {
        shape = TextDateKey(count(1'000'000));
        title = "rows keyed by (nvarchar(40), date)";
    } else if (which == "c") {
        shape = FiveHundredColumns(count(20'000));
        title = "rows of 500 columns";
    } else if (which == "d") {
        shape = SmallTable(500);
        shape.tables = int(count(2'000));
        title = "rows in each of the tables";
    } else if (which == "e") {
        shape = OneLargeValue(count(256) * 1024 * 1024);
        title = "row whose varbinary(max) value has the size in MB given";
    } else if (which == "f") {
        shape = AllChanged(count(1'000'000));
        title = "rows changed in the target, scripted as UPDATEs";
    } else if (which == "f-insert") {
        shape = AllInserts(count(1'000'000));
        title = "rows only in the source, scripted as INSERTs";
    } else {
        std::fprintf(stderr, "usage: %s a|b|c|d|e|f [count]\n", argv[0]);
        return 2;
    }
    QList<TablePair> pairs;
    for (int t = 0; t < shape.tables; ++t)
        pairs.append(PairOf(shape, t));
    const std::vector<ServedEndpoint> servers = ServeInChild(2, [&](std::vector<TdsTestServer*>& s) { Serve(shape, pairs, s); });
    QCoreApplication app(argc, argv);
    QTemporaryDir folder;
    const QString scriptPath = folder.filePath(QStringLiteral("sync.sql"));

    std::printf("shape %s: %llu %s%s, median of %d alternating runs\n", which.c_str(), (unsigned long long)shape.rows, title,
                shape.tables > 1 ? QStringLiteral(" (%1 tables)").arg(shape.tables).toUtf8().constData() : "", Runs);
    const auto read = [&] { return ReadBoth(servers, pairs); };
    const auto compare = [&] { return Compare(servers, pairs, shape); };
    const auto script = [&] { return Script(servers, pairs, scriptPath); };
    if (which == "e") {
        const double valueKb = double(shape.rows == 1 ? count(256) * 1024 : 0);
        const Rounds c = Alternate(compare, read);
        PrintRounds("compare", "read both", c, 0);
        const Rounds w = Alternate(script, read);
        PrintRounds("script", "read both", w, 0);
        std::printf("  peak memory / value: compare %.2f, script %.2f (target under 3) %s\n", double(c.measuredPeakKb) / valueKb,
                    double(w.measuredPeakKb) / valueKb,
                    double(std::max(c.measuredPeakKb, w.measuredPeakKb)) < 3 * valueKb ? "met" : "MISSED");
    } else if (which == "f" || which == "f-insert") {
        PrintRounds("script", "compare", Alternate(script, compare), 3.0);
    } else {
        PrintRounds("compare", "read both", Alternate(compare, read), which == "d" ? 1.5 : 1.15);
    }
    return 0;
}
