#include "shell/Dialogs/DialogService.h"

#include "platform/ui/Dialogs.h"
#include "shell/Views/ConfirmWindow.h"

#include <QDialog>

namespace Tessary::Desktop::Dialogs {

DialogService::DialogService(OwnerFunction owner) : m_owner(std::move(owner)) {}

QCoro::Task<bool> DialogService::ConfirmAsync(QString question, QString detail)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return false;
    auto* window = new Views::ConfirmWindow(owner);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->SetQuestion(question);
    window->SetDetail(detail);
    const int result = co_await Platform::Ui::Dialogs::ShowModalAsync(window);
    co_return result == QDialog::Accepted;
}

} // namespace Tessary::Desktop::Dialogs
