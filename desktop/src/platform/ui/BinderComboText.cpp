#include "platform/ui/Binder.h"

#include "platform/mvvm/UnhandledFailure.h"

#include <QComboBox>
#include <QPointer>
#include <memory>

namespace Tessary::Platform::Ui {

void Binder::EditText(QComboBox* editable, Mvvm::ViewModelBase& model, std::string_view name,
                      std::function<QString()> get, std::function<void(const QString&)> set)
{
    editable->setEditable(true);
    auto applying = std::make_shared<bool>(false);
    QPointer<QComboBox> target(editable);
    Watch(model, name, [target, applying, get] {
        if (!target || target->currentText() == get())
            return;
        *applying = true;
        target->setEditText(get());
        *applying = false;
    });
    QPointer<Mvvm::ViewModelBase> owner(&model);
    connect(editable, &QComboBox::editTextChanged, this, [owner, applying, get, set](const QString& text) {
        if (*applying || !owner || get() == text)
            return;
        Mvvm::UnhandledFailure::Guard([&] { set(text); });
    });
}

void Binder::Items(QComboBox* combo, Mvvm::ObservableList<QString>* items)
{
    QPointer<QComboBox> target(combo);
    QPointer<Mvvm::ObservableList<QString>> source(items);
    auto refill = [target, source] {
        if (!target || !source)
            return;
        // Replacing the items would take the typed text with them.
        const QString typed = target->currentText();
        const QSignalBlocker quiet(target.data());
        target->clear();
        target->addItems(QStringList(source->Items()));
        if (target->isEditable())
            target->setEditText(typed);
        else
            target->setCurrentIndex(-1);
    };
    refill();
    connect(items, &Mvvm::ObservableListBase::Inserted, this, refill);
    connect(items, &Mvvm::ObservableListBase::Removed, this, refill);
    connect(items, &Mvvm::ObservableListBase::Replaced, this, refill);
    connect(items, &Mvvm::ObservableListBase::Reset, this, refill);
}

} // namespace Tessary::Platform::Ui
