// Draws the settings, about, confirm and crash windows in one theme and saves each as a PNG, for
// looking at their layout by eye. Run it under a display (take.sh uses Xvfb):
//   tessary_shell_screenshots <output folder> light|dark

#include "platform/ui/GuardedApplication.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/SettingsViewModel.h"
#include "shell/Views/AboutWindow.h"
#include "shell/Views/ConfirmWindow.h"
#include "shell/Views/CrashWindow.h"
#include "shell/Views/SettingsWindow.h"
#include "support/shell/Screenshot.h"

#include <QDir>
#include <QTemporaryDir>

using namespace Tessary::Desktop;

namespace {

bool Save(QWidget& window, const QString& folder, const QString& name)
{
    const bool saved = Testing::SaveScreenshot(window, folder, name);
    window.close();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    Tessary::Platform::Ui::GuardedApplication app(argc, argv);
    const auto run = Testing::StartScreenshots(app, argc, argv);
    if (!run)
        return 2;
    const QString& folder = run->Folder;
    const QString& suffix = run->Suffix;

    QTemporaryDir data;
    Settings::SettingsStore store(QDir(data.path()).filePath(QStringLiteral("desktop.json")));
    bool ok = true;
    {
        ViewModels::SettingsViewModel model(store);
        model.SetTenantId(QStringLiteral("contoso.onmicrosoft.com"));
        model.SetError(QStringLiteral("Rules file not found: C:\\rules\\tessary.json"));
        Views::SettingsWindow window(&model);
        ok &= Save(window, folder, QStringLiteral("settings") + suffix);
    }
    {
        Views::AboutWindow window(QStringLiteral("Tessary Rowsmith"),
                                  QStringLiteral("Compares the data of two SQL Server databases row by row and makes the "
                                                 "target match the source."));
        ok &= Save(window, folder, QStringLiteral("about") + suffix);
    }
    {
        Views::ConfirmWindow window;
        window.SetQuestion(QStringLiteral("Remove the comparison \"Orders nightly\"?"));
        window.SetDetail(QStringLiteral("Its tables, keys and filters are forgotten. The databases are not touched."));
        ok &= Save(window, folder, QStringLiteral("confirm") + suffix);
    }
    {
        const QString report = QStringLiteral(
            "Tessary Rowsmith 1.4.2\r\nWhen: 2026-12-21 18:20:00 +00:00\r\nSystem: Debian GNU/Linux 12 (x86_64), Qt 6.4.2\r\n"
            "Where: the screen's thread; the app kept going\r\nDiagnostics log: off\r\nSupport: support@tessary.com\r\n\r\n"
            "Tessary.Platform.Core.InvalidOperationException: The comparison could not be shown.\r\n");
        Views::CrashWindow window(QStringLiteral("Tessary Rowsmith"), report, false);
        ok &= Save(window, folder, QStringLiteral("crash") + suffix);
    }
    return ok ? 0 : 1;
}
