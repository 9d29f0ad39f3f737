#pragma once

#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/codec/TokenInput.h"

namespace Tessary::Platform::SqlClient::Codec {

// MS-TDS 2.2.7.10 ERROR and 2.2.7.13 INFO: Length (2), Number (4), State, Class, MsgText
// (US_VARCHAR), ServerName, ProcName (B_VARCHAR), LineNumber (4).
SqlError DecodeMessage(TokenInput& in);

} // namespace Tessary::Platform::SqlClient::Codec
