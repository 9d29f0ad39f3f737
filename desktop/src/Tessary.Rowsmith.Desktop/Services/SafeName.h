#pragma once

#include <QString>
#include <QStringView>

namespace Tessary::Rowsmith::Desktop::Services {

// A text made fit for a proposed file name on every system the files may travel to: each of
// \ / : * ? " < > | and every control character U+0000-U+001F becomes "_".
QString SafeName(QStringView text);

} // namespace Tessary::Rowsmith::Desktop::Services
