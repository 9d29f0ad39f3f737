#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace Tessary::Platform::Secrets {

// Where and how one protected item is kept. The caller fixes every value; the storage only reads them.
// The item's location is CacheDirectory joined with CacheFileName: two storages over one location
// share one item, storages over different locations never do.
struct StorageCreationProperties {
    QString CacheFileName;
    QString CacheDirectory;

    // macOS keychain entry (kept for the platforms that use it; Linux reads only the keyring values).
    QString MacKeyChainService;
    QString MacKeyChainAccount;

    // Linux Secret Service item: schema name, collection alias, label and identifying attributes.
    QString KeyringSchemaName;
    QString KeyringCollection;
    QString KeyringSecretLabel;
    QList<QPair<QString, QString>> KeyringAttributes;

    // Cross-process locking of the item, for platforms whose storage is a shared file.
    int LockRetryDelayMilliseconds = 100;
    int LockRetryCount = 600;

    // The absolute, cleaned path of the item's location.
    QString Location() const;
};

} // namespace Tessary::Platform::Secrets
