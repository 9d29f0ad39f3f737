#pragma once

#include <QString>
#include <QStringView>

namespace Tessary::Assistant {

// The text on one line, for names and values written into what the model reads: a line break,
// tab or other control character (and the Unicode line and paragraph separators) is shown as an
// escape ("\n", "\r", "\t", "\u001B"), so data can never end a line the prompt's structure owns.
QString OneLine(QStringView text);

} // namespace Tessary::Assistant
