#pragma once

#include "platform/sqlclient/codec/ByteWriter.h"

#include <QString>
#include <QStringView>

#include <cstdint>

namespace Tessary::Platform::SqlClient::Codec {

inline constexpr std::uint32_t TdsVersion74 = 0x74000004;

// MS-TDS 2.2.6.4 FeatureId values we send or expect acknowledged.
enum class FeatureId : std::uint8_t { FedAuth = 0x02, Utf8Support = 0x0A, Terminator = 0xFF };

// MS-TDS 2.2.6.4 FEDAUTH: bFedAuthLibrary ADAL/MSAL (0x02) with the workflow byte that follows.
inline constexpr std::uint8_t FedAuthLibraryAdal = 0x02;
inline constexpr std::uint8_t FedAuthWorkflowInteractive = 0x03;

struct Login7Request {
    std::uint32_t PacketSize = 8000;
    std::uint32_t ClientPid = 0;
    QString HostName;
    QString UserName;
    QStringView Password;   // obfuscated on the wire; never kept here
    QString AppName;
    QString ServerName;
    QString LibraryName = QStringLiteral("Tessary.Platform.SqlClient");
    QString Database;
    bool IntegratedSecurity = false;
    Bytes Sspi;             // first GSSAPI/SPNEGO token when IntegratedSecurity
    bool FedAuth = false;   // ask for the FEDAUTHINFO workflow
    bool FedAuthEcho = false; // the server's PRELOGIN said FEDAUTHREQUIRED
};

// The whole LOGIN7 payload (MS-TDS 2.2.6.4). The returned bytes hold the obfuscated password:
// callers wipe them after sending.
Bytes EncodeLogin7(const Login7Request& request);

// MS-TDS 2.2.6.4: each byte has its nibbles swapped and is then XORed with 0xA5.
void ObfuscatePassword(std::uint8_t* bytes, std::size_t n);

// Zeroes bytes in a way the compiler keeps.
void Wipe(Bytes& bytes);

} // namespace Tessary::Platform::SqlClient::Codec
