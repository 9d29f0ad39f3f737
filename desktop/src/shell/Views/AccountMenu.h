#pragma once

#include <QWidget>

class QMenu;
class QPushButton;

namespace Tessary::Desktop::ViewModels {
class AccountViewModel;
}

namespace Tessary::Desktop::Views {

// The round account button in a window's header and its menu: the account, Sign in, Cancel
// sign in, Settings... and Sign out. Choosing Settings... raises SettingsClick; the hosting
// window opens the settings window.
class AccountMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr const char* HeadIcon =
        "M7.5,7 A4.5,4.5 0 1 0 16.5,7 A4.5,4.5 0 1 0 7.5,7 Z M3,21 C3,16.5 7,14 12,14 C17,14 21,16.5 21,21 Z";

    explicit AccountMenu(ViewModels::AccountViewModel* model, QWidget* parent = nullptr);

    QPushButton* Button() const { return m_button; }
    QMenu* Menu() const { return m_menu; }
    // Opens the menu below the button, aligned with its right edge.
    void OpenMenu();

signals:
    void SettingsClick();

private:
    QPushButton* m_button;
    QMenu* m_menu;
};

} // namespace Tessary::Desktop::Views
