#pragma once

#include "shell/Dialogs/IDialogService.h"

#include <functional>

class QWidget;

namespace Tessary::Desktop::Dialogs {

// Asks in a ConfirmWindow over the window the owner function names.
class DialogService : public IDialogService {
public:
    using OwnerFunction = std::function<QWidget*()>;
    explicit DialogService(OwnerFunction owner);

    QCoro::Task<bool> ConfirmAsync(QString question, QString detail) override;

private:
    OwnerFunction m_owner;
};

} // namespace Tessary::Desktop::Dialogs
