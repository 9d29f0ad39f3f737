#pragma once

#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/token/TokenColMetaData.h"
#include "platform/sqlclient/codec/token/TokenDone.h"
#include "platform/sqlclient/codec/token/TokenEnvChange.h"
#include "platform/sqlclient/codec/token/TokenLogin.h"
#include "platform/sqlclient/codec/token/TokenRow.h"
#include "platform/sqlclient/codec/token/TokenType.h"

#include <cstdint>
#include <vector>

namespace Tessary::Platform::SqlClient::Codec {

// What the decoder keeps between tokens: the current result set's columns, how to read its
// rows, and its row.
struct TokenState {
    std::vector<ColumnMetaData> Columns;
    RowPlan Plan;
    RowBuffer Row;

    void ClearColumns()
    {
        Columns.clear();
        Plan = RowPlan();
    }
};

// One decoded token. Only the member its Type names is filled; ROW and NBCROW fill
// TokenState::Row, COLMETADATA replaces TokenState::Columns and Plan.
struct Token {
    TokenType Type = TokenType::Done;
    DoneToken Done;
    EnvChange Env;
    SqlError Message;
    LoginAck Ack;
    std::vector<FeatureAck> Features;
    FedAuthInfo FedAuth;
    std::vector<std::uint8_t> Sspi;
    std::int32_t ReturnStatus = 0;
};

// Decodes the next token. Tokens the client has no use for (ORDER, COLINFO, TABNAME, OFFSET,
// SESSIONSTATE, RETURNVALUE) are read whole and returned with their type only.
void DecodeToken(TokenInput& in, TokenState& state, Token& token);

} // namespace Tessary::Platform::SqlClient::Codec
