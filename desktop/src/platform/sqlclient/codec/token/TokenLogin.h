#pragma once

#include "platform/sqlclient/codec/TokenInput.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.7.14 LOGINACK: Length, Interface, TDSVersion, ProgName (B_VARCHAR), then the
// program version as major, minor, build high byte, build low byte.
struct LoginAck {
    std::uint8_t Interface = 0;
    std::uint32_t TdsVersion = 0;
    QString ProgramName;
    std::uint8_t Major = 0, Minor = 0;
    std::uint16_t Build = 0;
    // "16.00.4135"
    QString VersionText() const;
};
LoginAck DecodeLoginAck(TokenInput& in);

// MS-TDS 2.2.7.11 FEATUREEXTACK: FeatureId, DataLen (4), data; until 0xFF.
struct FeatureAck {
    std::uint8_t Id = 0;
    std::vector<std::uint8_t> Data;
};
std::vector<FeatureAck> DecodeFeatureExtAck(TokenInput& in);

// MS-TDS 2.2.7.12 FEDAUTHINFO: the STS URL (authority) and the SPN (resource) of Entra sign-in.
struct FedAuthInfo {
    QString StsUrl;
    QString Spn;
};
FedAuthInfo DecodeFedAuthInfo(TokenInput& in);

// MS-TDS 2.2.7.22 SSPI: the server's next security token.
std::vector<std::uint8_t> DecodeSspi(TokenInput& in);

} // namespace Tessary::Platform::SqlClient::Codec
