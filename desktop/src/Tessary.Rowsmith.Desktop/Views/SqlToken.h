#pragma once

#include "Tessary.Rowsmith.Desktop/Views/SqlTokenKind.h"

#include <QtGlobal>

namespace Tessary::Rowsmith::Desktop::Views {

// One coloured stretch of a whole text: Start and Length count UTF-16 units.
struct SqlToken {
    SqlTokenKind Kind = SqlTokenKind::Plain;
    qint32 Start = 0;
    qint32 Length = 0;

    bool operator==(const SqlToken&) const = default;
};

} // namespace Tessary::Rowsmith::Desktop::Views
