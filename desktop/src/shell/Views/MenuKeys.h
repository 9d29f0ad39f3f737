#pragma once

#include "platform/mvvm/Command.h"

#include <QList>
#include <QPointer>
#include <QVariant>

class QAction;
class QMenu;
class QMenuBar;
class QWidget;

namespace Tessary::Desktop::Views {

// Makes the key gestures of a window's menu bar work as the window's own key bindings, tested
// on every press: a gesture runs its item's command only while the item is enabled, has a
// command and that command can execute with the item's parameter. A menu bar that the platform
// exports (shown by a system menu bar) handles its gestures itself and gets none.
class MenuKeys {
public:
    // The command (and parameter) a menu item runs; enabled follows CanExecute, choosing the
    // item executes it.
    static void SetCommand(QAction* item, Platform::Mvvm::Command* command, QVariant parameter = {});
    static Platform::Mvvm::Command* CommandOf(const QAction* item);
    static QVariant ParameterOf(const QAction* item);

    // Adds the bindings each time the window opens.
    static void Attach(QWidget* window);
    static void Add(QWidget* window);
    // The menu bar's items depth first: an item, then the items of its own sub-menu.
    static QList<QAction*> Items(const QMenuBar* menu);
    static QList<QAction*> Items(const QMenu* menu);

    // Stands for one menu item; never raises CanExecuteChanged (the binding asks on each press).
    class MenuItemCommand : public Platform::Mvvm::Command {
    public:
        explicit MenuItemCommand(QAction* item, QObject* parent = nullptr);
        bool CanExecute(const QVariant& parameter = {}) const override;
        void Execute(const QVariant& parameter = {}) override;

    private:
        QPointer<QAction> m_item;
    };
};

} // namespace Tessary::Desktop::Views
