#pragma once

#include "Tessary.Rowsmith.Desktop/Services/RowsmithServices.h"

#include <QString>
#include <functional>
#include <memory>

class QApplication;

namespace Tessary::Assistant {
class AssistantService;
}
namespace Tessary::Core::Identity {
class SignInService;
}
namespace Tessary::Desktop::Dialogs {
class DialogService;
}
namespace Tessary::Desktop::Settings {
class SettingsStore;
}
namespace Tessary::Desktop::ViewModels {
class AccountViewModel;
}

namespace Tessary::Rowsmith::Desktop {

namespace Services {
class ComparisonStore;
}
namespace ViewModels {
class MainViewModel;
}
namespace Views {
class MainWindow;
class RowsmithWindows;
}

// The composition root: makes every long-lived object once, in a fixed order, on the UI thread,
// and takes them down in reverse once the loop has ended.
class App {
public:
    // How a start-up that cannot go on is told; none shows a message box.
    using Report = std::function<void(const QString& message)>;
    explicit App(Report report = {});
    ~App();
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // The whole start-up; false when a state file could not be read (the message is reported,
    // no window is made and no file is touched).
    bool Start(QApplication& application);

    Tessary::Desktop::Settings::SettingsStore* Settings() const { return m_settings.get(); }
    Services::ComparisonStore* Comparisons() const { return m_comparisons.get(); }
    Services::RowsmithServices* Bag() const { return m_services.get(); }
    ViewModels::MainViewModel* Main() const { return m_main.get(); }
    Views::MainWindow* Window() const { return m_window.get(); }
    // The window that owns the next dialog: the last open window, else the main window.
    static QWidget* Owner();

    // The process entry's body: the application object, the start-up and the loop.
    static int Run(int argc, char** argv);

    // How long quitting waits for cancelled background work to end.
    static constexpr int StopWaitMs = 2000;
    // Cancels the open comparison's work and waits at most StopWaitMs for the thread pool; false
    // when work is still running then (a read blocked on a server that stopped answering, which
    // a cancel could not wake).
    bool Stop();

private:
    Report m_report;
    std::unique_ptr<Tessary::Desktop::Settings::SettingsStore> m_settings;
    std::unique_ptr<Core::Identity::SignInService> m_signIn;
    std::unique_ptr<Tessary::Desktop::ViewModels::AccountViewModel> m_account;
    std::unique_ptr<Services::ComparisonStore> m_comparisons;
    std::unique_ptr<Tessary::Desktop::Dialogs::DialogService> m_dialogs;
    std::unique_ptr<Views::RowsmithWindows> m_windows;
    std::unique_ptr<Tessary::Assistant::AssistantService> m_assistant;
    std::unique_ptr<Services::RowsmithServices> m_services;
    std::unique_ptr<ViewModels::MainViewModel> m_main;
    std::unique_ptr<Views::MainWindow> m_window;
};

} // namespace Tessary::Rowsmith::Desktop
