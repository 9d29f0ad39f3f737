#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace Tessary::Tests::Tds {

// A point in a response where the server stops sending until the test releases it, standing in
// for a server that works or waits for as long as the test likes (a slow log flush, a lock held
// elsewhere) with no clock involved. Shared between the test and the response (Response::Stall).
class Stall {
public:
    // An ATTENTION ends a stall that honours it, as SQL Server ends a running batch; one that does
    // not stands for a server that has stopped answering altogether.
    explicit Stall(bool honoursAttention = true) : m_honoursAttention(honoursAttention) {}

    bool HonoursAttention() const { return m_honoursAttention; }

    // Waits until the server reached the stall (or the time-out passed).
    bool WaitReached(int timeoutMs = 5000) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return m_reached; });
    }
    bool Reached() const
    {
        std::lock_guard lock(m_mutex);
        return m_reached;
    }
    // Lets the server go on; a stall reached later passes at once.
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }

    // The server's side.
    void Reach()
    {
        std::lock_guard lock(m_mutex);
        m_reached = true;
        m_changed.notify_all();
    }
    bool WaitReleased(std::chrono::milliseconds slice) const
    {
        std::unique_lock lock(m_mutex);
        return m_changed.wait_for(lock, slice, [this] { return m_released; });
    }

private:
    const bool m_honoursAttention;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_reached = false;
    bool m_released = false;
};

} // namespace Tessary::Tests::Tds
