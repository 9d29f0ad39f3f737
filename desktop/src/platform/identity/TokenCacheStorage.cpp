#include "platform/identity/TokenCacheStorage.h"

#include "platform/secrets/Storage.h"

#include <QDir>
#include <QStandardPaths>

namespace Tessary::Platform::Identity {

std::shared_ptr<Secrets::ISecretStorage> TokenCacheStorage::Open(const QString& name)
{
    Secrets::StorageCreationProperties properties;
    properties.CacheFileName = name + QStringLiteral(".tokencache");
    properties.CacheDirectory =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)).filePath(QStringLiteral(".IdentityService"));
    properties.MacKeyChainService = QStringLiteral("Tessary.TokenCache");
    properties.MacKeyChainAccount = name;
    properties.KeyringSchemaName = QStringLiteral("com.tessary.tokencache");
    properties.KeyringCollection = QStringLiteral("default");
    properties.KeyringSecretLabel = QStringLiteral("Tessary sign-in token cache (%1)").arg(name);
    properties.KeyringAttributes = {{QStringLiteral("TokenCache"), name}};
    return Secrets::Storage::Create(properties);
}

} // namespace Tessary::Platform::Identity
