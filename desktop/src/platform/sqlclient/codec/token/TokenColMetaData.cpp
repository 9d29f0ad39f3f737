#include "platform/sqlclient/codec/token/TokenColMetaData.h"

#include "platform/sqlclient/codec/types/TextTypes.h"

namespace Tessary::Platform::SqlClient::Codec {

namespace {
constexpr std::uint16_t NoMetaData = 0xFFFF;
constexpr std::uint16_t FlagNullable = 0x0001;
constexpr std::uint16_t FlagEncrypted = 0x0800;
} // namespace

std::vector<ColumnMetaData> DecodeColMetaData(TokenInput& in)
{
    const std::uint16_t count = in.U16();
    std::vector<ColumnMetaData> columns;
    if (count == NoMetaData)
        return columns;
    columns.reserve(count);
    for (std::uint16_t i = 0; i < count; ++i) {
        ColumnMetaData c;
        c.Column.UserType = in.U32();
        const std::uint16_t flags = in.U16();
        if (flags & FlagEncrypted)
            ThrowProtocol("a column is Always Encrypted, which this client did not ask for");
        c.Type = DecodeTypeInfo(in);
        if (c.Type.Framing == ValueFraming::TextPointer) {
            const std::uint8_t parts = in.U8();
            for (std::uint8_t p = 0; p < parts; ++p)
                in.UsVarChar();
        }
        c.Column.Name = in.BVarChar();
        c.Column.Nullable = (flags & FlagNullable) != 0;
        c.Column.TdsType = std::uint8_t(c.Type.Type);
        c.Column.DataTypeName = DataTypeName(c.Type, c.Column.UserType);
        c.Column.MaxLength = c.Type.IsPlp() ? -1 : std::int32_t(c.Type.MaxLength);
        c.Column.Precision = c.Type.Precision;
        c.Column.Scale = c.Type.Scale;
        if (IsCodePageText(c.Type.Type)) {
            c.Column.CodePage = c.Type.Collation.CodePage();
            c.Column.CollationLcid = c.Type.Collation.Lcid();
        }
        c.Column.UdtTypeName = c.Type.UdtTypeName;
        columns.push_back(std::move(c));
    }
    return columns;
}

} // namespace Tessary::Platform::SqlClient::Codec
