#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ColumnChoice.h"
#include "platform/mvvm/ViewModelBase.h"

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One line of the key-column picker: a column, its type and whether it is ticked.
class ColumnChoiceViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    explicit ColumnChoiceViewModel(const Services::ColumnChoice& choice, QObject* parent = nullptr)
        : ViewModelBase(parent), m_name(choice.Name), m_type(choice.Type), m_isChecked(choice.IsChecked) {}

    const QString& Name() const { return m_name; }
    const QString& Type() const { return m_type; }
    bool IsChecked() const { return m_isChecked; }
    void SetIsChecked(bool value) { SetProperty(m_isChecked, value, "IsChecked"); }

private:
    QString m_name;
    QString m_type;
    bool m_isChecked;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
