#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <coroutine>
#include <functional>

namespace Tessary::Platform::Mvvm::Ui {

// Queues fn to run on the UI thread after everything queued before it (FIFO); callable from any
// thread. A failure that escapes fn takes the unhandled-failure road.
void Post(std::function<void()> fn);

// Starts nothing itself: keeps a running task alive to its end and sends a failure that escapes
// it down the unhandled-failure road (a task nobody awaits would otherwise drop it).
void Fire(QCoro::Task<> task);

// The object through which a continuation returns to the thread that is running now: its event
// dispatcher, or the application object when the thread has none.
QObject* ContinuationContext();

// Resumes a suspended coroutine through a queued call on context's thread, never inline.
void ResumeLater(QObject* context, std::coroutine_handle<> handle);

} // namespace Tessary::Platform::Mvvm::Ui
