#pragma once

#include <QChar>

class QLineEdit;

namespace Tessary::Platform::Ui {

// Masks what is typed in the box with the given character, also when the box is made under an
// application style sheet (where a line edit would otherwise keep the style's own mask).
void MaskWith(QLineEdit* edit, QChar character);

} // namespace Tessary::Platform::Ui
