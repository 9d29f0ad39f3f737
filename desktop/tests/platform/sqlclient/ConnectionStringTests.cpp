#include "platform/sqlclient/SqlConnectionString.h"

#include "platform/core/Exceptions.h"

#include "platform/sqlclient/QtPrinting.h"

#include <gtest/gtest.h>

using namespace Tessary::Platform::SqlClient;
using Tessary::Platform::Core::ArgumentException;

TEST(ConnectionString, ReadsTheKeywordsTheServiceWrites)
{
    const auto cs = SqlConnectionString::Parse(
        QStringLiteral("Data Source=db.example.com,1444;Initial Catalog=Sales;Encrypt=True;"
                       "Trust Server Certificate=False;Integrated Security=False;Application Name=Tessary;"
                       "Connect Timeout=60"));
    EXPECT_EQ(cs.DataSource, QStringLiteral("db.example.com,1444"));
    EXPECT_EQ(cs.InitialCatalog, QStringLiteral("Sales"));
    EXPECT_TRUE(cs.Encrypt);
    EXPECT_FALSE(cs.TrustServerCertificate);
    EXPECT_FALSE(cs.IntegratedSecurity);
    EXPECT_EQ(cs.ApplicationName, QStringLiteral("Tessary"));
    EXPECT_EQ(cs.ConnectTimeoutSeconds, 60);
}

TEST(ConnectionString, QuotedValuesNeverAddOrOverrideKeywords)
{
    struct Case {
        const char* Name;
        QString Text;
        QString Catalog;
        bool Trust;
    };
    const Case cases[] = {
        {"semicolon inside double quotes", QStringLiteral("Database=\"a;Trust Server Certificate=True\""),
         QStringLiteral("a;Trust Server Certificate=True"), false},
        {"doubled double quote", QStringLiteral("Database=\"say \"\"hi\"\"\""), QStringLiteral("say \"hi\""), false},
        {"single quotes with doubled quote", QStringLiteral("Database='it''s;x=y'"), QStringLiteral("it's;x=y"), false},
        {"blanks kept inside quotes", QStringLiteral("Database=\"  padded  \""), QStringLiteral("  padded  "), false},
        {"case and blanks in keywords", QStringLiteral("  initial   CATALOG = Sales ; trustservercertificate=yes"),
         QStringLiteral("Sales"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        const auto cs = SqlConnectionString::Parse(c.Text);
        EXPECT_EQ(cs.InitialCatalog, c.Catalog);
        EXPECT_EQ(cs.TrustServerCertificate, c.Trust);
    }
}

TEST(ConnectionString, RefusesMalformedUnknownAndSecretKeywords)
{
    const QString bad[] = {
        QStringLiteral("Database=\"open"),        QStringLiteral("Database=\"a\"b"),
        QStringLiteral("Database=a'b"),           QStringLiteral("=x"),
        QStringLiteral("Database"),               QStringLiteral("Pooling=False"),
        QStringLiteral("Password=secret"),        QStringLiteral("User ID=sa"),
        QStringLiteral("Encrypt=perhaps"),        QStringLiteral("Encrypt=Strict"),
        QStringLiteral("Connect Timeout=-1"),     QStringLiteral("Packet Size=100"),
    };
    for (const QString& text : bad) {
        SCOPED_TRACE(text.toStdString());
        EXPECT_THROW(SqlConnectionString::Parse(text), ArgumentException);
    }
}

TEST(ConnectionString, BuilderQuotesSoTheParserReadsValuesBack)
{
    const QString hostile[] = {QStringLiteral("x;Encrypt=False"), QStringLiteral("a\"b'c"), QStringLiteral(" lead"),
                               QStringLiteral("plain")};
    for (const QString& value : hostile) {
        SqlConnectionStringBuilder builder;
        builder.Add(QStringLiteral("Initial Catalog"), value).Add(QStringLiteral("Encrypt"), QStringLiteral("True"));
        const auto cs = SqlConnectionString::Parse(builder.ToString());
        EXPECT_EQ(cs.InitialCatalog, value);
        EXPECT_TRUE(cs.Encrypt);
    }
}

TEST(DataSource, SplitsHostInstanceAndPort)
{
    struct Case {
        QString Text;
        QString Host;
        QString Instance;
        int Port;
        bool PortGiven;
    };
    const Case cases[] = {
        {QStringLiteral("db1"), QStringLiteral("db1"), {}, 1433, false},
        {QStringLiteral(" tcp:db1.corp , 1500 "), QStringLiteral("db1.corp"), {}, 1500, true},
        {QStringLiteral("db1\\SQL2022"), QStringLiteral("db1"), QStringLiteral("SQL2022"), 1433, false},
        {QStringLiteral("TCP:srv.database.windows.net,1433"), QStringLiteral("srv.database.windows.net"), {}, 1433, true},
        {QStringLiteral("(local)"), QStringLiteral("localhost"), {}, 1433, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Text.toStdString());
        const auto ds = SqlDataSource::Parse(c.Text);
        EXPECT_EQ(ds.Host, c.Host);
        EXPECT_EQ(ds.Instance, c.Instance);
        EXPECT_EQ(ds.Port, c.Port);
        EXPECT_EQ(ds.PortGiven, c.PortGiven);
    }
    EXPECT_THROW(SqlDataSource::Parse(QStringLiteral("db1,0")), ArgumentException);
    EXPECT_THROW(SqlDataSource::Parse(QStringLiteral("np:\\\\db1\\pipe")), ArgumentException);
    EXPECT_THROW(SqlDataSource::Parse(QStringLiteral("  ")), ArgumentException);
}
