#pragma once

#include "engine/RowReader.h"
#include "engine/ValueKind.h"

#include <algorithm>
#include <cstring>
#include <span>
#include <vector>

namespace Tessary::Rowsmith {

// One key column read straight from a row's bytes: two words whose unsigned order is the key
// order of the value, and which are equal exactly when the values are. NULL sorts first. A text
// part holds instead where its code units lie (High) and how many there are (Low).
struct RawKeyPart {
    bool Null = true;
    bool Text = false;
    quint64 High = 0;
    quint64 Low = 0;
};

// Where a raw key column lies and how its bytes read.
struct RawKeyColumn {
    int Index = 0;
    RawKey Form = RawKey::None;
    std::uint32_t Width = 0;
};

// Keys of integer and uniqueidentifier columns taken from the row's bytes, so that the merge
// neither builds values nor calls into the reader per key column. Inline: they run per row.
class RawKeys {
public:
    RawKeys() = delete;

    // Whether every key column of this reader can be read raw as its kind asks.
    static bool Possible(const RowReader& reader, const std::vector<ValueKind>& keyKinds, const std::vector<int>& keyIndexes);
    static std::vector<RawKeyColumn> Columns(const RowReader& reader, const std::vector<int>& keyIndexes);

    // The current row's key; a slot that is missing or not of its form's length is read through
    // the reader, which then fails as it would for a value. Text parts are copied into `texts`
    // (emptied first), which must then live as long as the key. Inline: it runs for every row.
    [[gnu::always_inline]] static void Read(const RowReader& reader, const Platform::SqlClient::SqlRowBytes& bytes,
                                            const std::vector<RawKeyColumn>& columns, RawKeyPart* key,
                                            std::vector<char16_t>& texts)
    {
        texts.clear();
        bool text = false;
        RawKeyPart* const first = key;
        for (const RawKeyColumn& column : columns) {
            if (column.Form == RawKey::Text) {
                text = true;
                if (!TextFromSlot(bytes, column, *key, texts)) [[unlikely]]
                    *key = TextThroughReader(reader, column, texts);
            } else if (!FromSlot(bytes, column, *key)) [[unlikely]] {
                *key = ThroughReader(reader, column);
            }
            ++key;
        }
        // Offsets become addresses once the store has stopped growing.
        if (text)
            for (RawKeyPart* part = first; part != key; ++part)
                if (part->Text && !part->Null)
                    part->High = reinterpret_cast<quintptr>(texts.data() + part->High);
    }

    // The usual key, one int column at index: Read with its form and width as constants.
    [[gnu::always_inline]] static bool ReadInt32(const Platform::SqlClient::SqlRowBytes& bytes, int index, RawKeyPart& key) noexcept
    {
        return FromSlot(bytes, RawKeyColumn{index, RawKey::Int32, 4}, key);
    }

    [[gnu::always_inline]] static int Order(std::span<const RawKeyPart> a, std::span<const RawKeyPart> b) noexcept
    {
        // One integer column not NULL on either side: the usual key, settled by one word.
        if (a.size() == 1 && !(a[0].Null | b[0].Null | a[0].Text) && a[0].Low == b[0].Low)
            return a[0].High < b[0].High ? -1 : (a[0].High != b[0].High);
        for (std::size_t j = 0; j < a.size(); ++j) {
            const RawKeyPart& x = a[j];
            const RawKeyPart& y = b[j];
            if (x.Null | y.Null) [[unlikely]] {
                if (x.Null != y.Null)
                    return x.Null ? -1 : 1;
                continue;
            }
            if (x.Text) {
                if (const int order = OrderText(x, y); order != 0)
                    return order;
                continue;
            }
            if (x.High != y.High)
                return x.High < y.High ? -1 : 1;
            if (x.Low != y.Low)
                return x.Low < y.Low ? -1 : 1;
        }
        return 0;
    }

private:
    static constexpr quint64 SignBit = quint64(1) << 63;

    // Flipping the sign bit makes the unsigned order of the word the signed order of the number.
    static RawKeyPart FromInteger(qint64 value) noexcept { return {false, false, static_cast<quint64>(value) ^ SignBit, 0}; }
    static RawKeyPart FromGuid(const quint8* bytes) noexcept;

    template <class T>
    static qint64 Little(const std::byte* at) noexcept
    {
        T value;
        std::memcpy(&value, at, sizeof value); // the wire is little-endian, like every machine we build for
        return value;
    }

