#pragma once

#include <QCoro/QCoroTask>
#include <QString>

class QWidget;

namespace Tessary::Desktop::Diagnostics {

// The "logs" folder of the application-data folder, opened in the file manager.
class LogsFolder {
public:
    static QString Path();
    // Without a window nothing happens. The folder is made first (failures to make it are
    // ignored), then the desktop is asked to open it.
    static QCoro::Task<> OpenAsync(QWidget* window);
};

} // namespace Tessary::Desktop::Diagnostics
