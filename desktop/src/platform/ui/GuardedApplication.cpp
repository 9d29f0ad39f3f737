#include "platform/ui/GuardedApplication.h"

#include "platform/mvvm/UnhandledFailure.h"

namespace Tessary::Platform::Ui {

GuardedApplication::GuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Mvvm::UnhandledFailure::Report(std::current_exception());
        return false;
    }
}

} // namespace Tessary::Platform::Ui
