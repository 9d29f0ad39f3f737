#pragma once

#include "Tessary.Rowsmith.Desktop/Views/SqlTokenKind.h"

#include <QList>
#include <QString>
#include <utility>

namespace Tessary::Rowsmith::Desktop::Views {

// One line of a script as coloured pieces, in order. No piece is empty or holds a line feed.
struct SqlLine {
    QList<std::pair<QString, SqlTokenKind>> Pieces;

    bool operator==(const SqlLine&) const = default;
};

} // namespace Tessary::Rowsmith::Desktop::Views
