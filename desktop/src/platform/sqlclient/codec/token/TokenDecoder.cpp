#include "platform/sqlclient/codec/token/TokenDecoder.h"

#include "platform/sqlclient/codec/token/TokenMessage.h"

namespace Tessary::Platform::SqlClient::Codec {

TokenType ToTokenType(std::uint8_t byte)
{
    switch (TokenType(byte)) {
    case TokenType::ColMetaData: case TokenType::ColInfo: case TokenType::Done: case TokenType::DoneProc:
    case TokenType::DoneInProc: case TokenType::EnvChange: case TokenType::Error: case TokenType::FeatureExtAck:
    case TokenType::FedAuthInfo: case TokenType::Info: case TokenType::LoginAck: case TokenType::NbcRow:
    case TokenType::Order: case TokenType::ReturnStatus: case TokenType::ReturnValue: case TokenType::Row:
    case TokenType::SessionState: case TokenType::Sspi: case TokenType::TabName: case TokenType::Offset:
        return TokenType(byte);
    case TokenType::AltMetaData: case TokenType::AltRow:
        ThrowProtocol("the server sent COMPUTE rows, which this client does not read");
    }
    ThrowProtocol("the server sent an unknown token");
}

namespace {

// MS-TDS 2.2.7.18 RETURNVALUE: ordinal, name, status, user type, flags, TYPE_INFO, value.
void SkipReturnValue(TokenInput& in)
{
    in.U16();
    in.BVarChar();
    in.U8();
    in.U32();
    in.U16();
    ByteBuffer value;
    ReadValue(in, PlanValue(DecodeTypeInfo(in)), value);
}

} // namespace

void DecodeToken(TokenInput& in, TokenState& state, Token& token)
{
    token.Type = ToTokenType(in.U8());
    switch (token.Type) {
    case TokenType::ColMetaData:
        state.Columns = DecodeColMetaData(in);
        state.Plan = PlanRow(state.Columns);
        break;
    case TokenType::Row:
        DecodeRow(in, state.Plan, state.Row);
        break;
    case TokenType::NbcRow:
        DecodeNbcRow(in, state.Plan, state.Row);
        break;
    case TokenType::Done: case TokenType::DoneProc: case TokenType::DoneInProc:
        token.Done = DecodeDone(in);
        break;
    case TokenType::EnvChange:
        token.Env = DecodeEnvChange(in);
        break;
    case TokenType::Error: case TokenType::Info:
        token.Message = DecodeMessage(in);
        break;
    case TokenType::LoginAck:
        token.Ack = DecodeLoginAck(in);
        break;
    case TokenType::FeatureExtAck:
        token.Features = DecodeFeatureExtAck(in);
        break;
    case TokenType::FedAuthInfo:
        token.FedAuth = DecodeFedAuthInfo(in);
        break;
    case TokenType::Sspi:
        token.Sspi = DecodeSspi(in);
        break;
    case TokenType::ReturnStatus:
        token.ReturnStatus = std::int32_t(in.U32());
        break;
    case TokenType::ReturnValue:
        SkipReturnValue(in);
        break;
    case TokenType::SessionState:
        in.Skip(in.U32());
        break;
    case TokenType::Order: case TokenType::ColInfo: case TokenType::TabName: case TokenType::Offset:
        in.Skip(in.U16());
        break;
    case TokenType::AltMetaData: case TokenType::AltRow:
        break; // refused by ToTokenType
    }
}

} // namespace Tessary::Platform::SqlClient::Codec
