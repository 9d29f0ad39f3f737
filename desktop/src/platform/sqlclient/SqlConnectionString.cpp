#include "platform/sqlclient/SqlConnectionString.h"

#include "platform/core/Exceptions.h"
#include "platform/core/OrdinalText.h"

#include <array>

namespace Tessary::Platform::SqlClient {

using Core::ArgumentException;
namespace Ordinal = Core::OrdinalText;

namespace {

enum class Keyword { DataSource, InitialCatalog, Encrypt, TrustServerCertificate, IntegratedSecurity,
                     ApplicationName, ConnectTimeout, PacketSize, Secret };

struct KeywordName {
    const char16_t* Name;
    Keyword Key;
};

constexpr std::array<KeywordName, 19> Keywords{{
    {u"data source", Keyword::DataSource}, {u"server", Keyword::DataSource}, {u"address", Keyword::DataSource},
    {u"addr", Keyword::DataSource}, {u"network address", Keyword::DataSource},
    {u"initial catalog", Keyword::InitialCatalog}, {u"database", Keyword::InitialCatalog},
    {u"encrypt", Keyword::Encrypt},
    {u"trust server certificate", Keyword::TrustServerCertificate},
    {u"trustservercertificate", Keyword::TrustServerCertificate},
    {u"integrated security", Keyword::IntegratedSecurity}, {u"trusted_connection", Keyword::IntegratedSecurity},
    {u"application name", Keyword::ApplicationName}, {u"app", Keyword::ApplicationName},
    {u"connect timeout", Keyword::ConnectTimeout}, {u"connection timeout", Keyword::ConnectTimeout},
    {u"timeout", Keyword::ConnectTimeout}, {u"packet size", Keyword::PacketSize},
    {u"password", Keyword::Secret},
}};

bool IsSpace(QChar c) { return c.isSpace(); }

// Keywords compare ignoring case, with runs of blanks inside them read as one.
QString NormaliseKey(const QString& key) { return key.simplified(); }

[[noreturn]] void Malformed(qsizetype position)
{
    throw ArgumentException(QStringLiteral("The connection string is not well formed at index %1.").arg(position),
                            QStringLiteral("connectionString"));
}

bool ParseBool(const QString& key, const QString& value, bool allowSspi)
{
    if (Ordinal::EqualsIgnoreCase(value, u"true") || Ordinal::EqualsIgnoreCase(value, u"yes")
        || (allowSspi && Ordinal::EqualsIgnoreCase(value, u"sspi")))
        return true;
    if (Ordinal::EqualsIgnoreCase(value, u"false") || Ordinal::EqualsIgnoreCase(value, u"no"))
        return false;
    throw ArgumentException(QStringLiteral("Invalid value for key '%1'.").arg(key), QStringLiteral("connectionString"));
}

int ParseInt(const QString& key, const QString& value, int low, int high)
{
    bool ok = false;
    const int n = value.toInt(&ok);
    if (!ok || n < low || n > high)
        throw ArgumentException(QStringLiteral("Invalid value for key '%1'.").arg(key), QStringLiteral("connectionString"));
    return n;
}

} // namespace

SqlConnectionString SqlConnectionString::Parse(const QString& text)
{
    SqlConnectionString result;
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        while (i < n && (IsSpace(text[i]) || text[i] == u';'))
            ++i;
        if (i >= n)
            break;
        const qsizetype keyStart = i;
        QString key;
        // A doubled "=" stands for one inside a keyword.
        for (;;) {
            if (i >= n)
                Malformed(keyStart);
            if (text[i] == u'=') {
                if (i + 1 < n && text[i + 1] == u'=') {
                    key += u'=';
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            if (text[i] == u';')
                Malformed(keyStart);
            key += text[i++];
        }
        key = NormaliseKey(key);
        if (key.isEmpty())
            Malformed(keyStart);
        while (i < n && IsSpace(text[i]))
            ++i;
        QString value;
        if (i < n && (text[i] == u'\'' || text[i] == u'"')) {
            const QChar quote = text[i++];
            for (;;) {
                if (i >= n)
                    Malformed(keyStart);
                if (text[i] == quote) {
                    if (i + 1 < n && text[i + 1] == quote) {
                        value += quote;
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                value += text[i++];
            }
            while (i < n && IsSpace(text[i]))
                ++i;
            if (i < n && text[i] != u';')
                Malformed(keyStart);
        } else {
            const qsizetype start = i;
            while (i < n && text[i] != u';')
                ++i;
            value = text.mid(start, i - start).trimmed();
            if (value.contains(u'\'') || value.contains(u'"'))
                Malformed(keyStart);
        }

        const KeywordName* match = nullptr;
        for (const KeywordName& k : Keywords)
            if (Ordinal::EqualsIgnoreCase(key, QStringView(k.Name)))
                match = &k;
        if (match == nullptr) {
            if (Ordinal::EqualsIgnoreCase(key, u"pwd") || Ordinal::EqualsIgnoreCase(key, u"user id")
                || Ordinal::EqualsIgnoreCase(key, u"uid") || Ordinal::EqualsIgnoreCase(key, u"user"))
                throw ArgumentException(QStringLiteral("A SQL login is given as a SqlCredential, not in the "
                                                       "connection string."), QStringLiteral("connectionString"));
            throw ArgumentException(QStringLiteral("Keyword not supported: '%1'.").arg(key),
                                    QStringLiteral("connectionString"));
        }
        switch (match->Key) {
        case Keyword::DataSource: result.DataSource = value; break;
        case Keyword::InitialCatalog: result.InitialCatalog = value; break;
        case Keyword::Encrypt:
            if (Ordinal::EqualsIgnoreCase(value, u"mandatory"))
                result.Encrypt = true;
            else if (Ordinal::EqualsIgnoreCase(value, u"optional"))
                result.Encrypt = false;
            else if (Ordinal::EqualsIgnoreCase(value, u"strict"))
                throw ArgumentException(QStringLiteral("Encrypt=Strict (TDS 8) is not supported."),
                                        QStringLiteral("connectionString"));
            else
                result.Encrypt = ParseBool(key, value, false);
            break;
        case Keyword::TrustServerCertificate: result.TrustServerCertificate = ParseBool(key, value, false); break;
        case Keyword::IntegratedSecurity: result.IntegratedSecurity = ParseBool(key, value, true); break;
        case Keyword::ApplicationName: result.ApplicationName = value; break;
        case Keyword::ConnectTimeout: result.ConnectTimeoutSeconds = ParseInt(key, value, 0, 2147483); break;
        case Keyword::PacketSize: result.PacketSize = ParseInt(key, value, 512, 32767); break;
        case Keyword::Secret:
            throw ArgumentException(QStringLiteral("A SQL login is given as a SqlCredential, not in the "
                                                   "connection string."), QStringLiteral("connectionString"));
        }
    }
    return result;
}

SqlDataSource SqlDataSource::Parse(const QString& dataSource)
{
    QString text = dataSource.trimmed();
    if (Ordinal::StartsWithIgnoreCase(text, u"tcp:"))
        text = text.mid(4).trimmed();
    else if (text.indexOf(u':') > 0 && !text.startsWith(u'[') && text.count(u':') == 1)
        throw ArgumentException(QStringLiteral("Only TCP connections are supported: '%1'.").arg(dataSource),
                                QStringLiteral("DataSource"));
    SqlDataSource result;
    const qsizetype comma = text.lastIndexOf(u',');
    if (comma >= 0) {
        bool ok = false;
        const int port = text.mid(comma + 1).trimmed().toInt(&ok);
        if (!ok || port <= 0 || port > 65535)
            throw ArgumentException(QStringLiteral("The port in '%1' is not valid.").arg(dataSource),
                                    QStringLiteral("DataSource"));
        result.Port = std::uint16_t(port);
        result.PortGiven = true;
        text = text.left(comma).trimmed();
    }
    const qsizetype slash = text.indexOf(u'\\');
    if (slash >= 0) {
        result.Instance = text.mid(slash + 1).trimmed();
        text = text.left(slash).trimmed();
    }
    if (text == u"." || Ordinal::EqualsIgnoreCase(text, u"(local)"))
        text = QStringLiteral("localhost");
    if (text.startsWith(u'[') && text.endsWith(u']'))
        text = text.mid(1, text.size() - 2);
    if (text.isEmpty())
        throw ArgumentException(QStringLiteral("The connection string names no server."), QStringLiteral("DataSource"));
    result.Host = text;
    return result;
}

SqlConnectionStringBuilder& SqlConnectionStringBuilder::Add(const QString& keyword, const QString& value)
{
    if (keyword.isEmpty() || keyword.contains(u';') || keyword.contains(u'=') || keyword.trimmed() != keyword)
        throw ArgumentException(QStringLiteral("Keyword not supported: '%1'.").arg(keyword), QStringLiteral("keyword"));
    m_pairs.emplace_back(keyword, value);
    return *this;
}

QString SqlConnectionStringBuilder::QuoteValue(const QString& value)
{
    const bool plain = !value.contains(u';') && !value.contains(u'\'') && !value.contains(u'"')
        && value.trimmed() == value;
    if (plain)
        return value;
    QString quoted = value;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

QString SqlConnectionStringBuilder::ToString() const
{
    QString text;
    for (const auto& [key, value] : m_pairs) {
        if (!text.isEmpty())
            text += u';';
        text += key + u'=' + QuoteValue(value);
    }
    return text;
}

} // namespace Tessary::Platform::SqlClient
