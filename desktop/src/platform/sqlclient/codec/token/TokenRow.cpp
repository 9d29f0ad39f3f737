#include "platform/sqlclient/codec/token/TokenRow.h"

namespace Tessary::Platform::SqlClient::Codec {

namespace {

// Values longer than this in one row are refused rather than buffered (2 GB is the type limit).
constexpr std::size_t MaxRowBytes = std::size_t(1) << 31;

void ReadColumn(TokenInput& in, const ColumnMetaData& column, RowBuffer& row, std::size_t i)
{
    RowBuffer::Slot& slot = row.Slots[i];
    const std::size_t at = row.Data.size();
    slot.Null = !ReadValue(in, column.Type, row.Data);
    if (row.Data.size() > MaxRowBytes)
        ThrowProtocol("a row is larger than 2 GB");
    slot.Offset = std::uint32_t(at);
    slot.Length = std::uint32_t(row.Data.size() - at);
}

void Begin(const std::vector<ColumnMetaData>& columns, RowBuffer& row)
{
    if (columns.empty())
        ThrowProtocol("a row arrived without column metadata");
    row.Data.clear();
    row.Slots.resize(columns.size());
}

} // namespace

void DecodeRow(TokenInput& in, const std::vector<ColumnMetaData>& columns, RowBuffer& row)
{
    Begin(columns, row);
    for (std::size_t i = 0; i < columns.size(); ++i)
        ReadColumn(in, columns[i], row, i);
}

void DecodeNbcRow(TokenInput& in, const std::vector<ColumnMetaData>& columns, RowBuffer& row)
{
    Begin(columns, row);
    std::uint8_t bitmap[(65535 + 7) / 8];
    const std::size_t bitmapBytes = (columns.size() + 7) / 8;
    in.Read(bitmap, bitmapBytes);
    for (std::size_t i = 0; i < columns.size(); ++i) {
        if (bitmap[i / 8] & (1u << (i % 8))) {
            row.Slots[i] = RowBuffer::Slot{std::uint32_t(row.Data.size()), 0, true};
            continue;
        }
        ReadColumn(in, columns[i], row, i);
    }
}

} // namespace Tessary::Platform::SqlClient::Codec
