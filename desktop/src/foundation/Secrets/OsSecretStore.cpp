#include "foundation/Secrets/OsSecretStore.h"

#include "foundation/Diagnostics/TessaryPaths.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/secrets/Storage.h"

#include <map>
#include <new>

namespace Tessary::Core {

using Platform::Secrets::ISecretStorage;
using Platform::Secrets::StorageCreationProperties;

namespace {

// One lock per storage location for the whole process, shared by every store object over it.
std::shared_ptr<std::mutex> LockFor(const QString& location)
{
    static std::mutex registryLock;
    static std::map<QString, std::weak_ptr<std::mutex>> locks;
    std::lock_guard guard(registryLock);
    std::weak_ptr<std::mutex>& slot = locks[location];
    std::shared_ptr<std::mutex> lock = slot.lock();
    if (!lock) {
        lock = std::make_shared<std::mutex>();
        slot = lock;
    }
    return lock;
}

} // namespace

OsSecretStore::OsSecretStore(std::optional<QString> folder)
    : OsSecretStore(std::move(folder), &Platform::Secrets::Storage::Create)
{
}

OsSecretStore::OsSecretStore(std::optional<QString> folder, StorageFactory factory)
    : m_properties(PropertiesFor(folder.value_or(TessaryPaths::AppDataFolder()))),
      m_factory(std::move(factory)),
      m_locationLock(LockFor(m_properties.Location()))
{
}

StorageCreationProperties OsSecretStore::PropertiesFor(const QString& folder)
{
    StorageCreationProperties properties;
    properties.CacheFileName = QStringLiteral("secrets.bin");
    properties.CacheDirectory = folder;
    properties.MacKeyChainService = QStringLiteral("Tessary");
    properties.MacKeyChainAccount = QStringLiteral("Saved secrets");
    properties.KeyringSchemaName = QStringLiteral("com.tessary.secrets");
    properties.KeyringCollection = QStringLiteral("default");
    properties.KeyringSecretLabel = QStringLiteral("Tessary saved secrets");
    properties.KeyringAttributes = {{QStringLiteral("Product"), QStringLiteral("Tessary")},
                                    {QStringLiteral("Kind"), QStringLiteral("Saved secrets")}};
    properties.LockRetryDelayMilliseconds = 100;
    properties.LockRetryCount = 600;
    return properties;
}

ISecretStorage& OsSecretStore::Storage()
{
    std::lock_guard guard(m_setUpLock);
    if (m_setUpFailure)
        std::rethrow_exception(m_setUpFailure);
    if (!m_storage) {
        try {
            m_storage = m_factory(m_properties);
        } catch (const std::bad_alloc&) {
            throw;
        } catch (...) {
            m_setUpFailure = std::current_exception();
            throw;
        }
    }
    return *m_storage;
}

SecretDictionary OsSecretStore::ReadAll(ISecretStorage& storage)
{
    const QByteArray bytes = storage.ReadData();
    if (bytes.isEmpty())
        return {};
    return SecretStoreJsonContext::Read(bytes);
}

void OsSecretStore::WriteAll(ISecretStorage& storage, const SecretDictionary& secrets)
{
    // An empty store has no item at all, never an empty object.
    if (secrets.empty())
        storage.Clear();
    else
        storage.WriteData(SecretStoreJsonContext::Write(secrets));
}

std::optional<QString> OsSecretStore::Get(const QString& key)
{
    try {
        ISecretStorage& storage = Storage();
        std::lock_guard guard(*m_locationLock);
        const SecretDictionary secrets = ReadAll(storage);
        const auto found = secrets.find(key);
        if (found == secrets.end())
            return std::nullopt;
        return found->second;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return std::nullopt;
    }
}

void OsSecretStore::Set(const QString& key, const QString& value)
{
    try {
        ISecretStorage& storage = Storage();
        std::lock_guard guard(*m_locationLock);
        SecretDictionary secrets = ReadAll(storage);
        secrets[key] = value;
        WriteAll(storage, secrets);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const SecureStoreUnavailableException&) {
        throw;
    } catch (...) {
        throw SecureStoreUnavailableException(std::current_exception());
    }
}

bool OsSecretStore::Remove(const QString& key)
{
    try {
        ISecretStorage& storage = Storage();
        std::lock_guard guard(*m_locationLock);
        SecretDictionary secrets = ReadAll(storage);
        if (secrets.erase(key) == 0)
            return false;
        WriteAll(storage, secrets);
        return true;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        return false;
    }
}

} // namespace Tessary::Core
