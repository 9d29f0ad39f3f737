#pragma once

#include "platform/sqlclient/SqlParameter.h"
#include "platform/sqlclient/codec/ByteWriter.h"
#include "platform/sqlclient/codec/types/Collation.h"

#include <QString>

#include <cstdint>

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.5.3: ALL_HEADERS with the transaction descriptor header (type 2) and one outstanding
// request; 0 is the descriptor outside any transaction.
void WriteAllHeaders(ByteWriter& w, std::uint64_t transactionDescriptor);

// MS-TDS 2.2.6.7 SQL batch: ALL_HEADERS then the text in UTF-16LE.
Bytes EncodeSqlBatch(QStringView text, std::uint64_t transactionDescriptor);

// MS-TDS 2.2.6.6 RPC: sp_executesql (ProcID 10) with the statement, the declarations and the
// parameters. Fails with ArgumentException on a parameter name or value it can not send.
Bytes EncodeExecuteSql(QStringView statement, const SqlParameterCollection& parameters,
                       std::uint64_t transactionDescriptor, const Collation& collation);

// The declaration list sp_executesql receives: "@a nvarchar(4000), @b int".
QString DeclareParameters(const SqlParameterCollection& parameters);

// MS-TDS 2.2.6.9 transaction manager requests.
enum class TransactionRequest : std::uint16_t { Begin = 5, Commit = 7, Rollback = 8 };
inline constexpr std::uint8_t IsolationReadCommitted = 0x02;
Bytes EncodeTransactionRequest(TransactionRequest request, std::uint64_t transactionDescriptor);

// MS-TDS 2.2.6.3 federated authentication token: DataLen, token length, token (UTF-16LE).
Bytes EncodeFedAuthToken(QStringView token);

} // namespace Tessary::Platform::SqlClient::Codec
