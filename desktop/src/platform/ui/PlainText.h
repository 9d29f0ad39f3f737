#pragma once

#include <QString>

class QLabel;
class QWidget;

// Outside text (names, paths, server and model messages) must never be read as rich text.
namespace Tessary::Platform::Ui::PlainText {

// A tool tip that shows text literally: as it is when Qt would not take it for markup,
// otherwise escaped into markup that shows it unchanged: line breaks and runs of spaces kept.
QString ToolTip(const QString& text);
void SetToolTip(QWidget* widget, const QString& text);

// A label that shows outside text: plain text format, then the text.
void SetLabel(QLabel* label, const QString& text);

} // namespace Tessary::Platform::Ui::PlainText
