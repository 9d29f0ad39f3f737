#pragma once

#include <QCoro/QCoroTask>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

class QWidget;

namespace Tessary::Platform::Core {
class Clock;
}

namespace Tessary::Desktop::Diagnostics {

// Keeps a record of every failure nobody expected. On the UI thread, with a window open, a
// failure is saved and shown in the crash window and the program goes on; with no window open,
// and from the process's terminate path, it is saved with a marker that the next start shows.
// Failures reported from other threads are only logged under "Task".
class CrashHandler {
public:
    // Once, on the UI thread, at start-up: keeps the title, installs the unhandled-failure road
    // of the UI layer and the terminate handler, and posts the check for an earlier crash.
    static void Attach(const QString& title);
    static const QString& Title();

    // Builds the report, writes the crash file and, when not shown now, the marker; gives the text.
    static QString Save(const QString& title, const std::exception_ptr& failure, bool shownNow,
                        const std::optional<QString>& folder = std::nullopt);
    static std::optional<QString> TakeLastCrash(const std::optional<QString>& folder = std::nullopt);
    static QString LastCrashFile(const std::optional<QString>& folder = std::nullopt);
    // The last visible window, else the main window, else none.
    static QWidget* Owner();
    // One crash window at a time; a later report while one is open is only saved.
    static QCoro::Task<> ShowAsync(QWidget* owner, QString details, bool lastTime);
    static bool IsShowing();

    static void OnScreenError(const std::exception_ptr& failure);
    static void OnUnobserved(const std::exception_ptr& failure);
    static void ShowLastCrashWhenOpen();
    static void ShowLastCrash(QWidget* window);

    // Test seams: where "now" comes from (null: the system clock), and what ends the process
    // after a UI-thread failure with no window open (default: abort).
    static void UseClock(const Platform::Core::Clock* clock);
    static void UseEnder(std::function<void()> ender);
};

} // namespace Tessary::Desktop::Diagnostics
