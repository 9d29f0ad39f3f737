#pragma once

#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QStringList>

#include <functional>
#include <optional>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

class RowChoices;
class RowGridViewModel;

// One compared table that differs or failed: its counts, its detail lines, its row grid and
// whether it takes part in scripts and syncs. Takes ownership of the grid.
class TableResultViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    using Choose = std::function<QCoro::Task<>(QString table)>;
    using CanChooseTest = std::function<bool()>;

    TableResultViewModel(QString name, qint64 same, qint64 different, qint64 onlyInSource, qint64 onlyInTarget,
                         std::optional<QString> error, QStringList details, RowGridViewModel* grid, RowChoices* choices,
                         Choose chooseKey, Choose chooseFilter, CanChooseTest canChoose, QObject* parent = nullptr);

    const QString& Name() const { return m_name; }
    qint64 Same() const { return m_same; }
    qint64 Different() const { return m_different; }
    qint64 OnlyInSource() const { return m_onlyInSource; }
    qint64 OnlyInTarget() const { return m_onlyInTarget; }
    const std::optional<QString>& Error() const { return m_error; }
    const QStringList& Details() const { return m_details; }
    RowGridViewModel* Grid() const { return m_grid; }
    RowChoices* Choices() const { return m_choices; }

    bool IsChecked() const { return m_isChecked; }
    void SetIsChecked(bool value) { SetProperty(m_isChecked, value, "IsChecked"); }

    bool Failed() const { return m_error.has_value(); }
    bool CanSync() const;
    // "failed", "differs" or "same".
    QString Result() const;
    QString Counts() const;
    // The rows a sync of this table would change under its row choices; never below 0.
    qint64 Changes() const;

    Platform::Mvvm::AsyncRelayCommand* ChooseKeyCommand() const { return m_chooseKeyCommand; }
    Platform::Mvvm::AsyncRelayCommand* ChooseFilterCommand() const { return m_chooseFilterCommand; }

private:
    QString m_name;
    qint64 m_same;
    qint64 m_different;
    qint64 m_onlyInSource;
    qint64 m_onlyInTarget;
    std::optional<QString> m_error;
    QStringList m_details;
    RowGridViewModel* m_grid;
    RowChoices* m_choices;
    bool m_isChecked = false;
    Platform::Mvvm::AsyncRelayCommand* m_chooseKeyCommand;
    Platform::Mvvm::AsyncRelayCommand* m_chooseFilterCommand;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
