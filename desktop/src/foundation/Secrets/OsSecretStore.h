#pragma once

#include "foundation/Secrets/ISecretStore.h"
#include "foundation/Secrets/SecretStoreJsonContext.h"
#include "platform/secrets/ISecretStorage.h"
#include "platform/secrets/StorageCreationProperties.h"

#include <exception>
#include <functional>
#include <memory>
#include <mutex>

namespace Tessary::Core {

// The secret store over the operating system's protected storage: all secrets of one storage
// location are one stored item holding a JSON object. Every store object over the same location
// goes through one process-wide lock, so read-modify-write cycles never interleave in this process.
class OsSecretStore : public ISecretStore {
public:
    using StorageFactory = std::function<std::shared_ptr<Platform::Secrets::ISecretStorage>(
        const Platform::Secrets::StorageCreationProperties&)>;

    // Over folder, or the application-data folder when none is given. Touches no storage: it is
    // made on first use by factory (the platform's protected storage unless a test gives another).
    explicit OsSecretStore(std::optional<QString> folder = std::nullopt);
    OsSecretStore(std::optional<QString> folder, StorageFactory factory);

    std::optional<QString> Get(const QString& key) override;
    void Set(const QString& key, const QString& value) override;
    bool Remove(const QString& key) override;

    // What is handed to the platform storage for a folder.
    static Platform::Secrets::StorageCreationProperties PropertiesFor(const QString& folder);

private:
    // The storage, made by the first caller; a failed set-up is rethrown on every later use.
    Platform::Secrets::ISecretStorage& Storage();
    static SecretDictionary ReadAll(Platform::Secrets::ISecretStorage& storage);
    static void WriteAll(Platform::Secrets::ISecretStorage& storage, const SecretDictionary& secrets);

    Platform::Secrets::StorageCreationProperties m_properties;
    StorageFactory m_factory;
    std::shared_ptr<std::mutex> m_locationLock;

    std::mutex m_setUpLock;
    std::shared_ptr<Platform::Secrets::ISecretStorage> m_storage;
    std::exception_ptr m_setUpFailure;
};

} // namespace Tessary::Core
