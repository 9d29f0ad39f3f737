#include "platform/ui/Binder.h"

#include "platform/mvvm/UnhandledFailure.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PlainText.h"
#include "platform/ui/StyleClass.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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

void Binder::Run(QAbstractButton* button, Mvvm::Command* command, std::function<QVariant()> parameter)
{
    RunOn(*this, button, &QAbstractButton::clicked, command, std::move(parameter));
}

void Binder::Run(QAction* action, Mvvm::Command* command, std::function<QVariant()> parameter)
{
    RunOn(*this, action, &QAction::triggered, command, std::move(parameter));
}

} // namespace Tessary::Platform::Ui
