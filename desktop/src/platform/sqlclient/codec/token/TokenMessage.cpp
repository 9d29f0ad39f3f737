#include "platform/sqlclient/codec/token/TokenMessage.h"

namespace Tessary::Platform::SqlClient::Codec {

SqlError DecodeMessage(TokenInput& in)
{
    const std::uint16_t length = in.U16();
    const std::vector<std::uint8_t> body = in.Take(length);
    ByteReader r(body);
    SqlError e;
    e.Number = std::int32_t(r.U32());
    e.State = r.U8();
    e.Class = r.U8();
    e.Message = r.UsVarChar();
    e.Server = r.BVarChar();
    e.Procedure = r.BVarChar();
    e.LineNumber = std::int32_t(r.U32());
    return e;
}

} // namespace Tessary::Platform::SqlClient::Codec
