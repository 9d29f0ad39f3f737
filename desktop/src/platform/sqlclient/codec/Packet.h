#pragma once

#include "platform/sqlclient/codec/ByteWriter.h"

#include <cstdint>
#include <optional>
#include <span>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.3.1.1 packet types.
enum class PacketType : std::uint8_t {
    SqlBatch = 0x01,
    Rpc = 0x03,
    TabularResult = 0x04,
    Attention = 0x06,
    FedAuthToken = 0x08,
    TransactionManager = 0x0E,
    Login7 = 0x10,
    Sspi = 0x11,
    PreLogin = 0x12,
};

// MS-TDS 2.2.3.1.2 status bits.
namespace PacketStatus {
inline constexpr std::uint8_t EndOfMessage = 0x01;
inline constexpr std::uint8_t Ignore = 0x02;
} // namespace PacketStatus

inline constexpr std::size_t PacketHeaderSize = 8;

// MS-TDS 2.2.3.1: type, status, length (big-endian, header included), SPID (big-endian),
// packet id, window.
struct PacketHeader {
    std::uint8_t Type = 0;
    std::uint8_t Status = 0;
    std::uint16_t Length = 0;
    std::uint16_t Spid = 0;
    std::uint8_t PacketId = 0;

    bool EndOfMessage() const { return (Status & PacketStatus::EndOfMessage) != 0; }
    // Fails on a length shorter than the header.
    static PacketHeader Decode(std::span<const std::uint8_t, PacketHeaderSize> bytes);
};

// Splits a message into packets of at most packetSize bytes, the last marked end-of-message.
Bytes Packetize(PacketType type, std::span<const std::uint8_t> payload, std::size_t packetSize);

} // namespace Tessary::Platform::SqlClient::Codec
