#include "engine/RowStream.h"

#include "engine/DataValues.h"
#include "engine/RowsmithException.h"

namespace Tessary::Rowsmith {

RowComparer::RowStream::RowStream(RowReader& reader, const std::vector<ValueKind>& kinds,
                                  const std::vector<int>& keyIndexes, QString side)
    : m_reader(reader), m_kinds(kinds), m_keyIndexes(keyIndexes), m_keyPosition(kinds.size(), -1), m_side(std::move(side)),
      m_key(keyIndexes.size()), m_previous(keyIndexes.size())
{
    for (std::size_t j = 0; j < keyIndexes.size(); ++j) {
        m_keyKinds.push_back(kinds[static_cast<std::size_t>(keyIndexes[j])]);
        // A column that appears twice in the key keeps its first position.
        int& position = m_keyPosition[static_cast<std::size_t>(keyIndexes[j])];
        if (position < 0)
            position = static_cast<int>(j);
    }
}

bool RowComparer::RowStream::MoveAsync(Platform::Core::CancellationToken token)
{
    m_hadRow = m_hadRow || m_hasRow;
    if (m_hasRow)
        m_key.swap(m_previous);
    m_hasRow = m_reader.ReadAsync(token);
    if (!m_hasRow) {
        // Rows after the first set are not the table's: which set holds them is anyone's guess.
        if (m_reader.NextResultAsync(token))
            throw RowsmithException(QStringLiteral("The ") + m_side +
                                    QStringLiteral(" answered the row query with more than one result set, so its rows can not be compared."));
        return false;
    }
    for (std::size_t j = 0; j < m_keyIndexes.size(); ++j)
        m_key[j] = DataValues::Read(m_reader, m_keyIndexes[j], m_keyKinds[j]);
    if (m_hadRow) {
        const int order = Order(m_keyKinds, m_previous, m_key);
        if (order == 0)
            throw RowsmithException(QStringLiteral("Two rows in the ") + m_side +
                                    QStringLiteral(" have the same key, so the key does not identify one row. Choose key columns that do."));
        if (order > 0)
            throw RowsmithException(QStringLiteral("Rows in the ") + m_side +
                                    QStringLiteral(" came back out of key order, so they can not be matched safely."));
    }
    return true;
}

DataRow RowComparer::RowStream::KeyRow() const
{
    DataRow key;
    key.reserve(static_cast<qsizetype>(m_key.size()));
    for (const DataValue& v : m_key)
        key.append(v);
    return key;
}

DataValue RowComparer::RowStream::Value(int i) const
{
    const int position = KeyPosition(i);
    if (position >= 0)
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
    if (m_state == RowState::OnlyInTarget) {
        d.Key = m_target->KeyRow();
        d.Target = m_target->Row();
        return d;
    }
    d.Key = m_source->KeyRow();
    d.Source = m_source->Row();
    if (m_state == RowState::OnlyInSource)
        return d;
    d.Target = m_target->Row();
    for (int i : m_differing)
        d.Columns.append(m_pair.Columns[i].Name());
    return d;
}

} // namespace Tessary::Rowsmith
