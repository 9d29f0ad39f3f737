#pragma once

#include <QString>
#include <QtGlobal>

namespace Tessary::Rowsmith::Desktop::Views {

// What a piece of T-SQL is, as far as colouring goes.
enum class SqlTokenKind : qint32 { Plain = 0, Keyword = 1, String = 2, Comment = 3, Name = 4, Number = 5 };

// The style class of a coloured piece: the kind's name lower-cased; Plain gets none (empty).
QString StyleClassOf(SqlTokenKind kind);

} // namespace Tessary::Rowsmith::Desktop::Views
