#pragma once

#include "platform/sqlclient/SqlValues.h"

#include <QString>

#include <cstdint>
#include <deque>

namespace Tessary::Platform::SqlClient {

// Parameter types sp_executesql can be given.
enum class SqlDbType : std::uint8_t {
    NVarChar, VarBinary, Bit, TinyInt, SmallInt, Int, BigInt, Float, Decimal, DateTime2,
    DateTimeOffset, Time, UniqueIdentifier
};

// An input parameter. Size is in characters for NVarChar (1-4000, -1 for max) and bytes for
// VarBinary (1-8000, -1 for max); 0 lets the value's length decide.
struct SqlParameter {
    QString ParameterName; // "@name"
    SqlDbType DbType = SqlDbType::NVarChar;
    int Size = 0;
    std::uint8_t Precision = 18;
    std::uint8_t Scale = 0;
    SqlValue Value;        // monostate sends NULL
};

// The command's parameters in declaration order; references stay valid while the collection lives.
class SqlParameterCollection {
public:
    SqlParameter& Add(QString name, SqlDbType type, int size = 0);
    SqlParameter& AddWithValue(QString name, SqlValue value);
    int Count() const { return int(m_items.size()); }
    SqlParameter& operator[](int index) { return m_items.at(std::size_t(index)); }
    const SqlParameter& operator[](int index) const { return m_items.at(std::size_t(index)); }
    void Clear() { m_items.clear(); }
    auto begin() const { return m_items.begin(); }
    auto end() const { return m_items.end(); }

private:
    std::deque<SqlParameter> m_items;
};

} // namespace Tessary::Platform::SqlClient
