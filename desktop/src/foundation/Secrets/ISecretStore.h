#pragma once

#include <QString>

#include <optional>

namespace Tessary::Core {

// Small secrets of the user under keys the callers choose; keys are compared exactly (ordinal).
// Safe to call from any thread.
class ISecretStore {
public:
    virtual ~ISecretStore() = default;

    // The value stored under key; none when it is absent or the store cannot be read.
    virtual std::optional<QString> Get(const QString& key) = 0;

    // Stores value under key, replacing any earlier value; throws SecureStoreUnavailableException
    // when the store cannot be read or written.
    virtual void Set(const QString& key, const QString& value) = 0;

    // True when key was there and the store was written without it; false when it was absent or
    // the store cannot be read or written.
    virtual bool Remove(const QString& key) = 0;
};

} // namespace Tessary::Core
