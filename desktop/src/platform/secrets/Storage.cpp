#include "platform/secrets/Storage.h"

#include "platform/secrets/KeyringSecretStorage.h"

#include <QDir>

namespace Tessary::Platform::Secrets {

QString StorageCreationProperties::Location() const
{
    return QDir::cleanPath(QDir(CacheDirectory).absoluteFilePath(CacheFileName));
}

std::shared_ptr<ISecretStorage> Storage::Create(const StorageCreationProperties& properties)
{
    return std::make_shared<KeyringSecretStorage>(properties);
}

} // namespace Tessary::Platform::Secrets
