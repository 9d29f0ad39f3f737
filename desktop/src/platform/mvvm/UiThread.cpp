#include "platform/mvvm/UiThread.h"

#include "platform/mvvm/UnhandledFailure.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace Tessary::Platform::Mvvm::Ui {
namespace {

QCoro::Task<> Watch(QCoro::Task<> task)
{
    try {
        co_await task;
    } catch (...) {
        UnhandledFailure::Report(std::current_exception());
    }
}

} // namespace

void Post(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [fn = std::move(fn)] { UnhandledFailure::Guard(fn); },
        Qt::QueuedConnection);
}

void Fire(QCoro::Task<> task)
{
    // The watcher's own task is dropped here on purpose: QCoro frees the frame when it ends.
    Watch(std::move(task));
}

QObject* ContinuationContext()
{
    if (auto* dispatcher = QAbstractEventDispatcher::instance(QThread::currentThread()))
        return dispatcher;
    return QCoreApplication::instance();
}

void ResumeLater(QObject* context, std::coroutine_handle<> handle)
{
    QMetaObject::invokeMethod(context, [handle] { handle.resume(); }, Qt::QueuedConnection);
}

} // namespace Tessary::Platform::Mvvm::Ui
