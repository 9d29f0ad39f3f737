#pragma once

#include "platform/core/OrderedMap.h"

#include <QString>
#include <QStringList>

namespace Tessary::Rowsmith {

// Table full name ("schema.name") to the column names chosen as its key, in key order.
using KeyChoices = Platform::Core::OrderedMap<QString, QStringList>;

// What the user chose for a comparison: key columns per table and the table-name patterns.
struct MatchOptions {
    KeyChoices Keys{};
    QStringList Include{};
    QStringList Exclude{};

    friend bool operator==(const MatchOptions&, const MatchOptions&) = default;
};

} // namespace Tessary::Rowsmith
