#include "platform/mvvm/UnhandledFailure.h"

#include "platform/core/Exception.h"

#include <QMutex>
#include <QMutexLocker>
#include <QtGlobal>

#include <optional>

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

MessageFilter& CurrentFilter()
{
    static MessageFilter filter;
    return filter;
}

void Warn(std::exception_ptr failure) noexcept
{
    try {
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        MessageFilter filter;
        {
            QMutexLocker lock(&HandlerLock());
            filter = CurrentFilter();
        }
        std::optional<QString> message;
        try {
            if (filter)
                message = filter(Core::MessageOf(e));
        } catch (...) {
            message.reset();
        }
        if (message)
            qWarning("Unhandled failure: %s: %s", qUtf8Printable(Core::TypeNameOf(e)), qUtf8Printable(*message));
        else
            qWarning("Unhandled failure: %s (its message is not written here, as it may hold a secret)",
                     qUtf8Printable(Core::TypeNameOf(e)));
    } catch (...) {
        qWarning("Unhandled failure of an unknown kind");
    }
}

} // namespace

void SetMessageFilter(MessageFilter filter)
{
    QMutexLocker lock(&HandlerLock());
    CurrentFilter() = std::move(filter);
}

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
