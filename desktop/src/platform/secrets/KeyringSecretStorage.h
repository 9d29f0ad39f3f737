#pragma once

#include "platform/secrets/ISecretStorage.h"
#include "platform/secrets/StorageCreationProperties.h"

#include <memory>

namespace Tessary::Platform::Secrets {

// One item in the Secret Service (gnome-keyring, KWallet and the like) through libsecret. The item is
// found by the schema name, the given attributes and a "Location" attribute naming the properties'
// location, so stores over different folders keep different items. Talks to the service directly,
// never through libsecret's file backend.
class KeyringSecretStorage : public ISecretStorage {
public:
    // Connects to the service and opens a session with it; throws SecretStorageException when it
    // cannot be reached.
    explicit KeyringSecretStorage(const StorageCreationProperties& properties);
    ~KeyringSecretStorage() override;

    KeyringSecretStorage(const KeyringSecretStorage&) = delete;
    KeyringSecretStorage& operator=(const KeyringSecretStorage&) = delete;

    QByteArray ReadData() override;
    void WriteData(const QByteArray& data) override;
    void Clear() override;

private:
    struct Keyring;
    std::unique_ptr<Keyring> m_keyring;
};

} // namespace Tessary::Platform::Secrets
