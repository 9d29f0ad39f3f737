#include "platform/identity/TokenCache.h"

#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/JsonWriter.h"
#include "platform/core/OrdinalText.h"
#include "platform/identity/IdentityExceptions.h"

#include <mutex>

namespace Tessary::Platform::Identity {

using namespace Core;

namespace {

std::mutex& CacheLock()
{
    static std::mutex lock;
    return lock;
}

// Scopes compare as a set, ignoring case and order.
QString ScopeKey(const QStringList& scopes)
{
    QStringList upper;
    for (const QString& scope : scopes)
        upper.append(OrdinalText::ToUpper(scope));
    upper.sort();
    upper.removeDuplicates();
    return upper.join(u' ');
}

QString Text(const JsonValue& object, const char* name)
{
    const JsonValue* member = object.Member(QString::fromLatin1(name));
    return member && member->IsString() ? member->AsString() : QString();
}

JsonValue Read(Secrets::ISecretStorage& storage)
{
    QByteArray bytes;
    try {
        bytes = storage.ReadData();
    } catch (const std::exception&) {
        throw TokenCachePersistenceException(QStringLiteral("The token cache could not be read from the protected storage."),
                                             std::current_exception());
    }
    if (bytes.isEmpty())
        return JsonValue::Object();
    try {
        JsonValue document = JsonReader::Parse(bytes);
        if (document.IsObject())
            return document;
    } catch (const JsonException&) {
        // A damaged cache only costs a new sign-in; it is replaced on the next save.
    }
    return JsonValue::Object();
}

void Write(Secrets::ISecretStorage& storage, const JsonValue& document)
{
    try {
        storage.WriteData(JsonWriter::Write(document));
    } catch (const std::exception&) {
        throw TokenCachePersistenceException(QStringLiteral("The token cache could not be written to the protected storage."),
                                             std::current_exception());
    }
}

} // namespace

TokenCache::TokenCache(std::shared_ptr<Secrets::ISecretStorage> storage) : m_storage(std::move(storage)) {}

std::optional<AccessToken> TokenCache::FindAccessToken(const QString& homeAccountId, const QString& tenant,
                                                       const QStringList& scopes, const QDateTime& now) const
{
    std::lock_guard lock(CacheLock());
    const JsonValue document = Read(*m_storage);
    const QString key = ScopeKey(scopes);
    for (const JsonValue& item : document.MemberOr(QStringLiteral("AccessTokens")).Items()) {
        if (Text(item, "HomeAccountId") != homeAccountId || !OrdinalText::EqualsIgnoreCase(Text(item, "TenantId"), tenant) ||
            Text(item, "Scopes") != key)
            continue;
        const std::optional<qint64> expires = item.MemberOr(QStringLiteral("ExpiresOn")).ToInt64();
        if (!expires || QDateTime::fromSecsSinceEpoch(*expires, Qt::UTC) <= now.addSecs(300))
            continue;
        return AccessToken{Text(item, "Secret"), QDateTime::fromSecsSinceEpoch(*expires, Qt::UTC)};
    }
    return std::nullopt;
}

std::optional<TokenCache::Account> TokenCache::FindAccount(const QString& homeAccountId) const
{
    std::lock_guard lock(CacheLock());
    const JsonValue document = Read(*m_storage);
    for (const JsonValue& item : document.MemberOr(QStringLiteral("Accounts")).Items()) {
        if (Text(item, "HomeAccountId") == homeAccountId)
            return Account{homeAccountId, Text(item, "Username"), Text(item, "RefreshToken")};
    }
    return std::nullopt;
}

void TokenCache::Save(const Account& account, const QString& tenant, const QStringList& scopes,
                      const AccessToken& token, const QDateTime& now)
{
    std::lock_guard lock(CacheLock());
    const JsonValue old = Read(*m_storage);

    JsonValue accounts = JsonValue::Array();
    QString refreshToken = account.RefreshToken;
    for (const JsonValue& item : old.MemberOr(QStringLiteral("Accounts")).Items()) {
        if (Text(item, "HomeAccountId") != account.HomeAccountId)
            accounts.Append(item);
        else if (refreshToken.isEmpty())
            refreshToken = Text(item, "RefreshToken");
    }
    JsonValue mine = JsonValue::Object();
    mine.Set(QStringLiteral("HomeAccountId"), JsonValue::String(account.HomeAccountId));
    mine.Set(QStringLiteral("Username"), JsonValue::String(account.Username));
    mine.Set(QStringLiteral("RefreshToken"), JsonValue::String(refreshToken));
    accounts.Append(mine);

    const QString key = ScopeKey(scopes);
    JsonValue tokens = JsonValue::Array();
    for (const JsonValue& item : old.MemberOr(QStringLiteral("AccessTokens")).Items()) {
        const std::optional<qint64> expires = item.MemberOr(QStringLiteral("ExpiresOn")).ToInt64();
        const bool same = Text(item, "HomeAccountId") == account.HomeAccountId &&
                          OrdinalText::EqualsIgnoreCase(Text(item, "TenantId"), tenant) && Text(item, "Scopes") == key;
        if (!same && expires && QDateTime::fromSecsSinceEpoch(*expires, Qt::UTC) > now)
            tokens.Append(item);
    }
    JsonValue entry = JsonValue::Object();
    entry.Set(QStringLiteral("HomeAccountId"), JsonValue::String(account.HomeAccountId));
    entry.Set(QStringLiteral("TenantId"), JsonValue::String(tenant));
    entry.Set(QStringLiteral("Scopes"), JsonValue::String(key));
    entry.Set(QStringLiteral("Secret"), JsonValue::String(token.Token));
    entry.Set(QStringLiteral("ExpiresOn"), JsonValue::Number(token.ExpiresOn.toSecsSinceEpoch()));
    tokens.Append(entry);

    JsonValue document = JsonValue::Object();
    document.Set(QStringLiteral("Version"), JsonValue::Number(qint64{1}));
    document.Set(QStringLiteral("Accounts"), accounts);
    document.Set(QStringLiteral("AccessTokens"), tokens);
    Write(*m_storage, document);
}

} // namespace Tessary::Platform::Identity
