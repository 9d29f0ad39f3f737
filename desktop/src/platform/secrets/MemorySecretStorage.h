#pragma once

#include "platform/secrets/ISecretStorage.h"

#include <chrono>
#include <exception>
#include <mutex>
#include <optional>

namespace Tessary::Platform::Secrets {

// A storage held in memory, for tests: it keeps the item, lets a test see and plant it, and fails
// any operation on request. Safe to share between threads and between stores.
class MemorySecretStorage : public ISecretStorage {
public:
    enum class Operation { Read, Write, Clear };

    QByteArray ReadData() override;
    void WriteData(const QByteArray& data) override;
    void Clear() override;

    // The stored item, none when there is no item at all (an item may hold zero bytes).
    std::optional<QByteArray> Item() const;
    void SetItem(std::optional<QByteArray> item);

    // Every later call of the operation throws this failure; none lets it work again.
    void FailWith(Operation operation, std::exception_ptr failure);

    // Each read waits this long after taking its copy, widening the window in which an unguarded
    // read-modify-write would lose another writer's change.
    void SetReadDelay(std::chrono::milliseconds delay);

    // How many writes and clears went through.
    int WriteCount() const;
    int ClearCount() const;

private:
    void ThrowIfFailing(Operation operation) const;

    mutable std::mutex m_mutex;
    std::optional<QByteArray> m_item;
    std::exception_ptr m_readFailure;
    std::exception_ptr m_writeFailure;
    std::exception_ptr m_clearFailure;
    std::chrono::milliseconds m_readDelay{0};
    int m_writes = 0;
    int m_clears = 0;
};

} // namespace Tessary::Platform::Secrets
