#include "sql-access/Schema/CatalogValues.h"

#include "platform/sqlclient/SqlException.h"

#include <QLocale>
#include <type_traits>

namespace Tessary::Sql::Schema::CatalogValues {

using namespace Platform::SqlClient;

std::optional<QString> OptValueText(const SqlDataReader& r, int i)
{
    const SqlValue value = r.GetValue(i);
    return std::visit(
        [](const auto& v) -> std::optional<QString> {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return std::nullopt;
            else if constexpr (std::is_same_v<T, QString>)
                return v;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? QStringLiteral("True") : QStringLiteral("False");
            else if constexpr (std::is_integral_v<T>)
                return QString::number(v);
            else if constexpr (std::is_floating_point_v<T>)
                return QString::number(double(v), 'g', QLocale::FloatingPointShortest);
            else if constexpr (std::is_same_v<T, SqlDecimal> || std::is_same_v<T, DateTime> || std::is_same_v<T, Guid>)
                return v.ToString();
            else
                throw InvalidCastException(QStringLiteral("The catalog value cannot be shown as text."));
        },
        value);
}

qint64 ValueInt64(const SqlDataReader& r, int i)
{
    const SqlValue value = r.GetValue(i);
    return std::visit(
        [](const auto& v) -> qint64 {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                return 0;
            else if constexpr (std::is_same_v<T, bool>)
                return v ? 1 : 0;
            else if constexpr (std::is_integral_v<T>)
                return qint64(v);
            else if constexpr (std::is_same_v<T, SqlDecimal>) {
                // SUM over bigint columns comes back as decimal(38,0).
                const QString digits = v.ToString();
                bool ok = false;
                const qint64 whole = digits.section(QLatin1Char('.'), 0, 0).toLongLong(&ok);
                if (!ok)
                    throw InvalidCastException(QStringLiteral("The catalog number does not fit a 64-bit integer."));
                return whole;
            } else
                throw InvalidCastException(QStringLiteral("The catalog value is not a number."));
        },
        value);
}

} // namespace Tessary::Sql::Schema::CatalogValues
