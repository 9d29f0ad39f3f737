#include "shell/Views/MenuKeys.h"

#include "platform/ui/Binder.h"

#include <QAction>
#include <QEvent>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>

namespace Tessary::Desktop::Views {
namespace {

constexpr const char* CommandProperty = "tessaryMenuCommand";
constexpr const char* ParameterProperty = "tessaryMenuParameter";
constexpr const char* BoundProperty = "tessaryMenuKeyBound";

QMenuBar* MenuBarOf(QWidget* window)
{
    if (auto* main = qobject_cast<QMainWindow*>(window))
        return main->menuWidget() ? qobject_cast<QMenuBar*>(main->menuWidget()) : nullptr;
    return window->findChild<QMenuBar*>(QString(), Qt::FindDirectChildrenOnly);
}

void Collect(const QList<QAction*>& actions, QList<QAction*>& into)
{
    for (QAction* action : actions) {
        if (action->isSeparator())
            continue;
        into << action;
        if (QMenu* sub = action->menu())
            Collect(sub->actions(), into);
    }
}

class OpenedWatcher : public QObject {
public:
    explicit OpenedWatcher(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show && !event->spontaneous())
            MenuKeys::Add(static_cast<QWidget*>(watched));
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void MenuKeys::SetCommand(QAction* item, Platform::Mvvm::Command* command, QVariant parameter)
{
    item->setProperty(CommandProperty, QVariant::fromValue<QObject*>(command));
    item->setProperty(ParameterProperty, parameter);
    auto* binder = new Platform::Ui::Binder(nullptr);
    binder->setParent(item);
    binder->Run(item, command, [parameter] { return parameter; });
}

Platform::Mvvm::Command* MenuKeys::CommandOf(const QAction* item)
{
    return qobject_cast<Platform::Mvvm::Command*>(item->property(CommandProperty).value<QObject*>());
}

QVariant MenuKeys::ParameterOf(const QAction* item)
{
    return item->property(ParameterProperty);
}

void MenuKeys::Attach(QWidget* window)
{
    new OpenedWatcher(window);
}

void MenuKeys::Add(QWidget* window)
{
    QMenuBar* menu = MenuBarOf(window);
    if (!menu)
        return;
    if (menu->isNativeMenuBar() && menu->platformMenuBar())
        return;
    for (QAction* item : Items(menu)) {
        if (item->shortcut().isEmpty() || item->property(BoundProperty).toBool())
            continue;
        item->setProperty(BoundProperty, true);
        // The item keeps showing its gesture, but only the window's binding answers it, so a
        // press is tested once and never taken as ambiguous.
        item->setShortcutContext(Qt::WidgetShortcut);
        auto* binding = new QShortcut(item->shortcut(), window);
        auto* command = new MenuItemCommand(item, binding);
        QObject::connect(binding, &QShortcut::activated, command, [command] { command->Execute(); });
    }
}

QList<QAction*> MenuKeys::Items(const QMenuBar* menu)
{
    QList<QAction*> items;
    Collect(menu->actions(), items);
    return items;
}

QList<QAction*> MenuKeys::Items(const QMenu* menu)
{
    QList<QAction*> items;
    Collect(menu->actions(), items);
    return items;
}

MenuKeys::MenuItemCommand::MenuItemCommand(QAction* item, QObject* parent) : Command(parent), m_item(item) {}

bool MenuKeys::MenuItemCommand::CanExecute(const QVariant&) const
{
    if (!m_item || !m_item->isEnabled())
        return false;
    Platform::Mvvm::Command* command = CommandOf(m_item);
    return command && command->CanExecute(ParameterOf(m_item));
}

void MenuKeys::MenuItemCommand::Execute(const QVariant&)
{
    if (CanExecute())
        CommandOf(m_item)->Execute(ParameterOf(m_item));
}

} // namespace Tessary::Desktop::Views
