#pragma once

#include "foundation/Secrets/ISecretStore.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"

#include <QHash>
#include <functional>
#include <mutex>

// An in-memory secret store whose writes and removals can be made to fail the ways the real one
// does: Set throws, Remove answers false and keeps the value.
class FakeSecretStore : public Tessary::Core::ISecretStore {
public:
    std::optional<QString> Get(const QString& key) override
    {
        const std::lock_guard guard(m_lock);
        ++Reads;
        if (Unreadable || !Values.contains(key))
            return std::nullopt;
        return Values.value(key);
    }

    void Set(const QString& key, const QString& value) override
    {
        const std::lock_guard guard(m_lock);
        if (SetFailure)
            SetFailure();
        if (Unwritable)
            throw Tessary::Core::SecureStoreUnavailableException();
        Values.insert(key, value);
    }

    bool Remove(const QString& key) override
    {
        const std::lock_guard guard(m_lock);
        if (Unwritable || Unreadable)
            return false;
        return Values.remove(key) > 0;
    }

    QHash<QString, QString> Values;
    bool Unwritable = false;
    bool Unreadable = false;
    int Reads = 0;
    std::function<void()> SetFailure; // throws something other than the store's own failure

private:
    std::mutex m_lock;
};
