#pragma once

#include "engine/RawKeys.h"
#include "engine/RowComparer.h"

namespace Tessary::Rowsmith {

// One side's key-ordered rows. Each move decodes only the key columns (to check the order and to
// merge); other columns are read from the reader's current row when asked. With raw keys the key
// is taken from the row's bytes and values are built only when a row is shown.
class RowComparer::RowStream {
public:
    struct Reading {
        // Keys from the row's bytes (RawKeys::Possible must hold for this reader).
        bool RawKeys = false;
        // The row's bytes fetched once per move, for raw keys or runs of raw columns.
        bool RowBytes = false;
        // Raw keys read only when asked for (EnsureKey), so that a row paired by its bytes reads none.
        bool KeyWhenAsked = false;
    };
    RowStream(RowReader& reader, const std::vector<ValueKind>& kinds, const std::vector<int>& keyIndexes, QString side,
              Reading reading);
    // Points into itself (the row's bytes).
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Reads the next row; false after the last. RowsmithException when its key repeats the
    // previous one or sorts before it, and after the last row when another result set follows.
    [[gnu::always_inline]] bool MoveAsync(const Platform::Core::CancellationToken& token)
    {
        // A key of several columns or of text is read and ordered in one pass.
        if (m_reading.RawKeys && m_int32Key < 0 && !m_reading.KeyWhenAsked && m_hasRow) {
            if (!MoveRowAsync(token))
                return false;
            const int order =
                RawKeys::ReadAfter(m_reader, *m_bytes, m_rawColumns, m_rawHalves[m_now ^ 1], m_rawHalves[m_now], m_textStore[m_now]);
            m_keyRead = true;
            if (order >= 0) [[unlikely]]
                Refuse(order);
            return true;
        }
        if (!MoveUncheckedAsync(token))
            return false;
        CheckOrder();
        return true;
    }
    // MoveAsync without holding the new key against the previous one: the caller calls CheckOrder
    // unless the order follows from keys it has ordered itself.
    [[gnu::always_inline]] bool MoveUncheckedAsync(const Platform::Core::CancellationToken& token)
    {
        // Raw keys, inline: this runs once per row of either side.
        if (!m_reading.RawKeys)
            return MoveByValueAsync(token);
        if (!MoveRowAsync(token))
            return false;
        m_keyRead = false;
        if (!m_reading.KeyWhenAsked)
            ReadRawKey();
        return true;
    }
    // The current row's raw key, read now if it was left until asked for.
    [[gnu::always_inline]] void EnsureKey()
    {
        if (!m_keyRead && m_hasRow)
            ReadRawKey();
    }
    // After a move that found a row: RowsmithException when its key repeats the previous row's
    // or sorts before it.
    [[gnu::always_inline]] void CheckOrder()
    {
        if (!m_hadRow || !m_hasRow)
            return;
        EnsureKey();
        const int order = m_reading.RawKeys ? RawKeys::Order(PreviousRaw(), Raw()) : Order(m_keyKinds, m_previous, m_key);
        if (order >= 0) [[unlikely]]
            Refuse(order);
    }
    // CheckOrder after both streams moved from rows that matched: the other stream's previous key
    // stands for this one's, which may never have been read.
    void CheckOrderAfterMatch(const RowStream& other)
    {
        if (!m_hasRow)
            return;
        EnsureKey();
        const int order = m_reading.RawKeys ? RawKeys::Order(other.PreviousRaw(), Raw())
                                            : Order(m_keyKinds, other.m_previous, m_key);
        if (order >= 0) [[unlikely]]
            Refuse(order);
    }
    bool HasRow() const noexcept { return m_hasRow; }

    // The current row's key values in key order (without raw keys).
    const std::vector<DataValue>& Key() const noexcept { return m_key; }
    // The current row's key from its bytes (with raw keys).
    std::span<const RawKeyPart> Raw() const noexcept { return {m_rawHalves[m_now], m_keyCount}; }
    // The current row's bytes when Reading::RowBytes was asked for.
    const Platform::SqlClient::SqlRowBytes& Bytes() const noexcept { return *m_bytes; }
    DataRow KeyRow() const;
    const std::vector<int>& KeyIndexes() const noexcept { return m_keyIndexes; }
    // Column i of the current row (key columns from the decoded key).
    DataValue Value(int i) const;
    DataRow Row() const;
    RowReader& Reader() const noexcept { return m_reader; }
    // For column i, the key position, or -1 when it is not a key column.
    int KeyPosition(int i) const noexcept { return m_keyPosition[static_cast<std::size_t>(i)]; }

