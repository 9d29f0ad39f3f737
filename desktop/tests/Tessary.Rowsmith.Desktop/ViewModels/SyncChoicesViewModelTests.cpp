#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/FileNameRules.h"
#include "platform/mvvm/AsyncRelayCommand.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/qt/Pump.h"

#include <QDir>
#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Tessary;
using namespace Tessary::Rowsmith::Desktop;
using ViewModels::SyncChoicesViewModel;

namespace {

const QString NameAndFolder =
    QStringLiteral("Give the copy of the script a name and a folder, or clear Save a copy of the sync script.");
const QString BadCharacter = QStringLiteral("The script's name holds a character no file name can.");

std::unique_ptr<SyncChoicesViewModel> Make(Testing::ScriptedWindows& windows, bool canBackUp, Services::SyncDefaults defaults,
                                           QString name = QStringLiteral("copy"))
{
    return std::make_unique<SyncChoicesViewModel>(windows, QStringLiteral("Sync T on S?"), QStringLiteral("Detail."),
                                                  canBackUp, std::move(defaults), std::move(name), false);
}

} // namespace

TEST(SyncChoicesViewModel, StartsFromTheDefaultsAndTheTarget)
{
    Testing::ScriptedWindows windows;
    const QString azure = QStringLiteral("Azure SQL keeps its own point-in-time backups, so Tessary does not back it up.");
    const QString copyOnly = QStringLiteral("A copy-only backup, in the server's default backup folder, so your own backups are "
                                            "not affected. If it fails, nothing is synced.");
    struct Case {
        const char* name;
        bool canBackUp;
        bool storedBackUp;
        bool backUp;
        QString note;
    };
    const Case cases[] = {
        {"backed up when stored and possible", true, true, true, copyOnly},
        {"not when not stored", true, false, false, copyOnly},
        {"never for a target that cannot be backed up", false, true, false, azure},
    };
    for (const Case& c : cases) {
        auto vm = Make(windows, c.canBackUp, {c.storedBackUp, false, true, QStringLiteral("/scripts")});
        EXPECT_EQ(vm->BackUp(), c.backUp) << c.name;
        EXPECT_EQ(vm->BackUpNote(), c.note) << c.name;
        EXPECT_FALSE(vm->CompareAfter());
        EXPECT_TRUE(vm->KeepScript());
        EXPECT_EQ(vm->ScriptFolder(), "/scripts");
        EXPECT_EQ(vm->ScriptName(), "copy");
        EXPECT_FALSE(vm->Confirmed());
        EXPECT_EQ(vm->Error(), std::nullopt);
    }

    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QString expected = QDir(documents.isEmpty() ? QDir::homePath() : documents).filePath("Tessary/Rowsmith/Scripts");
    EXPECT_EQ(SyncChoicesViewModel::DefaultFolder(), expected);
    for (const std::optional<QString>& stored : {std::optional<QString>(), std::optional<QString>(""), std::optional<QString>("  ")})
        EXPECT_EQ(Make(windows, true, {false, true, false, stored})->ScriptFolder(), expected);
}

