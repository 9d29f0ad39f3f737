#pragma once

#include "platform/mvvm/Command.h"
#include "platform/mvvm/ObservableList.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QObject>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string_view>

class QAbstractButton;
class QAbstractItemView;
class QAction;
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

namespace Tessary::Platform::Ui {

class ElidingLabel;

// Ties widgets to a view model's properties and commands. Made by a view and parented to it;
// every binding applies at once and again whenever the named property changes, and dies with
// the view or the view model, whichever goes first. Two-way bindings never echo: a value the
// binding writes into a widget is not written back, and a widget edit is written only when it
// differs from the view model's value.
class Binder : public QObject {
    Q_OBJECT
public:
    explicit Binder(QWidget* view);

    void Watch(Mvvm::ViewModelBase& model, std::string_view name, std::function<void()> apply);
    void Watch(Mvvm::ViewModelBase& model, std::initializer_list<std::string_view> names,
               std::function<void()> apply);

    // Always plain text.
    void Text(QLabel* label, Mvvm::ViewModelBase& model, std::string_view name, std::function<QString()> text);
    void Text(ElidingLabel* label, Mvvm::ViewModelBase& model, std::string_view name,
              std::function<QString()> text);
    void ToolTip(QWidget* widget, Mvvm::ViewModelBase& model, std::string_view name,
                 std::function<QString()> text);
    void Visible(QWidget* widget, Mvvm::ViewModelBase& model, std::string_view name, std::function<bool()> visible);
    void Enabled(QWidget* widget, Mvvm::ViewModelBase& model, std::string_view name, std::function<bool()> enabled);
    void Class(QWidget* widget, const QString& styleClass, Mvvm::ViewModelBase& model, std::string_view name,
               std::function<bool()> on);

    void TwoWay(QLineEdit* edit, Mvvm::ViewModelBase& model, std::string_view name, std::function<QString()> get,
                std::function<void(const QString&)> set);
    void TwoWay(QPlainTextEdit* edit, Mvvm::ViewModelBase& model, std::string_view name, std::function<QString()> get,
                std::function<void(const QString&)> set);
    void TwoWay(QAbstractButton* checkable, Mvvm::ViewModelBase& model, std::string_view name,
                std::function<bool()> get, std::function<void(bool)> set);
    // The combo box's selected index; -1 selects nothing.
    void TwoWay(QComboBox* combo, Mvvm::ViewModelBase& model, std::string_view name, std::function<int()> get,
                std::function<void(int)> set);

    // An editable combo box's text, both ways; picking an item counts as typing it.
    void EditText(QComboBox* editable, Mvvm::ViewModelBase& model, std::string_view name, std::function<QString()> get,
                  std::function<void(const QString&)> set);
    // The combo box's items follow the list; an editable box keeps the text typed in it.
    void Items(QComboBox* combo, Mvvm::ObservableList<QString>* items);

    // The group's checked button by its id (-1: none checked), both ways, following every named
    // property. A click writes its id once; the model's own steps on the way are not shown.
    void TwoWay(QButtonGroup* group, Mvvm::ViewModelBase& model, std::initializer_list<std::string_view> names,
                std::function<int()> get, std::function<void(int)> set);

    // A three-state box: none shows the mixed state. A click never makes it mixed: from mixed
    // or off it sets true, from on false; the box then shows what the model holds.
    void TriState(QCheckBox* box, Mvvm::ViewModelBase& model, std::string_view name,
                  std::function<std::optional<bool>()> get, std::function<void(bool)> set);
    // What a click on a three-state box sets, for boxes that are painted rather than widgets.
    static bool NextTick(std::optional<bool> now) { return !now || !*now; }
    // The item view's selected row (-1: none), both ways. Bind once the view has its rows, before
    // anything connects to its selection model or sizes its header sections: the view is given
    // its rows again, with a new selection model.
    // A reset, removal, move or re-layout of the rows never writes back: the view selects the
    // model's row again once the rows have settled.
    void Selection(QAbstractItemView* view, Mvvm::ViewModelBase& model, std::string_view name,
                   std::function<int()> get, std::function<void(int)> set);

    // Enabled follows CanExecute; a click or trigger executes with the parameter of that moment.
    void Run(QAbstractButton* button, Mvvm::Command* command, std::function<QVariant()> parameter = {});
    void Run(QAction* action, Mvvm::Command* command, std::function<QVariant()> parameter = {});
};

} // namespace Tessary::Platform::Ui
