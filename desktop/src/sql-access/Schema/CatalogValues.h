#pragma once

#include "platform/sqlclient/SqlDataReader.h"
#include "sql-access/Schema/SchemaDateTime.h"

#include <QString>
#include <QtGlobal>
#include <optional>

// Column getters of the catalog reader. Required columns use the client's strict getters, which
// fail on NULL and on a column of another type; "or NULL" columns give none.
namespace Tessary::Sql::Schema::CatalogValues {

using Platform::SqlClient::SqlDataReader;

inline QString Text(const SqlDataReader& r, int i) { return r.GetString(i); }
inline std::optional<QString> OptText(const SqlDataReader& r, int i)
{
    return r.IsDBNull(i) ? std::nullopt : std::optional<QString>(r.GetString(i));
}
inline bool Bit(const SqlDataReader& r, int i) { return r.GetBoolean(i); }
inline quint8 Tiny(const SqlDataReader& r, int i) { return r.GetByte(i); }
inline qint16 Small(const SqlDataReader& r, int i) { return r.GetInt16(i); }
inline qint32 Int(const SqlDataReader& r, int i) { return r.GetInt32(i); }
inline std::optional<qint32> OptInt(const SqlDataReader& r, int i)
{
    return r.IsDBNull(i) ? std::nullopt : std::optional<qint32>(r.GetInt32(i));
}
inline qint64 Big(const SqlDataReader& r, int i) { return r.GetInt64(i); }
inline SchemaDateTime Date(const SqlDataReader& r, int i) { return SchemaDateTime{r.GetDateTime(i).Ticks}; }

// A general value as invariant text (numbers as plain digits); none for NULL.
std::optional<QString> OptValueText(const SqlDataReader& r, int i);
// A general numeric value as a 64-bit integer; NULL gives 0.
qint64 ValueInt64(const SqlDataReader& r, int i);

} // namespace Tessary::Sql::Schema::CatalogValues