TEST(SyncChoicesViewModel, ConfirmChecksTheKeptCopyOnlyWhileItIsKept)
{
    Tests::TemporaryFolder folder;
    folder.Write("taken.sql", "earlier run");
    Testing::ScriptedWindows windows;
    struct Case {
        const char* name;
        bool keep;
        QString scriptName;
        QString scriptFolder;
        std::optional<QString> error;
        std::optional<QString> path;
    };
    const QString f = folder.Path();
    const Case cases[] = {
        {"nothing checked while unticked", false, "a/b", "", std::nullopt, std::nullopt},
        {"blank name", true, "  ", f, NameAndFolder, std::nullopt},
        {"blank folder", true, "copy", " ", NameAndFolder, std::nullopt},
        {"white space and a slash: the blank rule first", true, " ", "/", NameAndFolder, std::nullopt},
        {"slash in the name", true, "a/b", f, BadCharacter, std::nullopt},
        {"NUL in the name", true, QString("a") + QChar(0) + "b", f, BadCharacter, std::nullopt},
        {"other systems' characters are allowed here", true, "a:b?", f, std::nullopt, f + "/a:b?.sql"},
        {"trimmed, .sql added", true, " copy ", " " + f + " ", std::nullopt, f + "/copy.sql"},
        {".SQL kept as typed", true, "Copy.SQL", f, std::nullopt, f + "/Copy.SQL"},
        {"an existing file is not replaced", true, "taken", f,
         "There is already a file named taken.sql in that folder. Give the copy another name.", f + "/taken.sql"},
    };
    for (const Case& c : cases) {
        auto vm = Make(windows, true, {true, true, c.keep, c.scriptFolder}, c.scriptName);
        vm->SetScriptFolder(c.scriptFolder);
        const bool ok = vm->Confirm();
        EXPECT_EQ(ok, !c.error.has_value()) << c.name;
        EXPECT_EQ(vm->Confirmed(), ok) << c.name;
        EXPECT_EQ(vm->Error(), c.error) << c.name;
        if (c.path || !c.keep) {
            EXPECT_EQ(vm->ScriptPath(), c.path) << c.name;
        }
        // A refused confirm keeps every option as the user left it.
        EXPECT_EQ(vm->ScriptName(), c.scriptName) << c.name;
        EXPECT_EQ(vm->ScriptFolder(), c.scriptFolder) << c.name;
        EXPECT_EQ(vm->KeepScript(), c.keep) << c.name;
        EXPECT_TRUE(vm->BackUp()) << c.name;
    }
}

TEST(SyncChoicesViewModel, ACorrectedNameConfirmsAndClearsTheError)
{
    Tests::TemporaryFolder folder;
    folder.Write("taken.sql", "x");
    Testing::ScriptedWindows windows;
    auto vm = Make(windows, true, {false, true, true, folder.Path()}, "taken");
    EXPECT_FALSE(vm->Confirm());
    EXPECT_TRUE(vm->Error().has_value());
    vm->SetScriptName("taken-2");
    EXPECT_TRUE(vm->Confirm());
    EXPECT_EQ(vm->Error(), std::nullopt);
    EXPECT_EQ(vm->ScriptPath(), folder.File("taken-2.sql"));
}

TEST(SyncChoicesViewModel, DefaultsKeepTheStoredBackUpWhereTheTargetCannotBeBackedUp)
{
    Testing::ScriptedWindows windows;
    auto azure = Make(windows, false, {true, false, true, QStringLiteral("/s")});
    azure->SetScriptFolder("  /elsewhere ");
    EXPECT_EQ(azure->Defaults(), (Services::SyncDefaults{true, false, true, QStringLiteral("/elsewhere")}));

    auto server = Make(windows, true, {true, true, false, QStringLiteral("/s")});
    server->SetBackUp(false);
    server->SetCompareAfter(false);
    server->SetKeepScript(true);
    EXPECT_EQ(server->Defaults(), (Services::SyncDefaults{false, false, true, QStringLiteral("/s")}));
}

TEST(SyncChoicesViewModel, BrowseTakesAChosenFolderAndKeepsTheOldOneWhenCancelled)
{
    Testing::ScriptedWindows windows;
    windows.Paths = {QStringLiteral("/chosen"), std::nullopt};
    auto vm = Make(windows, true, {false, true, true, QStringLiteral("/old")});
    ASSERT_TRUE(vm->BrowseCommand()->CanExecute());
    for (int i = 0; i < 2; ++i) {
        vm->BrowseCommand()->Execute();
        Tests::PumpUntil([&] { return !vm->BrowseCommand()->IsRunning(); });
        EXPECT_EQ(vm->ScriptFolder(), "/chosen") << "a cancelled picker keeps the folder";
    }
    EXPECT_EQ(windows.Calls, QStringList({"PickFolder Folder for the copy of the sync script|/old",
                                          "PickFolder Folder for the copy of the sync script|/chosen"}));
}

TEST(FileNameRules, ThePlatformRefusesOnlyNulAndSlash)
{
    using namespace ViewModels::FileNameRules;
    EXPECT_TRUE(HasForbidden(u"a/b"));
    EXPECT_TRUE(HasForbidden(QString("a") + QChar(0)));
    EXPECT_FALSE(HasForbidden(u"a\\b:c?*<>|\""));
}
