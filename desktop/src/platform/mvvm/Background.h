#pragma once

#include "platform/core/Cancellation.h"
#include "platform/mvvm/UiThread.h"

#include <QThreadPool>
#include <coroutine>
#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace Tessary::Platform::Mvvm::Background {

namespace Detail {

template <class Work>
decltype(auto) Invoke(Work& work, const Core::CancellationToken& token)
{
    if constexpr (std::is_invocable_v<Work&, Core::CancellationToken>)
        return work(token);
    else
        return work();
}

template <class Work>
using ResultOf = std::decay_t<decltype(Invoke(std::declval<Work&>(), std::declval<const Core::CancellationToken&>()))>;

template <class T>
struct Outcome {
    std::optional<T> value;
    std::exception_ptr failure;
    T Take() { if (failure) std::rethrow_exception(failure); return std::move(*value); }
};

template <>
struct Outcome<void> {
    std::exception_ptr failure;
    void Take() { if (failure) std::rethrow_exception(failure); }
};

template <class Work>
class RunAwaiter {
public:
    using Result = ResultOf<Work>;

    RunAwaiter(Work work, Core::CancellationToken token)
        : m_work(std::move(work)), m_token(std::move(token)), m_outcome(std::make_shared<Outcome<Result>>())
    {
    }

    bool await_ready() const noexcept { return false; }

    void await_suspend(std::coroutine_handle<> handle)
    {
        QObject* context = Ui::ContinuationContext();
        QThreadPool::globalInstance()->start(
            [work = std::move(m_work), token = m_token, outcome = m_outcome, context, handle]() mutable {
                try {
                    if constexpr (std::is_void_v<Result>)
                        Invoke(work, token);
                    else
                        outcome->value.emplace(Invoke(work, token));
                } catch (...) {
                    outcome->failure = std::current_exception();
                }
                Ui::ResumeLater(context, handle);
            });
    }

    Result await_resume() { return m_outcome->Take(); }

private:
    Work m_work;
    Core::CancellationToken m_token;
    std::shared_ptr<Outcome<Result>> m_outcome;
};

} // namespace Detail

// Runs work (callable with the token, or with nothing) on the thread pool; co_await gives its
// result back on the awaiting thread, or rethrows the very exception (same type) it ended with.
// The work sees the token; stopping early is its own business.
template <class Work>
auto Run(Work work, Core::CancellationToken token = {})
{
    return Detail::RunAwaiter<std::decay_t<Work>>(std::move(work), std::move(token));
}

} // namespace Tessary::Platform::Mvvm::Background
