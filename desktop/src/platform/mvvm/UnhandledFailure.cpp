#include "platform/mvvm/UnhandledFailure.h"

#include "platform/core/Exception.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

namespace Tessary::Platform::Mvvm::UnhandledFailure {
namespace {

QMutex& HandlerLock()
{
    static QMutex lock;
    return lock;
}

Handler& CurrentHandler()
{
    static Handler handler;
    return handler;
}

void Warn(std::exception_ptr failure) noexcept
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        qWarning("Unhandled failure: %s: %s", qUtf8Printable(Core::TypeNameOf(e)),
                 qUtf8Printable(Core::MessageOf(e)));
    } catch (...) {
        qWarning("Unhandled failure of an unknown kind");
    }
}

} // namespace

void SetHandler(Handler handler)
{
    QMutexLocker lock(&HandlerLock());
    CurrentHandler() = std::move(handler);
}

void Report(std::exception_ptr failure) noexcept
{
    if (!failure)
        return;
    Handler handler;
    {
        QMutexLocker lock(&HandlerLock());
        handler = CurrentHandler();
    }
    if (!handler) {
        Warn(failure);
        return;
    }
    try {
        handler(failure);
    } catch (...) {
        Warn(failure);
        Warn(std::current_exception());
    }
}

void Guard(const std::function<void()>& fn) noexcept
{
    try {
        fn();
    } catch (...) {
        Report(std::current_exception());
    }
}

} // namespace Tessary::Platform::Mvvm::UnhandledFailure
