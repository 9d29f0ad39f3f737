// The main window over the sample servers: the list with one saved comparison, opened and
// compared, at the default size, at the smallest and with the assistant docked; and the main
// window of a first start, with nothing saved.
#include "Shots.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "sql-access/SqlService.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"
#include "support/sample/SampleServer.h"
#include "support/secrets/FakeSecretStore.h"
#include "support/shell/FakeSignIn.h"
#include "support/shell/RecordingDialogs.h"

namespace {

using namespace Tessary;
using Rowsmith::Desktop::Services::RowsmithServices;
using Rowsmith::Desktop::Services::SavedComparison;

// Everything the window stands on, in the order it is made.
struct World {
    Tests::TemporaryFolder folder;
    Sample::SampleServer source{Sample::Source()};
    Sample::SampleServer target{Sample::Target()};
    Tests::FakeSignIn signIn;
    Desktop::Settings::SettingsStore settings{folder.File(QStringLiteral("desktop.json"))};
    Desktop::ViewModels::AccountViewModel account{signIn, settings};
    Rowsmith::Desktop::Services::ComparisonStore store{folder.File(QStringLiteral("rowsmith-desktop.json"))};
    Tests::RecordingDialogs dialogs;
    Rowsmith::Desktop::Testing::ScriptedWindows windows;
    Sql::SqlPasswords passwords{std::make_shared<FakeSecretStore>()};
    RowsmithServices services{[this](RowsmithServices::Credential c) { return std::make_shared<Sql::SqlService>(c, &passwords); },
                              account, nullptr, settings, store, dialogs, windows, passwords};
    std::unique_ptr<Rowsmith::Desktop::ViewModels::MainViewModel> main;

    Sql::SqlTarget Side(const Sample::SampleServer& server) const
    {
        return Sql::SqlTarget{server.Address(), server.Database().name, Sql::SqlSignIn::SqlLogin, true,
                              QString::fromLatin1(Sample::UserName)};
    }
};

Screenshots::Scene MainScene(bool withComparison, QSize size = {1280, 800}, bool assistant = false)
{
    auto world = std::make_shared<World>();
    if (withComparison) {
        for (const auto* server : {&world->source, &world->target})
            world->passwords.Set(server->Address(), QString::fromLatin1(Sample::UserName), QString::fromLatin1(Sample::Password),
                                 false);
        world->store.Save(SavedComparison{world->Side(world->source), world->Side(world->target)});
        SavedComparison other{world->Side(world->source), world->Side(world->source)};
        other.Target.Database = QStringLiteral("RowsmithArchive");
        other.Target.Server = QStringLiteral("archive.contoso.local");
        other.Target.SignIn = Sql::SqlSignIn::Windows;
        world->store.Save(other);
    }
    world->main = std::make_unique<Rowsmith::Desktop::ViewModels::MainViewModel>(world->services);
    auto window = std::make_unique<Rowsmith::Desktop::Views::MainWindow>(*world->main);
    window->resize(size);
    Rowsmith::Desktop::ViewModels::MainViewModel* main = world->main.get();
    main->SetShowAssistant(assistant);
    if (withComparison)
        main->SetSelected(main->Comparisons().At(1));
    return Screenshots::Scene{world, std::move(window), [main, withComparison] {
                                  return !withComparison || (main->Current() && !main->Current()->IsBusy());
                              }};
}

const bool filled = Screenshots::Register(QStringLiteral("main-window"), [] { return MainScene(true); });
const bool empty = Screenshots::Register(QStringLiteral("main-window-empty"), [] { return MainScene(false); });
// The smallest the window may be, and the assistant docked beside the pane at either size.
const bool smallest = Screenshots::Register(QStringLiteral("main-window-minimum"), [] { return MainScene(true, {1040, 480}); });
const bool docked = Screenshots::Register(QStringLiteral("main-window-assistant"), [] { return MainScene(true, {1280, 800}, true); });
const bool smallestDocked =
    Screenshots::Register(QStringLiteral("main-window-minimum-assistant"), [] { return MainScene(true, {1040, 480}, true); });

} // namespace
