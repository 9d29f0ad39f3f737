#include "shell/Diagnostics/CrashHandler.h"

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "foundation/Diagnostics/SecretScrubber.h"
#include "platform/core/Clock.h"
#include "platform/mvvm/UiThread.h"
#include "platform/mvvm/UnhandledFailure.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/WindowList.h"
#include "shell/Diagnostics/CrashReport.h"
#include "shell/Views/CrashWindow.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QPointer>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <cstdlib>

namespace Tessary::Desktop::Diagnostics {
namespace {

using Core::Diagnostics::DiagnosticLog;

struct State {
    QString title;
    bool showing = false;
    const Platform::Core::Clock* clock = nullptr;
    std::function<void()> ender;
};

State& Shared()
{
    static State state;
    return state;
}

std::atomic<bool> g_terminating = false;

[[noreturn]] void OnTerminate()
{
    // A second terminate while saving must not recurse into the report.
    if (!g_terminating.exchange(true)) {
        if (std::exception_ptr failure = std::current_exception()) {
            try {
                CrashHandler::Save(Shared().title, failure, false);
            } catch (...) {
            }
        }
    }
    std::abort();
}

// Shows the previous run's report once the window has opened.
class OpenedWatcher : public QObject {
public:
    explicit OpenedWatcher(QWidget* window) : QObject(window), m_window(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_window && event->type() == QEvent::Show) {
            m_window->removeEventFilter(this);
            QWidget* window = m_window;
            deleteLater();
            CrashHandler::ShowLastCrash(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QWidget* m_window;
};

} // namespace

void CrashHandler::Attach(const QString& title)
{
    Shared().title = title;
    // The window list must watch from now on, so that Owner() knows every window that opens.
    Platform::Ui::WindowList::Instance();
    std::set_terminate(OnTerminate);
    // The last resort, when the crash path itself fails, writes to standard error: scrubbed too.
    Platform::Mvvm::UnhandledFailure::SetMessageFilter(
        [](const QString& message) { return Core::Diagnostics::SecretScrubber::Scrub(message); });
    Platform::Mvvm::UnhandledFailure::SetHandler([](std::exception_ptr failure) {
        if (QThread::currentThread() == QCoreApplication::instance()->thread())
            OnScreenError(failure);
        else
            OnUnobserved(failure);
    });
    Platform::Mvvm::Ui::Post([] { ShowLastCrashWhenOpen(); });
}

const QString& CrashHandler::Title()
{
    return Shared().title;
}

QString CrashHandler::Save(const QString& title, const std::exception_ptr& failure, bool shownNow,
                           const std::optional<QString>& folder)
{
    const QDateTime now = Shared().clock ? Shared().clock->Now() : Platform::Core::Clock::System().Now();
    const QString report = CrashReport::Build(title, failure, now, shownNow);
    const std::optional<QString> path = DiagnosticLog::SaveCrash(report, folder);
    if (!shownNow && path) {
        QFile marker(LastCrashFile(folder));
        if (marker.open(QIODevice::WriteOnly | QIODevice::Truncate))
            marker.write(path->toUtf8());
    }
    return report;
}

QString CrashHandler::LastCrashFile(const std::optional<QString>& folder)
{
    return QDir(folder.value_or(DiagnosticLog::DefaultFolder()))
        .filePath(QStringLiteral("last-crash-") + DiagnosticLog::AppName() + QStringLiteral(".txt"));
}

std::optional<QString> CrashHandler::TakeLastCrash(const std::optional<QString>& folder)
{
    QFile marker(LastCrashFile(folder));
    if (!marker.exists() || !marker.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QString crashFile = QString::fromUtf8(marker.readAll()).trimmed();
    marker.close();
    if (!marker.remove())
        return std::nullopt;
    QFile crash(crashFile);
    if (crashFile.isEmpty() || !crash.open(QIODevice::ReadOnly))
        return std::nullopt;
    return QString::fromUtf8(crash.readAll());
}

QWidget* CrashHandler::Owner()
{
    auto& windows = Platform::Ui::WindowList::Instance();
    if (QWidget* visible = windows.LastVisible())
        return visible;
    return windows.MainWindow();
}

bool CrashHandler::IsShowing()
{
    return Shared().showing;
}

QCoro::Task<> CrashHandler::ShowAsync(QWidget* owner, QString details, bool lastTime)
{
    if (Shared().showing)
        co_return;
    Shared().showing = true;
    try {
        auto* window = new Views::CrashWindow(Shared().title, details, lastTime, owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        co_await Platform::Ui::Dialogs::ShowModalAsync(window);
    } catch (const std::exception& e) {
        DiagnosticLog::Error(QStringLiteral("Crash"), QStringLiteral("Showing the crash window"), e);
    }
    Shared().showing = false;
}

void CrashHandler::OnScreenError(const std::exception_ptr& failure)
{
    QWidget* owner = Owner();
    const QString report = Save(Shared().title, failure, owner != nullptr);
    if (!owner) {
        // Nothing to show it over: like a failure of any other thread, the program ends and
        // the next start shows the report.
        g_terminating = true;
        if (Shared().ender)
            Shared().ender();
        else
            std::abort();
        return;
    }
    Platform::Mvvm::Ui::Fire(ShowAsync(owner, report, false));
}

void CrashHandler::OnUnobserved(const std::exception_ptr& failure)
{
    DiagnosticLog::Error(QStringLiteral("Task"), QStringLiteral("A background task"), failure);
}

void CrashHandler::ShowLastCrashWhenOpen()
{
    QWidget* main = Platform::Ui::WindowList::Instance().MainWindow();
    if (!main)
        return;
    if (main->isVisible())
        ShowLastCrash(main);
    else
        new OpenedWatcher(main);
}

void CrashHandler::ShowLastCrash(QWidget* window)
{
    if (const auto text = TakeLastCrash())
        Platform::Mvvm::Ui::Fire(ShowAsync(window, *text, true));
}

void CrashHandler::UseClock(const Platform::Core::Clock* clock)
{
    Shared().clock = clock;
}

void CrashHandler::UseEnder(std::function<void()> ender)
{
    Shared().ender = std::move(ender);
    g_terminating = false;
}

} // namespace Tessary::Desktop::Diagnostics
