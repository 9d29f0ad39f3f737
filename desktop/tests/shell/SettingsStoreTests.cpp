#include "shell/Settings/SettingsStore.h"

#include "platform/core/Exceptions.h"
#include "shell/Settings/DesktopJsonContext.h"
#include "shell/Settings/StoreFile.h"
#include "support/common/TemporaryFolder.h"

#include <QDir>
#include <QFileInfo>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tessary;
using namespace Tessary::Desktop::Settings;

namespace {

const QByteArray DefaultBytes = "{\r\n"
                                "  \"tenantId\": null,\r\n"
                                "  \"rulesFile\": null,\r\n"
                                "  \"useAzureCli\": false,\r\n"
                                "  \"theme\": \"System\",\r\n"
                                "  \"diagnostics\": false\r\n"
                                "}";

} // namespace

TEST(DesktopJsonContext, WritesTheExactBytesIncludingEscapesAndUnknownThemeNumbers)
{
    EXPECT_EQ(DesktopJsonContext::Serialize({}), DefaultBytes);
    DesktopSettings s{QStringLiteral("t<&>'+`\"é"), QStringLiteral("C:\\rules.json"), true, static_cast<ThemeChoice>(7), true};
    EXPECT_EQ(DesktopJsonContext::Serialize(s),
              QByteArray("{\r\n  \"tenantId\": \"t\\u003C\\u0026\\u003E\\u0027\\u002B\\u0060\\u0022\\u00E9\",\r\n"
                         "  \"rulesFile\": \"C:\\\\rules.json\",\r\n  \"useAzureCli\": true,\r\n  \"theme\": 7,\r\n"
                         "  \"diagnostics\": true\r\n}"));
}

TEST(DesktopJsonContext, ReadTable)
{
    struct Case {
        const char* name;
        QByteArray text;
        std::optional<DesktopSettings> expected; // none: damaged
    };
    const DesktopSettings defaults;
    DesktopSettings dark;
    dark.Theme = ThemeChoice::Dark;
    DesktopSettings seven;
    seven.Theme = static_cast<ThemeChoice>(7);
    DesktopSettings full{QStringLiteral("tenant"), QStringLiteral("/r.json"), true, ThemeChoice::Light, true};
    const Case cases[] = {
        {"all members", DesktopJsonContext::Serialize(full), full},
        {"theme in lower case", R"({"theme":"dark"})", dark},
        {"theme as a number", R"({"theme":2})", dark},
        {"unknown theme number kept", R"({"theme":7})", seven},
        {"capitalised member ignored", R"({"TenantId":"x"})", defaults},
        {"unknown members ignored", R"({"other":[1,2],"theme":"DARK"})", dark},
        {"empty object", "{}", defaults},
        {"byte-order mark", "\xEF\xBB\xBF{\"theme\":\"Dark\"}", dark},
        {"only an opening brace", "{", std::nullopt},
        {"comment", "{/* c */}", std::nullopt},
        {"trailing comma", R"({"theme":"Dark",})", std::nullopt},
        {"unknown theme name", R"({"theme":"Blue"})", std::nullopt},
        {"theme with a fraction", R"({"theme":1.5})", std::nullopt},
        {"null theme", R"({"theme":null})", std::nullopt},
        {"string for a boolean", R"({"useAzureCli":"true"})", std::nullopt},
        {"null for a boolean", R"({"diagnostics":null})", std::nullopt},
        {"number for a text", R"({"tenantId":5})", std::nullopt},
        {"an array", "[]", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto& c : cases) {
        std::optional<DesktopSettings> got;
        bool damaged = false;
        try {
            got = DesktopJsonContext::Deserialize(c.text).value_or(DesktopSettings());
        } catch (const Platform::Core::JsonException&) {
            damaged = true;
        }
        if (!c.expected)
            EXPECT_TRUE(damaged) << c.name;
        else
            EXPECT_EQ(got, c.expected) << c.name << " got " << (got ? got->ToString().toStdString() : "damaged");
    }
    EXPECT_FALSE(DesktopJsonContext::Deserialize("null").has_value());
}

TEST(SettingsStore, MissingFileGivesDefaultsAndWritesNothingUntilTheFirstSave)
{
    Tests::TemporaryFolder folder;
    const QString path = folder.File("new/sub/desktop.json");
    SettingsStore store(path);
    EXPECT_EQ(store.Current(), DesktopSettings());
    EXPECT_FALSE(QFile::exists(path));
    QSignalSpy changed(&store, &SettingsStore::Changed);
    store.Save({});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(folder.Read("new/sub/desktop.json"), DefaultBytes) << "the save made the missing folders";
    EXPECT_EQ(folder.Entries("new/sub"), QStringList{"desktop.json"});
}

TEST(SettingsStore, DamagedFileIsCopiedAsideReplacingAnOlderCopyAndDefaultsAreUsed)
{
    Tests::TemporaryFolder folder;
    const QString path = folder.Write("desktop.json", "{");
    folder.Write("desktop.json.damaged", "older");
    SettingsStore store(path);
    EXPECT_EQ(store.Current(), DesktopSettings());
    EXPECT_EQ(folder.Read("desktop.json.damaged"), "{");
    EXPECT_EQ(folder.Read("desktop.json"), "{") << "the damaged file stays until the next save";
    EXPECT_EQ(folder.Entries(), (QStringList{"desktop.json", "desktop.json.damaged"}));

    const QString nullPath = folder.Write("null/desktop.json", "null");
    SettingsStore nullStore(nullPath);
    EXPECT_EQ(nullStore.Current(), DesktopSettings());
    EXPECT_EQ(folder.Entries("null"), QStringList{"desktop.json"}) << "null is no damage";
}

TEST(SettingsStore, AFailedSaveKeepsCurrentRaisesNothingAndLeavesNoTemporaryFile)
{
    Tests::TemporaryFolder folder;
    // A folder where the file must go: the move over it fails.
    const QString path = folder.File("desktop.json");
    SettingsStore store(path);
    QDir().mkpath(path);
    QSignalSpy changed(&store, &SettingsStore::Changed);
    DesktopSettings dark;
    dark.Theme = ThemeChoice::Dark;
    EXPECT_THROW(store.Save(dark), Platform::Core::Exception);
    EXPECT_EQ(store.Current(), DesktopSettings());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(folder.Entries(), QStringList{"desktop.json"});
}

TEST(StoreFile, WritesUtf8WithoutAMarkAndKeepDamagedIgnoresAMissingFile)
{
    Tests::TemporaryFolder folder;
    StoreFile::Write(folder.File("a/b.json"), QStringLiteral("é"));
    EXPECT_EQ(folder.Read("a/b.json"), QByteArray("\xC3\xA9"));
    StoreFile::KeepDamaged(folder.File("missing.json"));
    EXPECT_EQ(folder.Entries(), QStringList{"a"});
}

TEST(SettingsStore, AFolderWhereTheFileBelongsCannotBeReadAndThrows)
{
    Tests::TemporaryFolder folder;
    const QString path = folder.File("desktop.json");
    ASSERT_TRUE(QDir().mkpath(path));
    EXPECT_THROW(SettingsStore store(path), Platform::Core::IOException);
    EXPECT_TRUE(QFileInfo(path).isDir());
}
