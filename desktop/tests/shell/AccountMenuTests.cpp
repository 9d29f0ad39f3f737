#include "shell/Views/AccountMenu.h"

#include "ShellFixture.h"
#include "foundation/Identity/ISignInService.h"
#include "platform/ui/StyleClass.h"
#include "shell/Settings/SettingsStore.h"
#include "shell/ViewModels/AccountViewModel.h"
#include "support/common/AwaitTask.h"

#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace Tessary;
using namespace Tessary::Desktop;

namespace {

class RememberedSignIn : public Core::Identity::ISignInService {
public:
    std::shared_ptr<Core::Identity::DiagnosticCredential> GetCredentialAsync(Core::Identity::SignInMode,
                                                                            Platform::Core::CancellationToken) override
    {
        return nullptr;
    }
    Core::Identity::SignInAccount SignInAsync(Platform::Core::CancellationToken) override { return {}; }
    std::optional<Core::Identity::SignInAccount> GetAccountAsync(Platform::Core::CancellationToken) override
    {
        return Core::Identity::SignInAccount{QStringLiteral("<b>ann</b>"), QStringLiteral("t1")};
    }
    bool SignOut() override { return true; }
};

QStringList VisibleItems(QMenu* menu)
{
    QStringList items;
    for (QAction* a : menu->actions())
        if (a->isVisible())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text().isEmpty() ? QStringLiteral("header") : a->text());
    return items;
}

class AccountMenuTest : public Tests::ShellFixture {};

} // namespace

TEST_F(AccountMenuTest, ItemsFollowTheSignInStateAndSettingsRaisesSettingsClick)
{
    RememberedSignIn service;
    Settings::SettingsStore store(m_folder.File("desktop.json"));
    ViewModels::AccountViewModel model(service, store);
    QWidget window;
    auto* menu = new Views::AccountMenu(&model, &window);
    window.show();
    EXPECT_EQ(VisibleItems(menu->Menu()), (QStringList{"Sign in", "Settings..."}));
    EXPECT_EQ(menu->Button()->accessibleName(), "Account");
    EXPECT_EQ(menu->Button()->toolTip(), "Not signed in");
    EXPECT_FALSE(Platform::Ui::StyleClass::Has(menu->Button(), "accent"));

    Tests::Await(model.RefreshAsync({}));
    EXPECT_EQ(VisibleItems(menu->Menu()), (QStringList{"header", "-", "Settings...", "Sign out"}));
    EXPECT_TRUE(Platform::Ui::StyleClass::Has(menu->Button(), "accent"));
    EXPECT_TRUE(menu->Button()->toolTip().contains("&lt;b&gt;ann")) << "user names are never markup";

    QSignalSpy settings(menu, &Views::AccountMenu::SettingsClick);
    menu->findChild<QAction*>("SettingsItem")->trigger();
    EXPECT_EQ(settings.count(), 1);
}
