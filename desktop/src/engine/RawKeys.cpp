#include "engine/RawKeys.h"

#include "engine/DataValues.h"
#include "platform/core/Exceptions.h"

namespace Tessary::Rowsmith {

namespace {

bool Fits(ValueKind kind, RawKey form) noexcept
{
    switch (form) {
    case RawKey::UInt8:
    case RawKey::Int16:
    case RawKey::Int32:
    case RawKey::Int64: return kind == ValueKind::Integer;
    case RawKey::Guid: return kind == ValueKind::Guid;
    case RawKey::Date: return kind == ValueKind::Date;
    case RawKey::Text: return kind == ValueKind::Text;
    case RawKey::None: break;
    }
    return false;
}

std::uint32_t Width(RawKey form) noexcept
{
    switch (form) {
    case RawKey::UInt8: return 1;
    case RawKey::Int16: return 2;
    case RawKey::Int32: return 4;
    case RawKey::Int64: return 8;
    case RawKey::Guid: return 16;
    case RawKey::Date: return 3;
    case RawKey::Text: // any even length
    case RawKey::None: break;
    }
    return 0;
}

} // namespace

bool RawKeys::Possible(const RowReader& reader, const std::vector<ValueKind>& keyKinds, const std::vector<int>& keyIndexes)
{
    if (keyIndexes.empty())
        return false;
    for (std::size_t j = 0; j < keyIndexes.size(); ++j)
        if (!Fits(keyKinds[j], reader.RawKeyOf(keyIndexes[j])))
            return false;
    return true;
}

std::vector<RawKeyColumn> RawKeys::Columns(const RowReader& reader, const std::vector<int>& keyIndexes)
{
    std::vector<RawKeyColumn> columns;
    for (int index : keyIndexes) {
        const RawKey form = reader.RawKeyOf(index);
        columns.push_back({index, form, Width(form)});
    }
    return columns;
}

// The server orders uniqueidentifiers by their last six bytes first, then back towards the first.
void RawKeys::FromGuid(const quint8* bytes, RawKeyPart& part) noexcept
{
    static constexpr int Sequence[16] = {10, 11, 12, 13, 14, 15, 8, 9, 6, 7, 4, 5, 0, 1, 2, 3};
    quint64 high = 0, low = 0;
    for (int i = 0; i < 8; ++i)
        high = (high << 8) | bytes[Sequence[i]];
    for (int i = 8; i < 16; ++i)
        low = (low << 8) | bytes[Sequence[i]];
    part = RawKeyPart{false, false, high, low};
}

RawKeyPart RawKeys::ThroughReader(const RowReader& reader, const RawKeyColumn& column)
{
    const ValueKind kind = column.Form == RawKey::Guid   ? ValueKind::Guid
                           : column.Form == RawKey::Date ? ValueKind::Date
                                                         : ValueKind::Integer;
    const DataValue value = DataValues::Read(reader, column.Index, kind);
    if (IsNull(value))
        return {};
    if (const auto* n = std::get_if<qint64>(&value))
        return FromInteger(*n);
    if (const auto* g = std::get_if<GuidValue>(&value)) {
        RawKeyPart part;
        FromGuid(g->Bytes.data(), part);
        return part;
    }
    // Days, as the raw form counts a date.
    if (const auto* d = std::get_if<DateTimeValue>(&value))
        return FromInteger(d->Ticks / 864'000'000'000LL);
    throw Platform::Core::InvalidOperationException(QStringLiteral("A raw key column gave a value of another kind."));
}

void RawKeys::TextThroughReader(const RowReader& reader, const RawKeyColumn& column, RawKeyPart* first, RawKeyPart& part,
                                RawKeyTexts& texts)
{
    const DataValue value = DataValues::Read(reader, column.Index, ValueKind::Text);
    if (IsNull(value)) {
        part = RawKeyPart{true, true, 0, 0};
        return;
    }
    const auto* text = std::get_if<QString>(&value);
    if (text == nullptr)
        throw Platform::Core::InvalidOperationException(QStringLiteral("A raw key column gave a value of another kind."));
    const auto units = static_cast<std::size_t>(text->size());
    char16_t* room = texts.Room(units, first, &part);
    std::copy_n(text->utf16(), units, room);
    texts.Commit(units);
    part = RawKeyPart{false, true, reinterpret_cast<quintptr>(room), units};
}

} // namespace Tessary::Rowsmith
