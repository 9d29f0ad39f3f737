#include "engine/RowStream.h"

#include "engine/DataValues.h"
#include "engine/RowsmithException.h"

namespace Tessary::Rowsmith {

RowComparer::RowStream::RowStream(RowReader& reader, const std::vector<ValueKind>& kinds,
                                  const std::vector<int>& keyIndexes, QString side, Reading reading)
    : m_reader(reader), m_kinds(kinds), m_keyIndexes(keyIndexes), m_keyPosition(kinds.size(), -1), m_side(std::move(side)),
      m_reading(reading)
{
    for (std::size_t j = 0; j < keyIndexes.size(); ++j) {
        m_keyKinds.push_back(kinds[static_cast<std::size_t>(keyIndexes[j])]);
        // A column that appears twice in the key keeps its first position.
        int& position = m_keyPosition[static_cast<std::size_t>(keyIndexes[j])];
        if (position < 0)
            position = static_cast<int>(j);
    }
    if (m_reading.RawKeys)
        m_reading.RowBytes = true;
    if (m_reading.RowBytes && (m_view = reader.RowBytesView()))
        m_bytes = m_view;
    if (m_reading.RawKeys) {
        m_rawColumns = RawKeys::Columns(reader, keyIndexes);
        if (m_rawColumns.size() == 1 && m_rawColumns.front().Form == RawKey::Int32)
            m_int32Key = m_rawColumns.front().Index;
        m_keyCount = keyIndexes.size();
        m_rawStore.resize(2 * m_keyCount);
        m_rawHalves[0] = m_rawStore.data();
        m_rawHalves[1] = m_rawStore.data() + m_keyCount;
    } else {
        m_key.resize(keyIndexes.size());
        m_previous.resize(keyIndexes.size());
    }
}

bool RowComparer::RowStream::MoveByValueAsync(const Platform::Core::CancellationToken& token)
{
    m_hadRow = m_hadRow || m_hasRow;
    if (m_hasRow)
        m_key.swap(m_previous);
    m_hasRow = m_reader.ReadAsync(token);
    if (!m_hasRow)
        return EndAsync(token);
    if (m_reading.RowBytes && !m_view)
        m_ownBytes = m_reader.RowBytes();
    for (std::size_t j = 0; j < m_keyIndexes.size(); ++j)
        m_key[j] = DataValues::Read(m_reader, m_keyIndexes[j], m_keyKinds[j]);
    return true;
}

bool RowComparer::RowStream::EndAsync(const Platform::Core::CancellationToken& token)
{
    // Rows after the first set are not the table's: which set holds them is anyone's guess.
    if (m_reader.NextResultAsync(token))
        throw RowsmithException(QStringLiteral("The ") + m_side +
                                QStringLiteral(" answered the row query with more than one result set, so its rows can not be compared."));
    return false;
}

void RowComparer::RowStream::Refuse(int order) const
{
    if (order == 0)
        throw RowsmithException(QStringLiteral("Two rows in the ") + m_side +
                                QStringLiteral(" have the same key, so the key does not identify one row. Choose key columns that do."));
    throw RowsmithException(QStringLiteral("Rows in the ") + m_side +
                            QStringLiteral(" came back out of key order, so they can not be matched safely."));
}

DataRow RowComparer::RowStream::KeyRow() const
{
    DataRow key;
    key.reserve(static_cast<qsizetype>(m_keyIndexes.size()));
    for (std::size_t j = 0; j < m_keyIndexes.size(); ++j)
        key.append(m_reading.RawKeys ? DataValues::Read(m_reader, m_keyIndexes[j], m_keyKinds[j]) : m_key[j]);
    return key;
}

DataValue RowComparer::RowStream::Value(int i) const
{
    const int position = KeyPosition(i);
    if (position >= 0 && !m_reading.RawKeys)
        return m_key[static_cast<std::size_t>(position)];
    return DataValues::Read(m_reader, i, m_kinds[static_cast<std::size_t>(i)]);
}

DataRow RowComparer::RowStream::Row() const
{
    DataRow row;
    row.reserve(static_cast<qsizetype>(m_kinds.size()));
    for (int i = 0; i < static_cast<int>(m_kinds.size()); ++i)
        row.append(Value(i));
    return row;
}

int RowComparer::RowStream::Order(const std::vector<ValueKind>& keyKinds, const std::vector<DataValue>& a,
                                  const std::vector<DataValue>& b)
{
    for (std::size_t j = 0; j < keyKinds.size(); ++j)
        if (const int order = DataValues::Order(keyKinds[j], a[j], b[j]); order != 0)
            return order;
    return 0;
}

RowDifference RowComparer::MergedRow::Difference() const
{
    RowDifference d;
    d.State = m_state;
    // The key's values are among the row's: shared, not read and decoded a second time.
    const auto keyOf = [&d](const RowStream& side, const DataRow& row) {
        d.Key.reserve(static_cast<qsizetype>(side.KeyIndexes().size()));
        for (int i : side.KeyIndexes())
            d.Key.append(row[i]);
    };
    if (m_state == RowState::OnlyInTarget) {
        d.Target = m_target->Row();
        keyOf(*m_target, *d.Target);
        return d;
    }
    d.Source = m_source->Row();
    keyOf(*m_source, *d.Source);
    if (m_state == RowState::OnlyInSource)
        return d;
    d.Target = m_target->Row();
    d.Columns.reserve(static_cast<qsizetype>(m_differing.size()));
    for (int i : m_differing)
        d.Columns.append(m_pair.Columns[i].Name());
    return d;
}

} // namespace Tessary::Rowsmith
