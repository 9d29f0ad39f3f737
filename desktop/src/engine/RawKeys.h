#pragma once

#include "engine/RawKeyTexts.h"
#include "engine/RowReader.h"
#include "engine/ValueKind.h"

#include <algorithm>
#include <bit>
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
    // the reader, which then fails as it would for a value. Text parts point into `texts`
    // (emptied first), which must then live as long as the key. Inline: it runs for every row.
    [[gnu::always_inline]] static void Read(const RowReader& reader, const Platform::SqlClient::SqlRowBytes& bytes,
                                            const std::vector<RawKeyColumn>& columns, RawKeyPart* key, RawKeyTexts& texts)
    {
        texts.Clear();
        RawKeyPart* const first = key;
        for (const RawKeyColumn& column : columns) {
            if (column.Form == RawKey::Text) {
                if (!TextFromSlot(bytes, column, first, *key, texts)) [[unlikely]]
                    TextThroughReader(reader, column, first, *key, texts);
            } else if (!FromSlot(bytes, column, *key)) [[unlikely]] {
                *key = ThroughReader(reader, column);
            }
            ++key;
        }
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
        for (std::size_t j = 0; j < a.size(); ++j)
            if (const int order = OrderPart(a[j], b[j]); order != 0)
                return order;
        return 0;
    }

    // Read, and the order of the new key after `previous` (read alike, as long): one pass over the
    // columns, each part ordered as soon as it is read while the parts before it agree.
    [[gnu::always_inline]] static int ReadAfter(const RowReader& reader, const Platform::SqlClient::SqlRowBytes& bytes,
                                                const std::vector<RawKeyColumn>& columns, const RawKeyPart* previous,
                                                RawKeyPart* key, RawKeyTexts& texts)
    {
        texts.Clear();
        RawKeyPart* const first = key;
        int order = 0;
        for (const RawKeyColumn& column : columns) {
            if (column.Form == RawKey::Text) {
                if (!TextFromSlot(bytes, column, first, *key, texts)) [[unlikely]]
                    TextThroughReader(reader, column, first, *key, texts);
            } else if (!FromSlot(bytes, column, *key)) [[unlikely]] {
                *key = ThroughReader(reader, column);
            }
            if (order == 0)
                order = OrderPart(*previous, *key);
            ++key;
            ++previous;
        }
        return order;
    }