    [[gnu::always_inline]] static RawKeyPart FromBytes(RawKey form, const std::byte* at) noexcept
    {
        switch (form) {
        case RawKey::Int32: return FromInteger(Little<qint32>(at));
        case RawKey::Int64: return FromInteger(Little<qint64>(at));
        case RawKey::Int16: return FromInteger(Little<qint16>(at));
        case RawKey::UInt8: return FromInteger(static_cast<qint64>(std::to_integer<quint8>(*at)));
        case RawKey::Guid: return FromGuid(reinterpret_cast<const quint8*>(at));
        case RawKey::Date:
            return FromInteger(static_cast<qint64>(std::to_integer<quint32>(at[0]) | std::to_integer<quint32>(at[1]) << 8 |
                                                   std::to_integer<quint32>(at[2]) << 16));
        case RawKey::Text:
        case RawKey::None: break;
        }
        return {};
    }

    // The column's key from its slot; false when the slot is missing or not of the form's length.
    [[gnu::always_inline]] static bool FromSlot(const Platform::SqlClient::SqlRowBytes& bytes, const RawKeyColumn& column,
                                                RawKeyPart& part) noexcept
    {
        const auto at = static_cast<std::size_t>(column.Index);
        if (at >= bytes.Slots.size()) [[unlikely]]
            return false;
        const Platform::SqlClient::SqlValueSlot& slot = bytes.Slots[at];
        if (slot.Null) {
            part = RawKeyPart{};
            return true;
        }
        if (slot.Length != column.Width || std::size_t(slot.Offset) + slot.Length > bytes.Data.size()) [[unlikely]]
            return false;
        part = FromBytes(column.Form, bytes.Data.data() + slot.Offset);
        return true;
    }

    static RawKeyPart ThroughReader(const RowReader& reader, const RawKeyColumn& column);
    static RawKeyPart TextThroughReader(const RowReader& reader, const RawKeyColumn& column, std::vector<char16_t>& texts);

    // The text's code units into the store; its part holds their offset there until Read ends.
    [[gnu::always_inline]] static bool TextFromSlot(const Platform::SqlClient::SqlRowBytes& bytes, const RawKeyColumn& column,
                                                    RawKeyPart& part, std::vector<char16_t>& texts)
    {
        const auto at = static_cast<std::size_t>(column.Index);
        if (at >= bytes.Slots.size()) [[unlikely]]
            return false;
        const Platform::SqlClient::SqlValueSlot& slot = bytes.Slots[at];
        if (slot.Null) {
            part = RawKeyPart{true, true, 0, 0};
            return true;
        }
        if (slot.Length % 2 != 0 || std::size_t(slot.Offset) + slot.Length > bytes.Data.size()) [[unlikely]]
            return false;
        const std::size_t offset = texts.size();
        texts.resize(offset + slot.Length / 2);
        if (slot.Length != 0)
            std::memcpy(texts.data() + offset, bytes.Data.data() + slot.Offset, slot.Length);
        part = RawKeyPart{false, true, offset, slot.Length / 2};
        return true;
    }

    // The engine's order for text (DataValues::Order): code units, the shorter text padded with
    // spaces. Four code units a step while they agree: keys mostly share long prefixes.
    static int OrderText(const RawKeyPart& x, const RawKeyPart& y) noexcept
    {
        const auto* a = reinterpret_cast<const char16_t*>(static_cast<quintptr>(x.High));
        const auto* b = reinterpret_cast<const char16_t*>(static_cast<quintptr>(y.High));
        const quint64 common = std::min(x.Low, y.Low);
        quint64 i = 0;
        for (; i + 4 <= common; i += 4) {
            quint64 p, q;
            std::memcpy(&p, a + i, sizeof p);
            std::memcpy(&q, b + i, sizeof q);
            if (p != q)
                break;
        }
        for (; i < common; ++i)
            if (a[i] != b[i])
                return a[i] < b[i] ? -1 : 1;
        // Past the shorter text, the longer one against spaces.
        const bool xLonger = x.Low > y.Low;
        const char16_t* longer = xLonger ? a : b;
        for (const quint64 n = std::max(x.Low, y.Low); i < n; ++i)
            if (longer[i] != u' ')
                return (longer[i] < u' ') == xLonger ? -1 : 1;
        return 0;
    }
};

} // namespace Tessary::Rowsmith
