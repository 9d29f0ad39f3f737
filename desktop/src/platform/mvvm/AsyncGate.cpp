#include "platform/mvvm/AsyncGate.h"

#include "platform/mvvm/UiThread.h"

#include <algorithm>

namespace Tessary::Platform::Mvvm {

bool AsyncGate::TryTakeLocked()
{
    if (m_held || !m_queue.empty())
        return false;
    m_held = true;
    return true;
}

bool AsyncGate::IsHeld() const
{
    std::lock_guard lock(m_lock);
    return m_held;
}

void AsyncGate::Release()
{
    std::lock_guard lock(m_lock);
    if (!m_held)
        throw Core::InvalidOperationException(QStringLiteral("The gate is not held."));
    if (m_queue.empty()) {
        m_held = false;
        return;
    }
    auto next = m_queue.front();
    m_queue.pop_front();
    next->granted = true;
    if (next->handle)
        Ui::ResumeLater(next->context, next->handle);
    else
        next->wake.notify_all();
}

void AsyncGate::Cancel(const std::shared_ptr<Waiter>& waiter)
{
    std::lock_guard lock(m_lock);
    if (waiter->granted || waiter->cancelled)
        return;
    waiter->cancelled = true;
    m_queue.erase(std::remove(m_queue.begin(), m_queue.end(), waiter), m_queue.end());
    if (waiter->handle)
        Ui::ResumeLater(waiter->context, waiter->handle);
    else
        waiter->wake.notify_all();
}

void AsyncGate::Wait(Core::CancellationToken token)
{
    Core::ThrowIfCancellationRequested(token);
    auto waiter = std::make_shared<Waiter>();
    {
        std::lock_guard lock(m_lock);
        if (TryTakeLocked())
            return;
        m_queue.push_back(waiter);
    }
    bool cancelled = false;
    {
        // The callback takes the lock, so it is registered and unregistered without holding it.
        std::stop_callback onCancel(token, [this, waiter] { Cancel(waiter); });
        std::unique_lock lock(m_lock);
        waiter->wake.wait(lock, [&] { return waiter->granted || waiter->cancelled; });
        cancelled = waiter->cancelled;
    }
    if (cancelled)
        throw Core::OperationCanceledException();
}

bool AsyncGate::WaitAwaiter::await_ready()
{
    if (m_token.stop_requested()) {
        m_cancelledEarly = true;
        return true;
    }
    std::lock_guard lock(m_gate->m_lock);
    return m_gate->TryTakeLocked();
}

bool AsyncGate::WaitAwaiter::await_suspend(std::coroutine_handle<> handle)
{
    {
        std::lock_guard lock(m_gate->m_lock);
        if (m_gate->TryTakeLocked())
            return false;
        m_waiter = std::make_shared<Waiter>();
        m_waiter->handle = handle;
        m_waiter->context = Ui::ContinuationContext();
        m_gate->m_queue.push_back(m_waiter);
    }
    // Resumption is always queued, so registering after the waiter is visible is safe.
    m_onCancel = std::make_unique<std::stop_callback<std::function<void()>>>(
        m_token, [gate = m_gate, waiter = m_waiter] { gate->Cancel(waiter); });
    return true;
}

void AsyncGate::WaitAwaiter::await_resume()
{
    m_onCancel.reset();
    if (m_cancelledEarly)
        throw Core::OperationCanceledException();
    if (m_waiter) {
        std::lock_guard lock(m_gate->m_lock);
        if (m_waiter->cancelled)
            throw Core::OperationCanceledException();
    }
}

} // namespace Tessary::Platform::Mvvm
