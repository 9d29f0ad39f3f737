#include "Tessary.Rowsmith.Desktop/App.h"

#include "Tessary.Rowsmith.Desktop/Services/ComparisonStore.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/RowsmithWindows.h"
#include "assistant/AssistantService.h"
#include "foundation/Diagnostics/TessaryPaths.h"
#include "foundation/Identity/SignInService.h"
#include "foundation/Secrets/OsSecretStore.h"
#include "platform/core/AtomicFile.h"
#include "platform/mvvm/UiThread.h"
#include "platform/ui/GuardedApplication.h"
#include "platform/ui/WindowList.h"
#include "shell/Assistant/Views/AssistantPanel.h"
#include "shell/Assistant/Views/AssistantSettingsWindow.h"
#include "shell/Diagnostics/CrashHandler.h"
#include "shell/Diagnostics/DiagnosticsSwitch.h"
#include "shell/Dialogs/DialogService.h"
#include "shell/Errors/ErrorText.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/Styles/AppIcon.h"
#include "shell/Themes/ThemeSwitcher.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "sql-access/SqlPasswords.h"
#include "sql-access/SqlService.h"

#include <QDir>
#include <QMessageBox>
#include <QPointer>
#include <QThreadPool>

#include <cstdio>
#include <cstdlib>

#ifndef TESSARY_VERSION
#define TESSARY_VERSION "0.0.0"
#endif

