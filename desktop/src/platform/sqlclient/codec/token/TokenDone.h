#pragma once

#include "platform/sqlclient/codec/TokenInput.h"

#include <cstdint>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.7.6 DONE / DONEPROC / DONEINPROC: Status (2), CurCmd (2), DoneRowCount (8).
namespace DoneStatus {
inline constexpr std::uint16_t More = 0x0001;
inline constexpr std::uint16_t Error = 0x0002;
inline constexpr std::uint16_t InTransaction = 0x0004;
inline constexpr std::uint16_t Count = 0x0010;
inline constexpr std::uint16_t Attention = 0x0020;
inline constexpr std::uint16_t ServerError = 0x0100;
} // namespace DoneStatus

struct DoneToken {
    std::uint16_t Status = 0;
    std::uint16_t CurCmd = 0;
    std::uint64_t RowCount = 0;

    bool Has(std::uint16_t bit) const { return (Status & bit) != 0; }
};

DoneToken DecodeDone(TokenInput& in);

} // namespace Tessary::Platform::SqlClient::Codec
