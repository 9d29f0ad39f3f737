#include "platform/sqlclient/codec/Login7.h"

#include <array>

namespace Tessary::Platform::SqlClient::Codec {

namespace {

// MS-TDS 2.2.6.4 OptionFlags1: USE_DB_ON | INIT_DB_FATAL | SET_LANG_ON.
constexpr std::uint8_t OptionFlags1 = 0x20 | 0x40 | 0x80;
// OptionFlags2: INIT_LANG_FATAL | ODBC_ON (the server then sets the ANSI session options);
// fIntSecurity (0x80) for integrated security.
constexpr std::uint8_t OptionFlags2 = 0x01 | 0x02;
constexpr std::uint8_t IntegratedSecurityFlag = 0x80;
// OptionFlags3: fUnknownCollationHandling, the client decodes text of any collation (so the
// server never converts it for an older client's sake); fExtension, the feature block follows.
constexpr std::uint8_t UnknownCollationHandlingFlag = 0x08;
constexpr std::uint8_t ExtensionFlag = 0x10;
constexpr std::size_t FixedLength = 94;

} // namespace

void ObfuscatePassword(std::uint8_t* bytes, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t b = bytes[i];
        bytes[i] = std::uint8_t(((b << 4) | (b >> 4)) ^ 0xA5);
    }
}

void Wipe(Bytes& bytes)
{
    volatile std::uint8_t* p = bytes.data();
    for (std::size_t i = 0; i < bytes.size(); ++i)
        p[i] = 0;
}

Bytes EncodeLogin7(const Login7Request& r)
{
    Bytes out;
    out.reserve(FixedLength + 512 + r.Sspi.size());
    ByteWriter w(out);
    w.U32(0); // total length, patched below
    w.U32(TdsVersion74);
    w.U32(r.PacketSize);
    w.U32(0x07000000); // client program version
    w.U32(r.ClientPid);
    w.U32(0);          // connection id
    w.U8(OptionFlags1);
    w.U8(std::uint8_t(OptionFlags2 | (r.IntegratedSecurity ? IntegratedSecurityFlag : 0)));
    w.U8(0);           // TypeFlags: SQL_DFLT
    const bool features = true; // UTF-8 support is always asked for
    w.U8(std::uint8_t(UnknownCollationHandlingFlag | (features ? ExtensionFlag : 0)));
    w.U32(0);          // ClientTimeZone (unused by servers)
    w.U32(0x0409);     // ClientLCID

    // Offset/length table, filled as the variable part is laid out behind the fixed part.
    const std::size_t table = w.Size();
    w.Zeros(FixedLength - table);

    auto putText = [&](std::size_t slot, QStringView text) {
        w.PatchU16(slot, std::uint16_t(w.Size()));
        w.PatchU16(slot + 2, std::uint16_t(text.size()));
        w.Utf16(text);
    };
    putText(table + 0, r.HostName);
    putText(table + 4, r.IntegratedSecurity || r.FedAuth ? QStringView() : QStringView(r.UserName));
    {
        const QStringView password = r.IntegratedSecurity || r.FedAuth ? QStringView() : r.Password;
        const std::size_t at = w.Size();
        putText(table + 8, password);
        ObfuscatePassword(out.data() + at, std::size_t(password.size()) * 2);
    }
    putText(table + 12, r.AppName);
    putText(table + 16, r.ServerName);
    // Extension: offset of a DWORD that points at the feature block.
    std::size_t extensionPointer = 0;
    w.PatchU16(table + 20, std::uint16_t(w.Size()));
    w.PatchU16(table + 22, 4);
    extensionPointer = w.Size();
    w.U32(0);
    putText(table + 24, r.LibraryName);
    putText(table + 28, QStringView());           // language: the login's default
    putText(table + 32, r.Database);
    // ClientID (6 bytes at table + 36) stays zero.
    w.PatchU16(table + 42, std::uint16_t(w.Size()));
    w.PatchU16(table + 44, std::uint16_t(r.Sspi.size() < 0xFFFF ? r.Sspi.size() : 0xFFFF));
    w.Raw(r.Sspi.data(), r.Sspi.size());
    putText(table + 46, QStringView());           // AtchDBFile
    putText(table + 50, QStringView());           // ChangePassword
    w.PatchU32(table + 54, r.Sspi.size() >= 0xFFFF ? std::uint32_t(r.Sspi.size()) : 0);

    w.PatchU32(extensionPointer, std::uint32_t(w.Size()));
    if (r.FedAuth) {
        w.U8(std::uint8_t(FeatureId::FedAuth));
        w.U32(2);
        w.U8(std::uint8_t(FedAuthLibraryAdal << 1 | (r.FedAuthEcho ? 1 : 0)));
        w.U8(FedAuthWorkflowInteractive);
    }
    w.U8(std::uint8_t(FeatureId::Utf8Support));
    w.U32(0);
    w.U8(std::uint8_t(FeatureId::Terminator));

    w.PatchU32(0, std::uint32_t(w.Size()));
    return out;
}

} // namespace Tessary::Platform::SqlClient::Codec
