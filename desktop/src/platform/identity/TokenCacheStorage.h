#pragma once

#include "platform/secrets/ISecretStorage.h"

#include <QString>

#include <memory>

namespace Tessary::Platform::Identity {

// The operating system's protected item that holds the token cache of the given name (the libsecret
// keyring on Linux). There is no unprotected fallback.
class TokenCacheStorage {
public:
    static std::shared_ptr<Secrets::ISecretStorage> Open(const QString& name);
};

} // namespace Tessary::Platform::Identity
