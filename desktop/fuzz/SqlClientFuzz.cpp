// Feeds arbitrary server bytes to the token decoder (with every value of every row decoded), the
// PRELOGIN decoder and the connection-string parser. Their documented failures are fine; anything
// else (a crash, a hang, a sanitizer report, another exception) is a finding.
#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlConnectionString.h"
#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/codec/Prelogin.h"
#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/token/TokenDecoder.h"
#include "platform/sqlclient/codec/types/ValueDecoder.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace Tessary::Platform::SqlClient;
using namespace Tessary::Platform::SqlClient::Codec;

namespace {

void Tokens(std::span<const std::uint8_t> bytes)
{
    SpanInput in(bytes);
    TokenState state;
    Token token;
    while (!in.AtEnd()) {
        DecodeToken(in, state, token);
        if (token.Type != TokenType::Row && token.Type != TokenType::NbcRow)
            continue;
        for (std::size_t i = 0; i < state.Columns.size(); ++i) {
            if (state.Row.Slots[i].Null)
                continue;
            try {
                DecodeValue(state.Columns[i].Type, state.Row.Bytes(i));
            } catch (const InvalidCastException&) {
                // a collation whose code page the client does not decode
            }
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    try {
        switch (data[0] % 3) {
        case 0: Tokens(rest); break;
        case 1: DecodePrelogin(rest); break;
        case 2:
            SqlConnectionString::Parse(QString::fromUtf8(reinterpret_cast<const char*>(rest.data()), qsizetype(rest.size())));
            break;
        }
    } catch (const TdsProtocolException&) {
    } catch (const Tessary::Platform::Core::ArgumentException&) {
    }
    return 0;
}
