#include "platform/sqlclient/codec/Packet.h"

#include "platform/sqlclient/codec/ByteReader.h"

#include <algorithm>

namespace Tessary::Platform::SqlClient::Codec {

PacketHeader PacketHeader::Decode(std::span<const std::uint8_t, PacketHeaderSize> bytes)
{
    PacketHeader h;
    h.Type = bytes[0];
    h.Status = bytes[1];
    h.Length = std::uint16_t(bytes[2] << 8 | bytes[3]);
    h.Spid = std::uint16_t(bytes[4] << 8 | bytes[5]);
    h.PacketId = bytes[6];
    if (h.Length < PacketHeaderSize)
        ThrowProtocol("a packet header gives a length shorter than itself");
    return h;
}

Bytes Packetize(PacketType type, std::span<const std::uint8_t> payload, std::size_t packetSize)
{
    const std::size_t room = packetSize - PacketHeaderSize;
    Bytes out;
    out.reserve(payload.size() + (payload.size() / room + 1) * PacketHeaderSize);
    ByteWriter w(out);
    std::size_t offset = 0;
    std::uint8_t id = 1;
    do {
        const std::size_t n = std::min(room, payload.size() - offset);
        const bool last = offset + n == payload.size();
        w.U8(std::uint8_t(type));
        w.U8(last ? PacketStatus::EndOfMessage : 0);
        w.U16BE(std::uint16_t(n + PacketHeaderSize));
        w.U16BE(0);
        w.U8(id++);
        w.U8(0);
        w.Raw(payload.data() + offset, n);
        offset += n;
    } while (offset < payload.size());
    return out;
}

} // namespace Tessary::Platform::SqlClient::Codec
