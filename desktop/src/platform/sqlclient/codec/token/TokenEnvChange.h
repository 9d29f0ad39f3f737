#pragma once

#include "platform/sqlclient/codec/TokenInput.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.7.9 ENVCHANGE types this client acts on; others are read and ignored.
enum class EnvChangeType : std::uint8_t {
    Database = 1, Language = 2, CharacterSet = 3, PacketSize = 4, SqlCollation = 7, BeginTransaction = 8,
    CommitTransaction = 9, RollbackTransaction = 10, DefectTransaction = 12, TransactionEnded = 17,
    ResetConnection = 18, Routing = 20,
};

struct EnvChange {
    std::uint8_t Type = 0;
    QString NewValue, OldValue;                 // B_VARCHAR types
    std::vector<std::uint8_t> NewBytes, OldBytes; // B_VARBYTE types (collation, transactions)
    QString RoutingServer;                      // type 20
    std::uint16_t RoutingPort = 0;

    bool Is(EnvChangeType t) const { return Type == std::uint8_t(t); }
    // The 8-byte descriptor of BeginTransaction (new value) or commit/rollback/end (old value).
    std::uint64_t Descriptor(bool fromNew) const;
};

// Reads the whole token (its 2-byte length bounds it); a body that breaks its type's layout is a
// protocol failure.
EnvChange DecodeEnvChange(TokenInput& in);

} // namespace Tessary::Platform::SqlClient::Codec
