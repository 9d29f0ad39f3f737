#pragma once

#include <QCoro/QCoroTask>
#include <QString>

namespace Tessary::Desktop::Dialogs {

// Yes-or-no questions for view models that know nothing of windows.
class IDialogService {
public:
    virtual ~IDialogService() = default;
    // True only when the user chose Yes; false at once when there is no window to ask over.
    virtual QCoro::Task<bool> ConfirmAsync(QString question, QString detail) = 0;
};

} // namespace Tessary::Desktop::Dialogs
