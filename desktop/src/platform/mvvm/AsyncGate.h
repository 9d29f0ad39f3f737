#pragma once

#include "platform/core/Cancellation.h"

#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QObject;

namespace Tessary::Platform::Mvvm {

// A one-slot semaphore that coroutines await and background threads block on, served first come
// first served. Waiting has no time limit and ends early with OperationCanceledException when the
// token is cancelled (also when it already was). Release hands the slot to the next waiter.
class AsyncGate {
    struct Waiter;

public:
    AsyncGate() = default;
    AsyncGate(const AsyncGate&) = delete;
    AsyncGate& operator=(const AsyncGate&) = delete;

    class WaitAwaiter {
    public:
        WaitAwaiter(AsyncGate& gate, Core::CancellationToken token) : m_gate(&gate), m_token(std::move(token)) {}
        bool await_ready();
        bool await_suspend(std::coroutine_handle<> handle);
        void await_resume();

    private:
        AsyncGate* m_gate;
        Core::CancellationToken m_token;
        bool m_cancelledEarly = false;
        std::shared_ptr<Waiter> m_waiter;
        std::unique_ptr<std::stop_callback<std::function<void()>>> m_onCancel;
    };

    // For coroutines: co_await gate.WaitAsync(token). Resumes through a queued call.
    WaitAwaiter WaitAsync(Core::CancellationToken token = {}) { return WaitAwaiter(*this, std::move(token)); }
    // For background threads: blocks until the slot is ours.
    void Wait(Core::CancellationToken token = {});
    void Release();
    bool IsHeld() const;

private:
    struct Waiter {
        bool granted = false;
        bool cancelled = false;
        std::condition_variable wake;
        std::coroutine_handle<> handle;
        QObject* context = nullptr;
    };

    bool TryTakeLocked();
    void Cancel(const std::shared_ptr<Waiter>& waiter);

    mutable std::mutex m_lock;
    bool m_held = false;
    std::deque<std::shared_ptr<Waiter>> m_queue;
};

// Releases a held gate when it leaves scope, on every path.
class GateRelease {
public:
    explicit GateRelease(AsyncGate& gate) : m_gate(&gate) {}
    GateRelease(const GateRelease&) = delete;
    GateRelease& operator=(const GateRelease&) = delete;
    ~GateRelease() { if (m_gate) m_gate->Release(); }

private:
    AsyncGate* m_gate;
};

} // namespace Tessary::Platform::Mvvm
