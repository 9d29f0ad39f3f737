#include "shell/Views/AccountMenu.h"

#include "platform/mvvm/AsyncRelayCommand.h"
#include "platform/ui/Binder.h"
#include "platform/ui/PathIcon.h"
#include "platform/ui/StyleClass.h"
#include "shell/ViewModels/AccountViewModel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidgetAction>

namespace Tessary::Desktop::Views {

AccountMenu::AccountMenu(ViewModels::AccountViewModel* model, QWidget* parent)
    : QWidget(parent), m_button(new QPushButton(this)), m_menu(new QMenu(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_button, 0, Qt::AlignVCenter);
    m_button->setObjectName(QStringLiteral("AccountButton"));
    m_button->setAccessibleName(QStringLiteral("Account"));
    m_button->setIcon(Platform::Ui::PathIcon::Icon(QString::fromLatin1(HeadIcon)));
    m_button->setIconSize(QSize(16, 16));
    m_button->setAutoDefault(false);
    Platform::Ui::StyleClass::Add(m_button, QStringLiteral("account"));

    auto* binder = new Platform::Ui::Binder(this);
    binder->ToolTip(m_button, *model, "AccountText", [model] { return model->AccountText(); });
    binder->Class(m_button, QStringLiteral("accent"), *model, "IsSignedIn", [model] { return model->IsSignedIn(); });

    // The header: the account line in semibold, the tenant below it in a smaller size.
    auto* header = new QWidget(m_menu);
    header->setObjectName(QStringLiteral("AccountHeader"));
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->setContentsMargins(12, 6, 12, 6);
    headerLayout->setSpacing(2);
    auto* account = new QLabel(header);
    account->setObjectName(QStringLiteral("AccountTextLabel"));
    QFont bold = account->font();
    bold.setWeight(QFont::DemiBold);
    account->setFont(bold);
    auto* tenant = new QLabel(header);
    tenant->setObjectName(QStringLiteral("TenantTextLabel"));
    tenant->setStyleSheet(QStringLiteral("font-size: 12px;"));
    headerLayout->addWidget(account);
    headerLayout->addWidget(tenant);
    binder->Text(account, *model, "AccountText", [model] { return model->AccountText(); });
    binder->Text(tenant, *model, "TenantText", [model] { return model->TenantText().value_or(QString()); });
    binder->Visible(tenant, *model, "TenantText", [model] { return model->TenantText().has_value(); });
    auto* headerItem = new QWidgetAction(m_menu);
    headerItem->setDefaultWidget(header);
    headerItem->setEnabled(false);
    m_menu->addAction(headerItem);
    QAction* separator = m_menu->addSeparator();

    QAction* signIn = m_menu->addAction(QStringLiteral("Sign in"));
    QAction* cancel = m_menu->addAction(QStringLiteral("Cancel sign in"));
    QAction* settings = m_menu->addAction(QStringLiteral("Settings..."));
    QAction* signOut = m_menu->addAction(QStringLiteral("Sign out"));
    signIn->setObjectName(QStringLiteral("SignInItem"));
    cancel->setObjectName(QStringLiteral("CancelSignInItem"));
    settings->setObjectName(QStringLiteral("SettingsItem"));
    signOut->setObjectName(QStringLiteral("SignOutItem"));
    binder->Run(signIn, model->SignInCommand());
    binder->Run(cancel, model->SignInCancelCommand());
    binder->Run(signOut, model->SignOutCommand());
    auto visible = [binder, model](QAction* item, std::string_view name, std::function<bool()> shown) {
        binder->Watch(*model, name, [item, shown] { item->setVisible(shown()); });
    };
    visible(headerItem, "IsSignedIn", [model] { return model->IsSignedIn(); });
    visible(separator, "IsSignedIn", [model] { return model->IsSignedIn(); });
    visible(signIn, "IsSignedIn", [model] { return !model->IsSignedIn(); });
    visible(cancel, "IsBusy", [model] { return model->IsBusy(); });
    visible(signOut, "IsSignedIn", [model] { return model->IsSignedIn(); });
    connect(settings, &QAction::triggered, this, &AccountMenu::SettingsClick);
    connect(m_button, &QPushButton::clicked, this, &AccountMenu::OpenMenu);
}

void AccountMenu::OpenMenu()
{
    const QSize size = m_menu->sizeHint();
    m_menu->popup(m_button->mapToGlobal(QPoint(m_button->width() - size.width(), m_button->height())));
}

} // namespace Tessary::Desktop::Views
