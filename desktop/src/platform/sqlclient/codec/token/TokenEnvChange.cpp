#include "platform/sqlclient/codec/token/TokenEnvChange.h"

#include <cstring>

namespace Tessary::Platform::SqlClient::Codec {

std::uint64_t EnvChange::Descriptor(bool fromNew) const
{
    const auto& bytes = fromNew ? NewBytes : OldBytes;
    if (bytes.size() != 8)
        ThrowProtocol("a transaction ENVCHANGE does not carry an 8-byte descriptor");
    std::uint64_t v;
    std::memcpy(&v, bytes.data(), 8);
    return v;
}

EnvChange DecodeEnvChange(TokenInput& in)
{
    const std::uint16_t length = in.U16();
    const std::vector<std::uint8_t> body = in.Take(length);
    ByteReader r(body);
    EnvChange e;
    e.Type = r.U8();
    auto bytes = [&r]() {
        const auto s = r.Take(r.U8());
        return std::vector<std::uint8_t>(s.begin(), s.end());
    };
    switch (EnvChangeType(e.Type)) {
    case EnvChangeType::SqlCollation:
    case EnvChangeType::BeginTransaction:
    case EnvChangeType::CommitTransaction:
    case EnvChangeType::RollbackTransaction:
    case EnvChangeType::DefectTransaction:
    case EnvChangeType::TransactionEnded:
        e.NewBytes = bytes();
        e.OldBytes = bytes();
        break;
    case EnvChangeType::Routing: {
        const std::uint16_t valueLength = r.U16();
        ByteReader v(r.Take(valueLength));
        if (v.U8() != 0)
            ThrowProtocol("a routing ENVCHANGE names a protocol other than TCP");
        e.RoutingPort = v.U16();
        e.RoutingServer = v.UsVarChar();
        break;
    }
    case EnvChangeType::Database:
    case EnvChangeType::Language:
    case EnvChangeType::CharacterSet:
    case EnvChangeType::PacketSize:
        e.NewValue = r.BVarChar();
        e.OldValue = r.BVarChar();
        break;
    default:
        // Types we do not act on (mirroring partner, DTC, user instance, ...): the length skips them.
        break;
    }
    return e;
}

} // namespace Tessary::Platform::SqlClient::Codec
