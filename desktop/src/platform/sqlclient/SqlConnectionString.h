#pragma once

#include <QString>

#include <cstdint>
#include <utility>
#include <vector>

namespace Tessary::Platform::SqlClient {

// A parsed connection string. Keywords ignore case and have the usual synonyms; values may be
// quoted with ' or " (a doubled quote stands for one), so a value can never add or override a
// keyword. Unknown keywords, and passwords, are refused with an ArgumentException.
struct SqlConnectionString {
    QString DataSource;          // "Data Source", "Server", "Address", "Addr", "Network Address"
    QString InitialCatalog;      // "Initial Catalog", "Database"
    bool Encrypt = true;         // "Encrypt": True/Mandatory/Yes or False/Optional/No
    bool TrustServerCertificate = false;
    bool IntegratedSecurity = false; // "Integrated Security", "Trusted_Connection" (True/SSPI/Yes)
    QString ApplicationName = QStringLiteral("Tessary.Platform.SqlClient");
    int ConnectTimeoutSeconds = 15; // "Connect Timeout", "Connection Timeout", "Timeout"; 0 = none
    int PacketSize = 32767;      // "Packet Size", 512..32767; capped at 16383 under TLS

    static SqlConnectionString Parse(const QString& text);
};

// The server part of a data source: "tcp:host", "host", "host,port", "host\instance".
struct SqlDataSource {
    QString Host;
    QString Instance;          // empty when none
    std::uint16_t Port = 1433; // given or default; an instance is resolved through the SQL Browser
    bool PortGiven = false;

    static SqlDataSource Parse(const QString& dataSource);
};

// Writes key=value pairs in a form the parser reads back exactly, quoting values as needed.
class SqlConnectionStringBuilder {
public:
    SqlConnectionStringBuilder& Add(const QString& keyword, const QString& value);
    QString ToString() const;
    static QString QuoteValue(const QString& value);

private:
    std::vector<std::pair<QString, QString>> m_pairs;
};

} // namespace Tessary::Platform::SqlClient