private:
    static_assert(std::endian::native == std::endian::little, "raw keys read the wire's little-endian words as they are");
    static constexpr quint64 SignBit = quint64(1) << 63;

    // Flipping the sign bit makes the unsigned order of the word the signed order of the number.
    static RawKeyPart FromInteger(qint64 value) noexcept { return {false, false, static_cast<quint64>(value) ^ SignBit, 0}; }
    static void FromGuid(const quint8* bytes, RawKeyPart& part) noexcept;

    template <class T>
    static qint64 Little(const std::byte* at) noexcept
    {
        T value;
        std::memcpy(&value, at, sizeof value); // the wire is little-endian, like every machine we build for
        return value;
    }

    // Member by member into the part: a part built whole and then copied is stored as bytes and
    // read back as words, a stall on every row.
    [[gnu::always_inline]] static void FromBytes(RawKey form, const std::byte* at, RawKeyPart& part) noexcept
    {
        part.Null = false;
        part.Text = false;
        part.Low = 0;
        switch (form) {
        case RawKey::Int32: part.High = static_cast<quint64>(Little<qint32>(at)) ^ SignBit; return;
        case RawKey::Int64: part.High = static_cast<quint64>(Little<qint64>(at)) ^ SignBit; return;
        case RawKey::Int16: part.High = static_cast<quint64>(Little<qint16>(at)) ^ SignBit; return;
        case RawKey::UInt8: part.High = std::to_integer<quint64>(*at) ^ SignBit; return;
        case RawKey::Guid: FromGuid(reinterpret_cast<const quint8*>(at), part); return;
        case RawKey::Date:
            part.High = (std::to_integer<quint64>(at[0]) | std::to_integer<quint64>(at[1]) << 8 | std::to_integer<quint64>(at[2]) << 16) ^
                        SignBit;
            return;
        case RawKey::Text:
        case RawKey::None: break;
        }
        part.High = 0;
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
        FromBytes(column.Form, bytes.Data.data() + slot.Offset, part);
        return true;
    }

    static RawKeyPart ThroughReader(const RowReader& reader, const RawKeyColumn& column);
    static void TextThroughReader(const RowReader& reader, const RawKeyColumn& column, RawKeyPart* first, RawKeyPart& part,
                                  RawKeyTexts& texts);

    // The text's code units into the store; its part points at them there. The parts of the key
    // from `first` on are those the store re-points if it has to move.
    [[gnu::always_inline]] static bool TextFromSlot(const Platform::SqlClient::SqlRowBytes& bytes, const RawKeyColumn& column,
                                                    RawKeyPart* first, RawKeyPart& part, RawKeyTexts& texts)
    {
        const auto at = static_cast<std::size_t>(column.Index);
        if (at >= bytes.Slots.size()) [[unlikely]]
            return false;
        const Platform::SqlClient::SqlValueSlot& slot = bytes.Slots[at];
        part.Text = true;
        part.Null = slot.Null;
        part.High = 0;
        part.Low = 0;
        if (slot.Null)
            return true;
        if (slot.Length % 2 != 0 || std::size_t(slot.Offset) + slot.Length > bytes.Data.size()) [[unlikely]]
            return false;
        const std::size_t units = slot.Length / 2;
        char16_t* room = texts.Room(units, first, &part);
        if (units != 0)
            std::memcpy(room, bytes.Data.data() + slot.Offset, slot.Length);
        texts.Commit(units);
        part.High = reinterpret_cast<quintptr>(room);
        part.Low = units;
        return true;
    }

    // The engine's order for text (DataValues::Order): code units, the shorter text padded with
    // spaces. Eight code units a step while they agree, the first that differs found in its word:
    // keys mostly share long prefixes. A step may run past a text's end (RawKeyTexts keeps zeros
    // there): for texts of one length, the usual case, both sides' zeros agree; otherwise what lies
    // past the shorter one is masked off.
    [[gnu::always_inline]] static int OrderText(const RawKeyPart& x, const RawKeyPart& y) noexcept
    {
        static_assert(RawKeyTexts::Slack == 8);
        const auto* a = reinterpret_cast<const char16_t*>(static_cast<quintptr>(x.High));
        const auto* b = reinterpret_cast<const char16_t*>(static_cast<quintptr>(y.High));
        const bool sameLength = x.Low == y.Low;
        const quint64 common = std::min(x.Low, y.Low);
        for (quint64 i = 0; i < common; i += 8) {
            quint64 apart[2];
            for (int w = 0; w < 2; ++w) {
                quint64 p, q;
                std::memcpy(&p, a + i + 4 * w, sizeof p);
                std::memcpy(&q, b + i + 4 * w, sizeof q);
                apart[w] = p ^ q;
            }
            if (const quint64 left = common - i; !sameLength && left < 8) [[unlikely]] {
                apart[0] &= Units(left);
                apart[1] &= Units(left < 4 ? 0 : left - 4);
            }
            if ((apart[0] | apart[1]) != 0) {
                const quint64 unit = i + (apart[0] != 0 ? quint64(std::countr_zero(apart[0])) / 16
                                                        : 4 + quint64(std::countr_zero(apart[1])) / 16);
                return a[unit] < b[unit] ? -1 : 1;
            }
        }
        if (sameLength) [[likely]]
            return 0;
        return OrderPadding(x.Low > y.Low ? a : b, common, std::max(x.Low, y.Low), x.Low > y.Low);
    }

    // The bits of a word's first n code units.
    static constexpr quint64 Units(quint64 n) noexcept { return n >= 4 ? ~quint64(0) : (quint64(1) << (16 * n)) - 1; }

    [[gnu::always_inline]] static int OrderPart(const RawKeyPart& x, const RawKeyPart& y) noexcept
    {
        if (x.Null | y.Null) [[unlikely]]
            return x.Null == y.Null ? 0 : x.Null ? -1 : 1;
        if (x.Text)
            return OrderText(x, y);
        if (x.High != y.High)
            return x.High < y.High ? -1 : 1;
        return x.Low < y.Low ? -1 : (x.Low != y.Low);
    }

    // Past the shorter text, the longer one against spaces.
    static int OrderPadding(const char16_t* longer, quint64 from, quint64 to, bool xLonger) noexcept
    {
        for (quint64 i = from; i < to; ++i)
            if (longer[i] != u' ')
                return (longer[i] < u' ') == xLonger ? -1 : 1;
        return 0;
    }
};

} // namespace Tessary::Rowsmith
