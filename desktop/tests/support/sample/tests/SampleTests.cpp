// The sample must answer exactly what the program sends: read it through the real SQL service
// and engine, as the program would after the user added it as a comparison.
#include "support/sample/SampleServer.h"

#include "engine/RowsmithService.h"
#include "sql-access/SqlPasswords.h"
#include "sql-access/SqlService.h"
#include "support/secrets/FakeSecretStore.h"

#include <gtest/gtest.h>

using namespace Tessary;

namespace {

struct SampleTest : ::testing::Test {
    SampleTest()
    {
        for (const Sql::SqlTarget& target : {Source(), Target()})
            passwords.Set(target.Server, *target.UserName, QString::fromLatin1(Sample::Password), false);
    }

    static Sql::SqlTarget On(const Sample::SampleServer& server)
    {
        return Sql::SqlTarget{server.Address(), server.Database().name, Sql::SqlSignIn::SqlLogin, true,
                              QString::fromLatin1(Sample::UserName)};
    }
    Sql::SqlTarget Source() const { return On(source); }
    Sql::SqlTarget Target() const { return On(target); }
    std::shared_ptr<Sql::SqlService> Service() { return std::make_shared<Sql::SqlService>(nullptr, &passwords); }

    Sample::SampleServer source{Sample::Source()};
    Sample::SampleServer target{Sample::Target()};
    Sql::SqlPasswords passwords{std::make_shared<FakeSecretStore>()};
};

const Rowsmith::TableComparison& Table(const Rowsmith::DataComparison& comparison, const char* name)
{
    for (const auto& table : comparison.Tables)
        if (table.Table == QLatin1String(name))
            return table;
    throw std::runtime_error(std::string("no result for ") + name);
}

} // namespace

TEST_F(SampleTest, ListsItsDatabaseAndPassesTheConnectionTestOverTls)
{
    auto sql = Service();
    EXPECT_EQ(sql->GetServerDatabasesAsync(Target(), {}), QList<QString>{"RowsmithTarget"});
    const auto report = sql->TestAsync(Source(), {});
    EXPECT_EQ(report.Database, "RowsmithSource");
    EXPECT_EQ(report.Login, Sample::UserName);
    ASSERT_FALSE(source.Server().Logins().empty());
    EXPECT_TRUE(source.Server().Logins().back().sessionEncrypted);

    const auto schema = sql->ReadSchemaAsync(Source(), {});
    QStringList tables;
    for (const auto& table : schema.Tables)
        tables << table.FullName();
    EXPECT_EQ(tables, (QStringList{"dbo.Customers", "dbo.Notes", "dbo.Orders", "dbo.Products"}));
}

TEST_F(SampleTest, ComparesEveryKindOfTableAndPagesTheDifferingRows)
{
    Rowsmith::RowsmithService engine(Service());
    const auto match = engine.MatchAsync(Source(), Target(), {}, {});
    ASSERT_EQ(match.Tables.Skipped.size(), 1);
    EXPECT_EQ(match.Tables.Skipped[0].Name, "dbo.Notes");
    EXPECT_TRUE(match.Tables.Skipped[0].Reason.contains("no primary key")) << match.Tables.Skipped[0].Reason.toStdString();

    Rowsmith::CompareOptions options;
    options.RowLimit = 100;
    const auto comparison = engine.CompareAsync(match, std::nullopt, options, {}, {});
    const auto& customers = Table(comparison, "dbo.Customers");
    EXPECT_EQ(customers.Error, std::nullopt);
    EXPECT_EQ(customers.Same, 357);
    EXPECT_EQ(customers.Different, 177);
    EXPECT_EQ(customers.OnlyInSource, 66);
    EXPECT_EQ(customers.OnlyInTarget, 15);
    EXPECT_EQ(customers.Rows.size(), 100);
    EXPECT_TRUE(customers.MoreRows);
    EXPECT_EQ(customers.ColumnChanges.Value("Balance"), 133);

    const auto& products = Table(comparison, "dbo.Products");
    EXPECT_EQ(products.Same, 40);
    EXPECT_EQ(products.Different + products.OnlyInSource + products.OnlyInTarget, 0);

    const auto& orders = Table(comparison, "dbo.Orders");
    ASSERT_TRUE(orders.Error.has_value());
    EXPECT_TRUE(orders.Error->contains("SELECT permission was denied")) << orders.Error->toStdString();

    const QSet<Rowsmith::RowState> differing{Rowsmith::RowState::Different, Rowsmith::RowState::OnlyInSource,
                                             Rowsmith::RowState::OnlyInTarget};
    const auto second = engine.ReadRowsAsync(match, "dbo.Customers", differing, 100, 100, std::nullopt, {});
    EXPECT_EQ(second.Rows.size(), 100);
    EXPECT_TRUE(second.More);
    const auto third = engine.ReadRowsAsync(match, "dbo.Customers", differing, 200, 100, std::nullopt, {});
    EXPECT_EQ(third.Rows.size(), 58);
    EXPECT_FALSE(third.More);
    const auto same = engine.ReadRowsAsync(match, "dbo.Customers", {Rowsmith::RowState::Same}, 0, 5, std::nullopt, {});
    EXPECT_EQ(same.Rows.size(), 5);
    EXPECT_TRUE(same.More);
}
