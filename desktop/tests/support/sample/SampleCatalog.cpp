#include "support/sample/SampleCatalog.h"

#include "support/catalog/CatalogFixture.h"

namespace Sample {

using namespace Tessary::Tests::Tds;

namespace {

const char* const Created = "2024-03-04 05:06:07.000";

// A row of sys.columns as the catalog batch selects it (set 4): a plain column, no identity,
// computed value, default, mask or encryption.
Row ColumnRow(int table, int column, const SampleColumn& c)
{
    const bool text = c.type == QStringLiteral("nvarchar");
    Row row{table, column, c.name, c.type, "sys", false, c.length, c.precision, c.scale, c.nullable, false,
            nullptr, nullptr, nullptr, false, nullptr, nullptr};
    row.push_back(text ? Value("SQL_Latin1_General_CP1_CI_AS") : Value(nullptr));
    row.insert(row.end(), {false, false, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr});
    return row;
}

Row TableRow(const SampleTable& t)
{
    return {t.id, t.schema, t.name, Created, Created, "PRIMARY", false, "NON_TEMPORAL_TABLE", nullptr,
            false, false, false, false, nullptr, nullptr, nullptr, nullptr, nullptr};
}

} // namespace

Response ServerBatchReply()
{
    return CatalogFixture::ServerBatch();
}

Response CatalogBatchReply(const SampleDatabase& database)
{
    // The shop's database-level facts, renamed; everything below the database is the sample's.
    const CatalogFixture::CatalogSets shop = CatalogFixture::Shop();
    CatalogFixture::CatalogSets sets;
    sets.Rows[0] = shop.Rows[0];
    sets.Rows[0][0][0] = database.name;
    sets.Rows[1] = {{database.name, "ROWS", "PRIMARY", 1024, -1, 8192, false},
                    {database.name + QStringLiteral("_log"), "LOG", nullptr, 1000, 268435456, 10, true}};
    sets.Rows[2] = {{1, "dbo", "dbo"}};
    sets.Rows[18] = {{1, "dbo", "SQL_USER", "dbo", "INSTANCE", Created, "sa"}};
    for (const SampleTable& table : database.tables) {
        sets.Rows[3].push_back(TableRow(table));
        for (int i = 0; i < table.columns.size(); ++i)
            sets.Rows[4].push_back(ColumnRow(table.id, i + 1, table.columns[i]));
        if (!table.key.isEmpty()) {
            sets.Rows[5].push_back({table.id, 1, QStringLiteral("PK_") + table.name, "CLUSTERED", true, true, false, false, nullptr});
            for (const QString& column : table.key)
                sets.Rows[6].push_back({table.id, 1, column, false, false});
        }
        const auto rows = static_cast<std::int64_t>(table.rows.size());
        sets.Rows[23].push_back({table.id, rows, 9 + rows / 50, 9 + rows / 50, 8 + rows / 60});
    }
    return CatalogFixture::CatalogBatch(sets);
}

} // namespace Sample
