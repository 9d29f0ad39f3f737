#pragma once

#include <QString>

class QBoxLayout;
class QDialog;
class QLabel;
class QWidget;

// The shape the three small prompts share: a heading, texts, and OK and Cancel at the bottom right.
namespace Tessary::Rowsmith::Desktop::Views::PromptParts {

// A wrapping plain-text label with the object name and style class given; pixelSize 0 keeps the
// sheet's size.
QLabel* Text(QWidget* parent, const char* name, const QString& styleClass, const QString& text, int pixelSize = 0);

// "OK" (named OnOk, the default: Enter anywhere presses it) and "Cancel" (OnCancel), right
// aligned, spacing 10, calling the dialog's accept() and reject(). Escape and the title bar go
// through reject() as well.
QBoxLayout* Buttons(QDialog* dialog);

} // namespace Tessary::Rowsmith::Desktop::Views::PromptParts
