#pragma once

#include "platform/sqlclient/SqlColumn.h"
#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/types/TypeInfo.h"

#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

struct ColumnMetaData {
    SqlColumn Column;
    TypeInfo Type;
};

// MS-TDS 2.2.7.4 COLMETADATA: Count (2; 0xFFFF for none), then per column UserType (4),
// Flags (2), TYPE_INFO, TableName for text/ntext/image, ColName (B_VARCHAR).
std::vector<ColumnMetaData> DecodeColMetaData(TokenInput& in);

} // namespace Tessary::Platform::SqlClient::Codec
