#pragma once

#include <QApplication>

namespace Tessary::Platform::Ui {

// The application object of the program: a failure that escapes an event handler is sent down
// the unhandled-failure road (to the crash handler) instead of ending the process. Commands,
// bindings and fired tasks catch their own; this is the net under everything else.
class GuardedApplication : public QApplication {
    Q_OBJECT
public:
    GuardedApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

} // namespace Tessary::Platform::Ui
