#include "platform/secrets/MemorySecretStorage.h"

#include <thread>

namespace Tessary::Platform::Secrets {

QByteArray MemorySecretStorage::ReadData()
{
    QByteArray copy;
    std::chrono::milliseconds delay{0};
    {
        std::lock_guard lock(m_mutex);
        ThrowIfFailing(Operation::Read);
        copy = m_item.value_or(QByteArray());
        delay = m_readDelay;
    }
    if (delay.count() > 0)
        std::this_thread::sleep_for(delay);
    return copy;
}

void MemorySecretStorage::WriteData(const QByteArray& data)
{
    std::lock_guard lock(m_mutex);
    ThrowIfFailing(Operation::Write);
    m_item = data;
    ++m_writes;
}

void MemorySecretStorage::Clear()
{
    std::lock_guard lock(m_mutex);
    ThrowIfFailing(Operation::Clear);
    m_item.reset();
    ++m_clears;
}

std::optional<QByteArray> MemorySecretStorage::Item() const
{
    std::lock_guard lock(m_mutex);
    return m_item;
}

void MemorySecretStorage::SetItem(std::optional<QByteArray> item)
{
    std::lock_guard lock(m_mutex);
    m_item = std::move(item);
}

void MemorySecretStorage::FailWith(Operation operation, std::exception_ptr failure)
{
    std::lock_guard lock(m_mutex);
    switch (operation) {
    case Operation::Read: m_readFailure = std::move(failure); break;
    case Operation::Write: m_writeFailure = std::move(failure); break;
    case Operation::Clear: m_clearFailure = std::move(failure); break;
    }
}

void MemorySecretStorage::SetReadDelay(std::chrono::milliseconds delay)
{
    std::lock_guard lock(m_mutex);
    m_readDelay = delay;
}

int MemorySecretStorage::WriteCount() const
{
    std::lock_guard lock(m_mutex);
    return m_writes;
}

int MemorySecretStorage::ClearCount() const
{
    std::lock_guard lock(m_mutex);
    return m_clears;
}

void MemorySecretStorage::ThrowIfFailing(Operation operation) const
{
    const std::exception_ptr& failure = operation == Operation::Read    ? m_readFailure
                                        : operation == Operation::Write ? m_writeFailure
                                                                        : m_clearFailure;
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace Tessary::Platform::Secrets
