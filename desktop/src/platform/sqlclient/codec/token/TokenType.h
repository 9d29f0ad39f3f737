#pragma once

#include <cstdint>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.7 token types a TDS 7.4 server sends this client.
enum class TokenType : std::uint8_t {
    AltMetaData = 0x88, AltRow = 0xD3, ColMetaData = 0x81, ColInfo = 0xA5, Done = 0xFD, DoneProc = 0xFE,
    DoneInProc = 0xFF, EnvChange = 0xE3, Error = 0xAA, FeatureExtAck = 0xAE, FedAuthInfo = 0xEE,
    Info = 0xAB, LoginAck = 0xAD, NbcRow = 0xD2, Order = 0xA9, ReturnStatus = 0x79, ReturnValue = 0xAC,
    Row = 0xD1, SessionState = 0xE4, Sspi = 0xED, TabName = 0xA4, Offset = 0x78,
};

// The one checked conversion; an unknown token is a protocol failure.
TokenType ToTokenType(std::uint8_t byte);

} // namespace Tessary::Platform::SqlClient::Codec
