#pragma once

#include "platform/secrets/ISecretStorage.h"
#include "platform/secrets/StorageCreationProperties.h"

#include <memory>

namespace Tessary::Platform::Secrets {

// Makes the operating system's protected storage for one item. On Linux that is the Secret Service
// (libsecret); there is no unprotected fallback. Throws SecretStorageException when the service
// cannot be reached, so a failed set-up is known before the first read or write.
class Storage {
public:
    static std::shared_ptr<ISecretStorage> Create(const StorageCreationProperties& properties);
};

} // namespace Tessary::Platform::Secrets