namespace Tessary::Rowsmith::Desktop {

namespace {

const QString Title = QStringLiteral("Tessary Rowsmith");

QString InFolder(const QString& name)
{
    return QDir(Core::TessaryPaths::AppDataFolder()).filePath(name);
}

// Every file the program writes whole in its data folder, the copies of damaged ones among them.
const char* const StateFiles[] = {"desktop.json",       "desktop.json.damaged", "account.json",
                                  "rowsmith-desktop.json", "rowsmith-desktop.json.damaged", "assistant.json",
                                  "assistant-dock.txt"};

// A write cut off by a crash or a kill leaves its temporary file beside the state file; nothing
// else will ever remove it.
void RemoveLeftoverTemporaryFiles()
{
    for (const char* name : StateFiles)
        Platform::Core::AtomicFile::RemoveLeftovers(InFolder(QString::fromLatin1(name)));
}

} // namespace

App::App(Report report) : m_report(std::move(report))
{
    if (!m_report)
        m_report = [](const QString& message) { QMessageBox::critical(nullptr, Title, message); };
}

App::~App()
{
    // Work still running would call back into what goes next: stop it and let the pool drain.
    // Run never gets here with work left over; whoever else made the app waits for it.
    if (!Stop())
        QThreadPool::globalInstance()->waitForDone();
    if (m_window)
        Platform::Ui::WindowList::Instance().SetMainWindow(nullptr);
    m_window.reset();
    m_main.reset();
    m_services.reset();
    m_assistant.reset();
    m_windows.reset();
    m_dialogs.reset();
    m_comparisons.reset();
    m_account.reset();
    m_signIn.reset();
    m_settings.reset();
}

bool App::Stop()
{
    if (m_main && m_main->Current())
        m_main->Current()->Close();
    return QThreadPool::globalInstance()->waitForDone(StopWaitMs);
}

QWidget* App::Owner()
{
    return Platform::Ui::WindowList::Instance().LastOrMain();
}

bool App::Start(QApplication& application)
{
    // Before any state file is read, so a failure while reading one is already caught; its check
    // for an earlier crash is posted before the main view model's start.
    Tessary::Desktop::Diagnostics::CrashHandler::Attach(Title);
    RemoveLeftoverTemporaryFiles();
    // Before the first window, which, like every later one, takes the application's icon.
    QApplication::setWindowIcon(Tessary::Desktop::Styles::AppIcon::Make());
    try {
        m_settings = std::make_unique<Tessary::Desktop::Settings::SettingsStore>(InFolder(QStringLiteral("desktop.json")));
    } catch (const std::exception& e) {
        m_report(QStringLiteral("Tessary Rowsmith cannot start: ") + Tessary::Desktop::Errors::ErrorText::Short(e));
        return false;
    }
    Tessary::Desktop::Themes::ThemeSwitcher::Follow(&application, *m_settings);
    Tessary::Desktop::Diagnostics::DiagnosticsSwitch::Follow(*m_settings, std::nullopt);
    m_signIn = std::make_unique<Core::Identity::SignInService>(InFolder(QStringLiteral("account.json")), false);
    m_account = std::make_unique<Tessary::Desktop::ViewModels::AccountViewModel>(*m_signIn, *m_settings);
    m_comparisons = std::make_unique<Services::ComparisonStore>(InFolder(QStringLiteral("rowsmith-desktop.json")));
    try {
        m_comparisons->SetComparisons(m_comparisons->Load());
    } catch (const std::exception& e) {
        m_report(QStringLiteral("Tessary Rowsmith cannot start: ") + Tessary::Desktop::Errors::ErrorText::Short(e));
        return false;
    }
    auto factory = [](Services::RowsmithServices::Credential credential) -> std::shared_ptr<Sql::ISqlService> {
        return std::make_shared<Sql::SqlService>(std::move(credential), &Sql::SqlPasswords::Shared());
    };
    m_dialogs = std::make_unique<Tessary::Desktop::Dialogs::DialogService>([] { return Owner(); });
    m_windows = std::make_unique<Views::RowsmithWindows>([] { return Owner(); });
    Sql::SqlPasswords& passwords = Sql::SqlPasswords::Shared();
    // A secret store of its own over the same protected storage as the password keeper's; nothing
    // is opened until a key is first read.
    m_assistant = std::make_unique<Tessary::Assistant::AssistantService>(
        Tessary::Assistant::AssistantSettingsStore(InFolder(QStringLiteral("assistant.json"))),
        Tessary::Assistant::AssistantSecrets(std::make_shared<Tessary::Core::OsSecretStore>()));
    Tessary::Desktop::Views::AssistantPanel::UseSettingsDialog(&Tessary::Desktop::Views::AssistantSettingsWindow::ShowAsync);
    m_services = std::make_unique<Services::RowsmithServices>(factory, *m_account, m_assistant.get(), *m_settings,
                                                             *m_comparisons, *m_dialogs, *m_windows, passwords);
    m_main = std::make_unique<ViewModels::MainViewModel>(*m_services);
    m_window = std::make_unique<Views::MainWindow>(*m_main);
    Platform::Ui::WindowList::Instance().SetMainWindow(m_window.get());
    // Closing the main window ends the program, whatever else is open.
    QObject::connect(m_window.get(), &Views::MainWindow::Closed, &application, &QCoreApplication::quit, Qt::QueuedConnection);
    m_window->show();
    QPointer<ViewModels::MainViewModel> main(m_main.get());
    Platform::Mvvm::Ui::Post([main] {
        if (main)
            Platform::Mvvm::Ui::Fire(main->StartAsync());
    });
    return true;
}

int App::Run(int argc, char** argv)
{
    Platform::Ui::GuardedApplication application(argc, argv);
    QCoreApplication::setApplicationVersion(QStringLiteral(TESSARY_VERSION));
    application.setQuitOnLastWindowClosed(false);
    App app;
    if (!app.Start(application))
        return 1;
    const int code = application.exec();
    if (!app.Stop()) {
        // What is left is cancelled and blocked on a server that stopped answering. No sync is
        // among it (the window refuses to close while one runs) and every store wrote when it
        // changed: it ends with the process, rather than have what it uses taken down under it.
        std::fflush(nullptr);
        std::_Exit(code);
    }
    return code;
}

} // namespace Tessary::Rowsmith::Desktop
