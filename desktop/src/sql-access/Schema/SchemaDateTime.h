#pragma once

#include <QString>
#include <QtGlobal>
#include <compare>

namespace Tessary::Sql::Schema {

// A date-time exactly as the catalog gives it: server local time, no zone, as 100-ns ticks since
// 0001-01-01 00:00:00.
struct SchemaDateTime {
    qint64 Ticks = 0;

    friend bool operator==(const SchemaDateTime&, const SchemaDateTime&) = default;
    friend auto operator<=>(const SchemaDateTime&, const SchemaDateTime&) = default;

    static SchemaDateTime FromParts(int year, int month, int day, int hour = 0, int minute = 0,
                                    int second = 0, qint64 subSecondTicks = 0);

    // "yyyy-MM-dd HH:mm:ss.fffffff", invariant.
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
