#include "platform/sqlclient/codec/token/TokenDone.h"

namespace Tessary::Platform::SqlClient::Codec {

DoneToken DecodeDone(TokenInput& in)
{
    DoneToken d;
    d.Status = in.U16();
    d.CurCmd = in.U16();
    d.RowCount = in.U64();
    return d;
}

} // namespace Tessary::Platform::SqlClient::Codec
