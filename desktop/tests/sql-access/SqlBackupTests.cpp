#include "sql-access/SqlBackup.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using Tessary::Sql::SqlBackup;
using Tessary::Sql::SqlSignIn;
using Tessary::Sql::SqlTarget;
using Tessary::Sql::Schema::ServerInfo;

TEST(SqlBackup, CanBackUpByEditionElseByName)
{
    const SqlTarget onPremises{QStringLiteral("sql01"), QStringLiteral("db"), SqlSignIn::Windows, false, std::nullopt};
    for (const qint32 edition : {1, 2, 3, 4})
        EXPECT_TRUE(SqlBackup::CanBackUp(onPremises, ServerInfo{.EngineEdition = edition})) << edition;
    for (const qint32 edition : {0, 5, 6, 8, 9, 11, 99})
        EXPECT_FALSE(SqlBackup::CanBackUp(onPremises, ServerInfo{.EngineEdition = edition})) << edition;

    struct Case { const char* server; bool can; };
    const Case cases[] = {
        {"sql01", true},
        {"myserver.database.windows.net", false},
        {"  MYSERVER.DATABASE.WINDOWS.NET  ", false},
        {"myserver.database.windows.net.example", true},
        {"tcp:host,1433", true},
        {"database.windows.net", true}, // the suffix begins with a dot
    };
    for (const Case& c : cases) {
        SqlTarget target = onPremises;
        target.Server = QString::fromLatin1(c.server);
        EXPECT_EQ(SqlBackup::CanBackUp(target, std::nullopt), c.can) << c.server;
    }
}

TEST(SqlBackup, FileNamesUseUtcAndSafeCharacters)
{
    const QDateTime now(QDate(2026, 3, 1), QTime(1, 30, 5), QTimeZone(5 * 3600)); // 20:30:05 UTC the day before
    struct Case { const char16_t* database; const char16_t* file; };
    const Case cases[] = {
        {u"Sales", u"Sales-20260228-203005.bak"},
        {u"Sales & Co. (2024)", u"Sales___Co___2024_-20260228-203005.bak"},
        {u"Caf\u00e9_M\u00fcller-1", u"Caf\u00e9_M\u00fcller-1-20260228-203005.bak"},
        {u"..\\..\\evil/x:y", u"______evil_x_y-20260228-203005.bak"},
        {u"\u0662\u0663", u"\u0662\u0663-20260228-203005.bak"}, // Arabic-Indic digits are digits
        {u"\u00bd", u"_-20260228-203005.bak"},                  // a vulgar fraction is no decimal digit
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlBackup::FileName(QString::fromUtf16(c.database), now), QString::fromUtf16(c.file));
}

TEST(SqlBackup, PathJoinsWithTheFolderSeparator)
{
    struct Case { std::optional<QString> folder; const char* path; };
    const Case cases[] = {
        {QStringLiteral("D:\\Backup"), "D:\\Backup\\f.bak"},
        {QStringLiteral("D:\\Backup\\"), "D:\\Backup\\f.bak"},
        {QStringLiteral("/var/opt/mssql/data"), "/var/opt/mssql/data/f.bak"},
        {QStringLiteral("/var/opt/mssql/data/"), "/var/opt/mssql/data/f.bak"},
        {QStringLiteral("backups"), "backups/f.bak"},
        {QStringLiteral("   "), "f.bak"},
        {QString(), "f.bak"},
        {std::nullopt, "f.bak"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SqlBackup::PathIn(c.folder, QStringLiteral("f.bak")), QString::fromLatin1(c.path)) << c.path;
}
