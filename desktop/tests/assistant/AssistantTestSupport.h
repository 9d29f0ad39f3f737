#pragma once

#include "assistant/Providers/ProviderHttp.h"
#include "foundation/Secrets/ISecretStore.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/core/Exception.h"

#include <QCoro/QCoroTask>
#include <QMap>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <mutex>
#include <optional>

namespace Tessary::Tests::Assistant {

// Runs the task to its end on this thread's event loop and gives its result or rethrows.
template <class T>
T Await(QCoro::Task<T> task)
{
    return QCoro::waitFor(std::move(task));
}

// Runs the task and gives the message of the failure it ends with, with its type checked.
template <class Failure, class T>
QString FailureOf(QCoro::Task<T> task)
{
    try {
        Await(std::move(task));
    } catch (const Failure& failure) {
        return Platform::Core::MessageOf(failure);
    } catch (const std::exception& other) {
        return QStringLiteral("wrong failure: ") + Platform::Core::TypeNameOf(other) + u' ' +
               Platform::Core::MessageOf(other);
    }
    return QStringLiteral("no failure");
}

// A secret store in memory; Unreachable makes every write fail as the OS store would.
class MemorySecretStore : public Core::ISecretStore {
public:
    std::optional<QString> Get(const QString& key) override
    {
        std::lock_guard guard(m_lock);
        if (!m_values.contains(key))
            return std::nullopt;
        return m_values.value(key);
    }
    void Set(const QString& key, const QString& value) override
    {
        std::lock_guard guard(m_lock);
        if (Unreachable)
            throw Core::SecureStoreUnavailableException();
        m_values.insert(key, value);
    }
    bool Remove(const QString& key) override
    {
        std::lock_guard guard(m_lock);
        return m_values.remove(key) > 0;
    }

    bool Unreachable = false;

private:
    std::mutex m_lock;
    QMap<QString, QString> m_values;
};

// Points the shared provider client at a test CA (and a time-out) for one test.
class ProviderClientScope {
public:
    explicit ProviderClientScope(QString caFile, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        Tessary::Assistant::Providers::ProviderHttp::UseClientOptions({.Timeout = timeout, .CaFile = std::move(caFile)});
    }
    ~ProviderClientScope() { Tessary::Assistant::Providers::ProviderHttp::UseClientOptions({.Timeout = std::chrono::seconds(600)}); }
};

} // namespace Tessary::Tests::Assistant
