#include "platform/sqlclient/codec/token/TokenRow.h"

namespace Tessary::Platform::SqlClient::Codec {

namespace {

// Values longer than this in one row are refused rather than buffered (2 GB is the type limit).
constexpr std::size_t MaxRowBytes = std::size_t(1) << 31;

bool IsNullBit(const std::uint8_t* bitmap, std::size_t i) { return (bitmap[i / 8] >> (i % 8)) & 1; }

void Begin(const RowPlan& plan, RowBuffer& row)
{
    if (plan.Values.empty())
        ThrowProtocol("a row arrived without column metadata");
    row.Data.clear();
    row.Slots.resize(plan.Values.size());
    row.Wire = {};
}

// Short values are copied with a few word moves instead of a call: most are 1 to 17 bytes.
inline void CopyValue(std::uint8_t* to, const std::uint8_t* from, std::uint32_t n)
{
    if (n >= 8 && n <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + n - 8, from + n - 8, 8);
    } else if (n >= 4 && n < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + n - 4, from + n - 4, 4);
    } else if (n < 4) {
        for (std::uint32_t i = 0; i < n; ++i)
            to[i] = from[i];
    } else {
        std::memcpy(to, from, n);
    }
}

// One bounded value read from p, which holds at least its largest wire size, into out + at, with
// no bounds checks. Accepts and refuses exactly what ReadValue does, with the same words, since
// both ask the same plan.
inline void ReadInPlace(const std::uint8_t*& p, const ValuePlan& v, std::uint8_t* out, std::uint32_t& at,
                        RowBuffer::Slot& slot)
{
    std::uint32_t n = 0;
    bool null = false;
    if (v.Framing == ValueFraming::Fixed) {
        null = v.AlwaysNull;
        n = v.Length;
    } else if (v.Framing == ValueFraming::ByteLength) {
        n = *p++;
        null = n == 0;
        if (!null && !v.AcceptsByteLength(std::uint8_t(n)))
            ThrowProtocol("a value's length does not fit its column's type");
    } else {
        std::uint16_t length;
        std::memcpy(&length, p, 2);
        p += 2;
        null = length == 0xFFFF;
        n = null ? 0 : length;
        if (n > v.Length)
            ThrowProtocol("a value is longer than its column");
    }
    if (null) {
        slot = RowBuffer::Slot{at, 0, true};
        return;
    }
    CopyValue(out + at, p, n);
    p += n;
    slot = RowBuffer::Slot{at, n, false};
    at += n;
}

// The whole row lies in the current chunk (its largest possible size does): read it from there,
// each value copied once.
template <bool Nbc>
void DecodeInPlace(TokenInput& in, const RowPlan& plan, RowBuffer& row)
{
    const std::uint8_t* const begin = in.ChunkData();
    const std::uint8_t* p = begin;
    const std::uint8_t* bitmap = p;
    if constexpr (Nbc)
        p += plan.BitmapBytes;
    std::uint8_t* const out = row.Data.Room(plan.MaxValueBytes + 1);
    std::uint32_t at = 0;
    RowBuffer::Slot* slot = row.Slots.data();
    const std::size_t count = plan.Values.size();
    for (std::size_t i = 0; i < count; ++i, ++slot) {
        if (Nbc && IsNullBit(bitmap, i))
            *slot = RowBuffer::Slot{at, 0, true};
        else
            ReadInPlace(p, plan.Values[i], out, at, *slot);
    }
    row.Data.SetSize(at);
    row.Wire = std::span<const std::uint8_t>(begin, std::size_t(p - begin));
    row.Nbc = Nbc;
    in.Consume(std::size_t(p - begin));
}

// A row that does not lie in one chunk, value by value: in place where the value's largest size
// lies inside the current chunk (rows with (max) or text columns are mostly such values),
// otherwise across chunks.
void ReadColumn(TokenInput& in, const ValuePlan& plan, RowBuffer& row, std::size_t i)
{
    RowBuffer::Slot& slot = row.Slots[i];
    const std::size_t at = row.Data.size();
    if (plan.Bounded() && in.ChunkLeft() >= plan.MaxWireBytes) {
        row.Data.Room(plan.Length + 1);
        const std::uint8_t* const begin = in.ChunkData();
        const std::uint8_t* p = begin;
        std::uint32_t end = std::uint32_t(at);
        ReadInPlace(p, plan, row.Data.data(), end, slot);
        row.Data.SetSize(end);
        in.Consume(std::size_t(p - begin));
    } else {
        slot.Null = !ReadValue(in, plan, row.Data);
        slot.Offset = std::uint32_t(at);
        slot.Length = std::uint32_t(row.Data.size() - at);
    }
    if (row.Data.size() > MaxRowBytes)
        ThrowProtocol("a row is larger than 2 GB");
}

// Whether the row's largest possible size lies inside the current chunk (fetching the next one
// first when this one is used up right at the token byte).
bool FitsInChunk(TokenInput& in, const RowPlan& plan, std::size_t largest)
{
    if (!plan.Bounded)
        return false;
    if (in.ChunkLeft() == 0 && in.AtEnd())
        return false; // the general path reports the response ending inside the token
    return in.ChunkLeft() >= largest;
}

} // namespace

RowPlan PlanRow(const std::vector<ColumnMetaData>& columns)
{
    RowPlan plan;
    plan.Values.reserve(columns.size());
    plan.Bounded = true;
    for (const ColumnMetaData& c : columns) {
        const ValuePlan& v = plan.Values.emplace_back(PlanValue(c.Type));
        plan.Bounded = plan.Bounded && v.Bounded();
        plan.MaxRowWireBytes += v.MaxWireBytes;
        plan.MaxValueBytes += v.Length;
    }
    plan.BitmapBytes = (columns.size() + 7) / 8;
    return plan;
}

void DecodeRow(TokenInput& in, const RowPlan& plan, RowBuffer& row)
{
    Begin(plan, row);
    if (FitsInChunk(in, plan, plan.MaxRowWireBytes)) {
        DecodeInPlace<false>(in, plan, row);
    } else {
        for (std::size_t i = 0; i < plan.Values.size(); ++i)
            ReadColumn(in, plan.Values[i], row, i);
    }
    row.Publish();
}

void DecodeNbcRow(TokenInput& in, const RowPlan& plan, RowBuffer& row)
{
    Begin(plan, row);
    if (FitsInChunk(in, plan, plan.BitmapBytes + plan.MaxRowWireBytes)) {
        DecodeInPlace<true>(in, plan, row);
        row.Publish();
        return;
    }
    std::uint8_t bitmap[(65535 + 7) / 8];
    in.Read(bitmap, plan.BitmapBytes);
    for (std::size_t i = 0; i < plan.Values.size(); ++i) {
        if (IsNullBit(bitmap, i)) {
            row.Slots[i] = RowBuffer::Slot{std::uint32_t(row.Data.size()), 0, true};
            continue;
        }
        ReadColumn(in, plan.Values[i], row, i);
    }
    row.Publish();
}

} // namespace Tessary::Platform::SqlClient::Codec
