#pragma once

#include "platform/mvvm/ViewModelBase.h"

#include <QString>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// One line of the comparison editor's table list: a table that pairs, and its tick.
class TableTickViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    TableTickViewModel(QString name, QString detail, bool isChecked, QObject* parent = nullptr);

    const QString& Name() const { return m_name; }
    const QString& Detail() const { return m_detail; }
    // The name upper-cased once, for filtering ignoring case.
    const QString& Key() const { return m_key; }
    bool IsShown() const { return m_isShown; }
    void SetIsShown(bool value) { SetProperty(m_isShown, value, "IsShown"); }
    bool IsChecked() const { return m_isChecked; }
    void SetIsChecked(bool value) { SetProperty(m_isChecked, value, "IsChecked"); }

private:
    QString m_name;
    QString m_detail;
    QString m_key;
    bool m_isShown = true;
    bool m_isChecked;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
