#include "platform/secrets/KeyringSecretStorage.h"

#include "platform/core/Exceptions.h"
#include "platform/secrets/SecretStorageException.h"

#include <libsecret/secret.h>

#include <algorithm>
#include <vector>

namespace Tessary::Platform::Secrets {

namespace {

constexpr auto LocationAttribute = "Location";

// Takes ownership of a GError and turns it into our failure with the service's own explanation.
[[noreturn]] void ThrowFailure(const char* what, GError* error)
{
    QString detail = error != nullptr ? QString::fromUtf8(error->message) : QStringLiteral("no reason given");
    if (error != nullptr)
        g_error_free(error);
    if (!detail.endsWith(u'.'))
        detail += u'.';
    throw SecretStorageException(QStringLiteral("The Secret Service could not %1: %2")
                                     .arg(QString::fromLatin1(what), detail));
}

} // namespace

struct KeyringSecretStorage::Keyring {
    SecretService* Service = nullptr;
    SecretSchema Schema{};
    // Backing store of the strings the schema and the attribute table point into.
    std::vector<QByteArray> Texts;
    GHashTable* Attributes = nullptr;
    QByteArray Collection;
    QByteArray Label;

    const char* Keep(const QString& text)
    {
        Texts.push_back(text.toUtf8());
        return Texts.back().constData();
    }

    ~Keyring()
    {
        if (Attributes != nullptr)
            g_hash_table_unref(Attributes);
        if (Service != nullptr)
            g_object_unref(Service);
    }
};

KeyringSecretStorage::KeyringSecretStorage(const StorageCreationProperties& properties)
    : m_keyring(std::make_unique<Keyring>())
{
    if (properties.KeyringSchemaName.isEmpty() || properties.CacheFileName.isEmpty()
        || properties.CacheDirectory.isEmpty())
        throw Core::ArgumentException(QStringLiteral("A keyring item needs a schema name and a location."),
                                      QStringLiteral("properties"));
    QList<QPair<QString, QString>> attributes = properties.KeyringAttributes;
    attributes.append({QString::fromLatin1(LocationAttribute), properties.Location()});
    // The schema has room for 32 attributes and ends with an empty one.
    if (attributes.size() > 31)
        throw Core::ArgumentException(QStringLiteral("A keyring item takes at most 31 attributes."),
                                      QStringLiteral("properties"));

    Keyring& k = *m_keyring;
    k.Texts.reserve(static_cast<std::size_t>(1 + 2 * attributes.size()));
    k.Schema.name = k.Keep(properties.KeyringSchemaName);
    k.Schema.flags = SECRET_SCHEMA_NONE;
    k.Attributes = g_hash_table_new(g_str_hash, g_str_equal);
    for (qsizetype i = 0; i < attributes.size(); ++i) {
        const char* name = k.Keep(attributes[i].first);
        const char* value = k.Keep(attributes[i].second);
        k.Schema.attributes[i] = {name, SECRET_SCHEMA_ATTRIBUTE_STRING};
        g_hash_table_insert(k.Attributes, const_cast<char*>(name), const_cast<char*>(value));
    }
    k.Collection = properties.KeyringCollection.toUtf8();
    k.Label = properties.KeyringSecretLabel.toUtf8();

    GError* error = nullptr;
    // Opening the session proves that a service answers, not merely that a bus exists.
    k.Service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    if (k.Service == nullptr)
        ThrowFailure("be reached", error);
}

KeyringSecretStorage::~KeyringSecretStorage() = default;

QByteArray KeyringSecretStorage::ReadData()
{
    GError* error = nullptr;
    SecretValue* value = secret_service_lookup_sync(m_keyring->Service, &m_keyring->Schema,
                                                    m_keyring->Attributes, nullptr, &error);
    if (error != nullptr) {
        if (value != nullptr)
            secret_value_unref(value);
        ThrowFailure("read the saved secrets", error);
    }
    if (value == nullptr)
        return {};
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray data(bytes, static_cast<qsizetype>(length));
    secret_value_unref(value);
    return data;
}

void KeyringSecretStorage::WriteData(const QByteArray& data)
{
    SecretValue* value = secret_value_new(data.constData(), data.size(), "application/octet-stream");
    GError* error = nullptr;
    const char* collection = m_keyring->Collection.isEmpty() ? nullptr : m_keyring->Collection.constData();
    const gboolean stored = secret_service_store_sync(m_keyring->Service, &m_keyring->Schema, m_keyring->Attributes,
                                                      collection, m_keyring->Label.constData(), value, nullptr,
                                                      &error);
    secret_value_unref(value);
    if (!stored || error != nullptr)
        ThrowFailure("save the secrets", error);
}

void KeyringSecretStorage::Clear()
{
    GError* error = nullptr;
    // False without an error only means there was no item to remove.
    secret_service_clear_sync(m_keyring->Service, &m_keyring->Schema, m_keyring->Attributes, nullptr, &error);
    if (error != nullptr)
        ThrowFailure("remove the saved secrets", error);
}

} // namespace Tessary::Platform::Secrets
