#pragma once

#include <QByteArray>

namespace Tessary::Platform::Secrets {

// One protected item of bytes. Every failure (nothing to talk to, a locked store, access refused)
// is thrown as an exception, never swallowed; a missing item is not a failure.
class ISecretStorage {
public:
    virtual ~ISecretStorage() = default;

    // The stored bytes; empty when nothing is stored.
    virtual QByteArray ReadData() = 0;

    // Replaces the stored item with these bytes, creating it when there is none.
    virtual void WriteData(const QByteArray& data) = 0;

    // Removes the stored item; removing a missing item succeeds.
    virtual void Clear() = 0;
};

} // namespace Tessary::Platform::Secrets
