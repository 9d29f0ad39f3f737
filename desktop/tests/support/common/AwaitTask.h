#pragma once

#include <QCoro/QCoroTask>
#include <QTest>

#include <cstdlib>
#include <exception>
#include <optional>
#include <type_traits>

namespace Tessary::Tests {

// Runs the task to its end on this thread's event loop and gives its result or rethrows its
// failure (QCoro's own waitFor would lose it and wait for ever).
template <class T>
T Await(QCoro::Task<T> task, int timeoutMs = 30000)
{
    std::conditional_t<std::is_void_v<T>, bool, std::optional<T>> result{};
    std::exception_ptr failure;
    bool done = false;
    auto run = [&]() -> QCoro::Task<> {
        try {
            if constexpr (std::is_void_v<T>)
                co_await task;
            else
                result.emplace(co_await task);
        } catch (...) {
            failure = std::current_exception();
        }
        done = true;
    };
    QCoro::Task<> running = run();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        std::abort(); // the frame still refers to this one: nothing can go on safely
    if (failure)
        std::rethrow_exception(failure);
    if constexpr (!std::is_void_v<T>)
        return std::move(*result);
}

} // namespace Tessary::Tests
