#pragma once

#include "platform/core/Cancellation.h"
#include "platform/mvvm/UiThread.h"

#include <QMutex>
#include <QMutexLocker>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace Tessary::Platform::Mvvm {

namespace Detail {

struct CompletionStateBase {
    QMutex lock;
    bool done = false;
    std::exception_ptr failure;
    std::coroutine_handle<> waiter;
    QObject* context = nullptr;
};

template <class T>
struct CompletionState : CompletionStateBase {
    std::optional<T> value;
};

template <>
struct CompletionState<void> : CompletionStateBase {};

} // namespace Detail

// A one-shot result: the first SetResult or SetException wins; the one waiter resumes through a
// queued call on the thread on which it awaited, never inline in the setter. Setters may run on
// any thread; copies share the same result.
template <class T = void>
class TaskCompletionSource {
public:
    TaskCompletionSource() : m_state(std::make_shared<Detail::CompletionState<T>>()) {}

    template <class U = T>
        requires(!std::is_void_v<U>)
    bool SetResult(U value)
    {
        return Complete([&](auto& state) { state.value.emplace(std::move(value)); });
    }

    template <class U = T>
        requires std::is_void_v<U>
    bool SetResult()
    {
        return Complete([](auto&) {});
    }

    bool SetException(std::exception_ptr failure)
    {
        return Complete([&](auto& state) { state.failure = std::move(failure); });
    }

    bool IsCompleted() const
    {
        QMutexLocker lock(&m_state->lock);
        return m_state->done;
    }

    // The awaitable; await it once.
    auto Task() const { return Awaiter{m_state}; }
    // The same, but a cancellation ends the wait first with OperationCanceledException; the result
    // itself stays open for whoever completes it.
    auto Task(Core::CancellationToken cancellation) const { return CancellableAwaiter(m_state, std::move(cancellation)); }

private:
    using State = Detail::CompletionState<T>;

    struct Awaiter {
        std::shared_ptr<State> state;

        bool await_ready() const
        {
            QMutexLocker lock(&state->lock);
            return state->done;
        }
        bool await_suspend(std::coroutine_handle<> handle)
        {
            QMutexLocker lock(&state->lock);
            if (state->done)
                return false;
            state->waiter = handle;
            state->context = Ui::ContinuationContext();
            return true;
        }
        T await_resume()
        {
            QMutexLocker lock(&state->lock);
            if (state->failure)
                std::rethrow_exception(state->failure);
            if constexpr (!std::is_void_v<T>)
                return std::move(*state->value);
        }
    };

    class CancellableAwaiter {
    public:
        CancellableAwaiter(std::shared_ptr<State> state, Core::CancellationToken cancellation)
            : m_state(std::move(state)), m_cancellation(std::move(cancellation))
        {
        }

        bool await_ready() const { return m_cancellation.stop_requested() || Awaiter{m_state}.await_ready(); }
        bool await_suspend(std::coroutine_handle<> handle)
        {
            if (!Awaiter{m_state}.await_suspend(handle))
                return false;
            // Whoever takes the waiter out of the state resumes it: the completion or this callback.
            m_callback = std::make_unique<Core::CancellationRegistration<Cancel>>(m_cancellation, Cancel{m_state, handle, m_cancelled});
            return true;
        }
        T await_resume()
        {
            m_callback.reset();
            if (*m_cancelled || (m_cancellation.stop_requested() && !Awaiter{m_state}.await_ready()))
                throw Core::OperationCanceledException();
            return Awaiter{m_state}.await_resume();
        }

    private:
        struct Cancel {
            std::shared_ptr<State> state;
            std::coroutine_handle<> handle;
            std::shared_ptr<bool> cancelled;
            void operator()() const
            {
                QObject* context = nullptr;
                {
                    QMutexLocker lock(&state->lock);
                    if (state->waiter != handle)
                        return;
                    state->waiter = {};
                    context = state->context;
                    *cancelled = true;
                }
                Ui::ResumeLater(context, handle);
            }
        };

        std::shared_ptr<State> m_state;
        Core::CancellationToken m_cancellation;
        std::shared_ptr<bool> m_cancelled = std::make_shared<bool>(false);
        std::unique_ptr<Core::CancellationRegistration<Cancel>> m_callback;
    };

    template <class Fill>
    bool Complete(Fill fill)
    {
        std::coroutine_handle<> waiter;
        QObject* context = nullptr;
        {
            QMutexLocker lock(&m_state->lock);
            if (m_state->done)
                return false;
            fill(*m_state);
            m_state->done = true;
            waiter = std::exchange(m_state->waiter, {});
            context = m_state->context;
        }
        if (waiter)
            Ui::ResumeLater(context, waiter);
        return true;
    }

    std::shared_ptr<State> m_state;
};

} // namespace Tessary::Platform::Mvvm
