#pragma once

#include <QDialog>

namespace Tessary::Desktop::Views {

// The program's name, version, a note and the maker's links.
class AboutWindow : public QDialog {
    Q_OBJECT
public:
    AboutWindow(const QString& name, const QString& note, QWidget* owner = nullptr);
};

} // namespace Tessary::Desktop::Views
