#pragma once

#include "platform/sqlclient/codec/ByteWriter.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <span>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.6.5 ENCRYPTION option values.
enum class EncryptionOption : std::uint8_t { Off = 0x00, On = 0x01, NotSupported = 0x02, Required = 0x03 };
EncryptionOption ToEncryptionOption(std::uint8_t byte);

// MS-TDS 2.2.6.5 option tokens.
enum class PreloginOption : std::uint8_t {
    Version = 0x00, Encryption = 0x01, InstOpt = 0x02, ThreadId = 0x03, Mars = 0x04, TraceId = 0x05,
    FedAuthRequired = 0x06, Nonce = 0x07, Terminator = 0xFF
};

struct PreloginRequest {
    EncryptionOption Encryption = EncryptionOption::On;
    QString Instance;     // sent as INSTOPT (empty: none)
    std::uint32_t ThreadId = 0;
    bool FedAuthRequired = false;
};

struct PreloginResponse {
    std::uint8_t VersionMajor = 0, VersionMinor = 0;
    std::uint16_t VersionBuild = 0;
    EncryptionOption Encryption = EncryptionOption::NotSupported;
    bool InstanceOk = true;        // INSTOPT 0 means the instance name matched
    bool FedAuthRequired = false;
};

Bytes EncodePrelogin(const PreloginRequest& request);
// Offsets are big-endian and must lie inside the payload; unknown options are skipped.
PreloginResponse DecodePrelogin(std::span<const std::uint8_t> payload);

} // namespace Tessary::Platform::SqlClient::Codec
