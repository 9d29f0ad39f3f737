#pragma once

#include "Tessary.Rowsmith.Desktop/Views/SqlTokenKind.h"

#include <QColor>

namespace Tessary::Rowsmith::Desktop::Views {

// The script window's five T-SQL colours, one value per theme variant.
class SqlBrushes {
public:
    // The colour of a kind in the light or dark variant; an invalid colour for Plain, which keeps
    // the text's own foreground.
    static QColor Of(SqlTokenKind kind, bool dark);
};

} // namespace Tessary::Rowsmith::Desktop::Views
