#pragma once

#include "support/tds/TdsTestServer.h"

#include <QByteArray>

#include <map>

// Decoding of the client's messages (MS-TDS 2.2.6); each throws ProtocolError on malformed bytes.
namespace Tessary::Tests::Tds::RequestDecoder {

// PRELOGIN option tokens (MS-TDS 2.2.6.5).
enum class PreLoginOption : std::uint8_t {
    Version = 0x00, Encryption = 0x01, InstOpt = 0x02, ThreadId = 0x03, Mars = 0x04, TraceId = 0x05,
    FedAuthRequired = 0x06, Nonce = 0x07, Terminator = 0xFF,
};

std::map<std::uint8_t, QByteArray> PreLogin(const QByteArray& payload);
QByteArray EncodePreLogin(const std::map<std::uint8_t, QByteArray>& options);

struct Login {
    LoginRecord record;
    QByteArray sspi;
    std::optional<std::uint8_t> fedAuthLibrary;
    bool fedAuthEcho = false;
    std::uint8_t fedAuthWorkflow = 0;
    bool utf8Support = false;
};
Login Login7(const QByteArray& payload);

// ALL_HEADERS at the start of a batch, RPC or TM request (MS-TDS 2.2.5.3); returns where data begins.
int AllHeaders(const QByteArray& payload, std::optional<std::uint64_t>& transactionDescriptor);
void Batch(const QByteArray& payload, Request& request);
void Rpc(const QByteArray& payload, Request& request);
// TM request type (MS-TDS 2.2.6.9) into the request's text: "BEGIN", "COMMIT", "ROLLBACK", …
void TransactionManager(const QByteArray& payload, Request& request, bool& beginAfter);
// The token of a Federated Authentication Token message (MS-TDS 2.2.6.3).
QString FedAuthToken(const QByteArray& payload);

} // namespace Tessary::Tests::Tds::RequestDecoder