    // Key order of two decoded keys.
    static int Order(const std::vector<ValueKind>& keyKinds, const std::vector<DataValue>& a, const std::vector<DataValue>& b);
    // Key order of the current rows of two streams read alike.
    [[gnu::always_inline]] static int Order(const RowStream& a, const RowStream& b)
    {
        if (a.m_reading.RawKeys && b.m_reading.RawKeys)
            return RawKeys::Order(a.Raw(), b.Raw());
        return Order(a.m_keyKinds, a.m_key, b.m_key);
    }

private:
    // The next row and its bytes, the key halves swapped, no key read (raw keys).
    [[gnu::always_inline]] bool MoveRowAsync(const Platform::Core::CancellationToken& token)
    {
        m_hadRow = m_hadRow || m_hasRow;
        m_now ^= 1;
        m_hasRow = m_reader.ReadAsync(token);
        if (!m_hasRow) [[unlikely]]
            return EndAsync(token);
        if (!m_view) [[unlikely]]
            m_ownBytes = m_reader.RowBytes();
        return true;
    }
    std::span<const RawKeyPart> PreviousRaw() const noexcept { return {m_rawHalves[m_now ^ 1], m_keyCount}; }
    [[gnu::always_inline]] void ReadRawKey()
    {
        RawKeyPart* const key = m_rawHalves[m_now];
        if (m_int32Key < 0 || !RawKeys::ReadInt32(*m_bytes, m_int32Key, *key)) [[unlikely]]
            RawKeys::Read(m_reader, *m_bytes, m_rawColumns, key, m_textStore[m_now]);
        m_keyRead = true;
    }
    bool MoveByValueAsync(const Platform::Core::CancellationToken& token);
    // After the last row: false, or RowsmithException when another result set follows.
    bool EndAsync(const Platform::Core::CancellationToken& token);
    // A key that repeats the previous one (order 0) or sorts before it.
    [[noreturn]] void Refuse(int order) const;

    RowReader& m_reader;
    const std::vector<ValueKind>& m_kinds;
    const std::vector<int>& m_keyIndexes;
    std::vector<ValueKind> m_keyKinds;
    std::vector<int> m_keyPosition;
    QString m_side;
    Reading m_reading;
    std::vector<RawKeyColumn> m_rawColumns;
    // The current and the previous raw key, two halves of one store that swap roles per move
    // (m_now says which is current), and the code units of their texts, swapping with them.
    std::vector<RawKeyPart> m_rawStore;
    RawKeyPart* m_rawHalves[2] = {};
    RawKeyTexts m_textStore[2];
    unsigned m_now = 0;
    std::size_t m_keyCount = 0;
    int m_int32Key = -1; // the column of a key that is one int column
    // The current row's bytes: the reader's own view, or RowBytes taken every row.
    const Platform::SqlClient::SqlRowBytes* m_view = nullptr;
    Platform::SqlClient::SqlRowBytes m_ownBytes;
    const Platform::SqlClient::SqlRowBytes* m_bytes = &m_ownBytes;
    bool m_hasRow = false;
    bool m_hadRow = false;
    // Whether the current row's raw key has been read (keys built as values always are).
    bool m_keyRead = true;
    std::vector<DataValue> m_key;
    std::vector<DataValue> m_previous;
};

// One merged row as the visitor sees it: the state at once, the values only when asked.
class RowComparer::MergedRow {
public:
    MergedRow(const TablePair& pair, RowState state, const RowStream* source, const RowStream* target,
              const std::vector<int>& differing)
        : m_pair(pair), m_state(state), m_source(source), m_target(target), m_differing(differing) {}

    RowState State() const noexcept { return m_state; }
    // Builds the full RowDifference (allocates; never needed for a counted Same row).
    RowDifference Difference() const;
    // Their positions in the pair's columns.
    const std::vector<int>& Differing() const noexcept { return m_differing; }
    // Column i of the source row, or with target set of the target row; the side must hold the row.
    DataValue Value(int i, bool target) const { return (target ? m_target : m_source)->Value(i); }

private:
    const TablePair& m_pair;
    RowState m_state;
    const RowStream* m_source;
    const RowStream* m_target;
    const std::vector<int>& m_differing;
};

} // namespace Tessary::Rowsmith
