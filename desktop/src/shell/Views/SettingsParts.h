#pragma once

#include <QString>

class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// The pieces both settings windows (the desktop's and the assistant's) lay their blocks out of.
namespace Tessary::Desktop::Views::SettingsParts {

// A block of one setting: caption, control and note, 6 apart, added to the parent.
QVBoxLayout* Block(QVBoxLayout* parent);
// A setting's name, plain text, semi-bold.
QLabel* Caption(const QString& text, QWidget* parent);
// The muted, wrapping line under a setting.
QLabel* Note(const QString& text, QWidget* parent);
// A named button that Enter never presses unless it is the default.
QPushButton* Button(const QString& name, const QString& text, QWidget* parent);

} // namespace Tessary::Desktop::Views::SettingsParts
