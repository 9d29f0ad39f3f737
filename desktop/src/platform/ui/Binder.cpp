#include "platform/ui/Binder.h"

#include "platform/mvvm/UnhandledFailure.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"

#include <QAbstractButton>
#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <memory>
#include <vector>

namespace Tessary::Platform::Ui {
namespace {

using Mvvm::UnhandledFailure::Guard;

// Set while a binding writes into its widget, so the widget's own signal is not taken as an edit.
struct EchoGuard {
    bool applying = false;
};

// Puts value() into the widget through set() now and after every change, while the widget lives.
template <class Widget, class Value, class Set>
void OneWay(Binder& binder, Widget* widget, Mvvm::ViewModelBase& model, std::string_view name,
            std::function<Value()> value, Set set)
{
    QPointer<Widget> target(widget);
    binder.Watch(model, name, [target, value = std::move(value), set] {
        if (target)
            set(target.data(), value());
    });
}

// Enables the control while the command can execute and executes it when the control fires.
template <class Control, class Signal>
void RunOn(Binder& binder, Control* control, Signal fired, Mvvm::Command* command, std::function<QVariant()> parameter)
{
    QPointer<Control> target(control);
    QPointer<Mvvm::Command> source(command);
    auto value = [parameter = std::move(parameter)] { return parameter ? parameter() : QVariant(); };
    auto refresh = [target, source, value] {
        if (target && source)
            target->setEnabled(source->CanExecute(value()));
    };
    refresh();
    QObject::connect(command, &Mvvm::Command::CanExecuteChanged, &binder, refresh);
    QObject::connect(control, fired, &binder, [source, value] {
        if (source)
            source->Execute(value());
    });
}

} // namespace

Binder::Binder(QWidget* view) : QObject(view) {}

void Binder::Watch(Mvvm::ViewModelBase& model, std::string_view name, std::function<void()> apply)
{
    Watch(model, {name}, std::move(apply));
}

void Binder::Watch(Mvvm::ViewModelBase& model, std::initializer_list<std::string_view> names,
                   std::function<void()> apply)
{
    std::vector<std::string> watched(names.begin(), names.end());
    apply();
    connect(&model, &Mvvm::ViewModelBase::PropertyChanged, this,
            [watched = std::move(watched), apply](std::string_view changed) {
                for (const auto& name : watched) {
                    if (name == changed) {
                        Guard(apply);
                        return;
                    }
                }
            });
}

void Binder::Text(QLabel* label, Mvvm::ViewModelBase& model, std::string_view name, std::function<QString()> text)
{
    label->setTextFormat(Qt::PlainText);
    OneWay(*this, label, model, name, std::move(text), [](QLabel* target, const QString& value) { target->setText(value); });
}

void Binder::Text(ElidingLabel* label, Mvvm::ViewModelBase& model, std::string_view name,
                  std::function<QString()> text)
{
    OneWay(*this, label, model, name, std::move(text),
           [](ElidingLabel* target, const QString& value) { target->SetText(value); });
}

void Binder::ToolTip(QWidget* widget, Mvvm::ViewModelBase& model, std::string_view name,
                     std::function<QString()> text)
{
    OneWay(*this, widget, model, name, std::move(text),
           [](QWidget* target, const QString& value) { PlainText::SetToolTip(target, value); });
}

void Binder::Visible(QWidget* widget, Mvvm::ViewModelBase& model, std::string_view name,
                     std::function<bool()> visible)
{
    OneWay(*this, widget, model, name, std::move(visible), [](QWidget* target, bool value) { target->setVisible(value); });
}

void Binder::Enabled(QWidget* widget, Mvvm::ViewModelBase& model, std::string_view name,
                     std::function<bool()> enabled)
{
    OneWay(*this, widget, model, name, std::move(enabled), [](QWidget* target, bool value) { target->setEnabled(value); });
}

void Binder::Class(QWidget* widget, const QString& styleClass, Mvvm::ViewModelBase& model, std::string_view name,
                   std::function<bool()> on)
{
    OneWay(*this, widget, model, name, std::move(on),
           [styleClass](QWidget* target, bool value) { StyleClass::Set(target, styleClass, value); });
}

void Binder::TwoWay(QLineEdit* edit, Mvvm::ViewModelBase& model, std::string_view name,
                    std::function<QString()> get, std::function<void(const QString&)> set)
{
    auto guard = std::make_shared<EchoGuard>();
    QPointer<QLineEdit> target(edit);
    Watch(model, name, [target, guard, get] {
        if (!target || target->text() == get())
            return;
        guard->applying = true;
        target->setText(get());
        guard->applying = false;
    });
    QPointer<Mvvm::ViewModelBase> owner(&model);
    connect(edit, &QLineEdit::textChanged, this, [owner, guard, get, set](const QString& text) {
        if (guard->applying || !owner || get() == text)
            return;
        Guard([&] { set(text); });
    });
}

void Binder::TwoWay(QPlainTextEdit* edit, Mvvm::ViewModelBase& model, std::string_view name,
                    std::function<QString()> get, std::function<void(const QString&)> set)
{
    auto guard = std::make_shared<EchoGuard>();
    QPointer<QPlainTextEdit> target(edit);
    Watch(model, name, [target, guard, get] {
        if (!target || target->toPlainText() == get())
            return;
        guard->applying = true;
        target->setPlainText(get());
        target->moveCursor(QTextCursor::End);
        guard->applying = false;
    });
    QPointer<Mvvm::ViewModelBase> owner(&model);
    connect(edit, &QPlainTextEdit::textChanged, this, [target, owner, guard, get, set] {
        if (guard->applying || !owner || !target)
            return;
        const QString text = target->toPlainText();
        if (get() != text)
            Guard([&] { set(text); });
    });
}

void Binder::TwoWay(QAbstractButton* checkable, Mvvm::ViewModelBase& model, std::string_view name,
                    std::function<bool()> get, std::function<void(bool)> set)
{
    checkable->setCheckable(true);
    auto guard = std::make_shared<EchoGuard>();
    QPointer<QAbstractButton> target(checkable);
    Watch(model, name, [target, guard, get] {
        if (!target || target->isChecked() == get())
            return;
        guard->applying = true;
        target->setChecked(get());
        guard->applying = false;
    });
    QPointer<Mvvm::ViewModelBase> owner(&model);
    connect(checkable, &QAbstractButton::toggled, this, [owner, guard, get, set](bool checked) {
        if (guard->applying || !owner || get() == checked)
            return;
        Guard([&] { set(checked); });
    });
}

void Binder::TwoWay(QComboBox* combo, Mvvm::ViewModelBase& model, std::string_view name, std::function<int()> get,
                    std::function<void(int)> set)
{
    auto guard = std::make_shared<EchoGuard>();
    QPointer<QComboBox> target(combo);
    Watch(model, name, [target, guard, get] {
        if (!target)
            return;
        const int wanted = get() >= 0 && get() < target->count() ? get() : -1;
        if (target->currentIndex() == wanted)
            return;
        guard->applying = true;
        target->setCurrentIndex(wanted);
        guard->applying = false;
    });
    QPointer<Mvvm::ViewModelBase> owner(&model);
    connect(combo, &QComboBox::currentIndexChanged, this, [owner, guard, get, set](int index) {
        if (guard->applying || !owner || get() == index)
            return;
        Guard([&] { set(index); });
    });
}

void Binder::TwoWay(QButtonGroup* group, Mvvm::ViewModelBase& model, std::initializer_list<std::string_view> names,
                    std::function<int()> get, std::function<void(int)> set)
{
    // applying: the binding checks a button; writing: a click is being written, and the model
    // may pass through in-between states the group must not show.
    struct GroupGuard {
        bool applying = false;
        bool writing = false;
    };
    auto guard = std::make_shared<GroupGuard>();
    QPointer<QButtonGroup> target(group);
    auto apply = [target, guard, get] {
        if (!target || guard->writing)
            return;
        const int id = get();
        if (target->checkedId() == id)
            return;
        guard->applying = true;
        if (QAbstractButton* button = target->button(id)) {
            button->setChecked(true);
        } else if (QAbstractButton* checked = target->checkedButton()) {
            // An exclusive group keeps one button checked unless it lets go for a moment.
            const bool exclusive = target->exclusive();
            target->setExclusive(false);
            checked->setChecked(false);
            target->setExclusive(exclusive);
        }
        guard->applying = false;
    };
    Watch(model, names, apply);
    QPointer<Mvvm::ViewModelBase> owner(&model);
    connect(group, &QButtonGroup::idToggled, this, [owner, guard, get, set, apply](int id, bool checked) {
        if (!checked || guard->applying || !owner || get() == id)
            return;
        guard->writing = true;
        Guard([&] { set(id); });
        guard->writing = false;
        apply();
    });
}

void Binder::TriState(QCheckBox* box, Mvvm::ViewModelBase& model, std::string_view name,
                      std::function<std::optional<bool>()> get, std::function<void(bool)> set)
{
    QPointer<QCheckBox> target(box);
    auto show = [target, get] {
        if (!target)
            return;
        const std::optional<bool> value = get();
        const Qt::CheckState state = !value ? Qt::PartiallyChecked : *value ? Qt::Checked : Qt::Unchecked;
        if (target->checkState() != state)
            target->setCheckState(state);
    };
    Watch(model, name, show);
    QPointer<Mvvm::ViewModelBase> owner(&model);
    // The box's own cycle would reach mixed from off; the next value is the model's instead.
    connect(box, &QAbstractButton::clicked, this, [owner, get, set, show] {
        if (!owner)
            return;
        const bool next = NextTick(get());
        Guard([&] { set(next); });
        // The model may keep its value (nothing to tick): the box shows what it holds.
        show();
    });
}

void Binder::Run(QAbstractButton* button, Mvvm::Command* command, std::function<QVariant()> parameter)
{
    RunOn(*this, button, &QAbstractButton::clicked, command, std::move(parameter));
}

void Binder::Run(QAction* action, Mvvm::Command* command, std::function<QVariant()> parameter)
{
    RunOn(*this, action, &QAction::triggered, command, std::move(parameter));
}

} // namespace Tessary::Platform::Ui
