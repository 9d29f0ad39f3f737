#pragma once

#include "Tessary.Rowsmith.Desktop/Services/ColumnChoice.h"
#include "Tessary.Rowsmith.Desktop/Services/ScriptAction.h"
#include "Tessary.Rowsmith.Desktop/Services/SqlPasswordAnswer.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace Tessary::Rowsmith::Desktop::ViewModels {
class PickDatabaseViewModel;
class ComparisonSettingsViewModel;
class SyncChoicesViewModel;
}

namespace Tessary::Rowsmith::Desktop::Services {

// Every dialog and picker the workspace opens. UI thread; each completes when its window closes,
// and at once with the empty answer (none, nothing, or Close) when there is no window to own it.
// Dialogs that take a view model give nothing: the caller reads the outcome from the view model.
class IRowsmithWindows {
public:
    virtual ~IRowsmithWindows() = default;

    virtual QCoro::Task<> ShowPickDatabaseAsync(ViewModels::PickDatabaseViewModel* viewModel) = 0;
    virtual QCoro::Task<std::optional<SqlPasswordAnswer>> AskPasswordAsync(QString server, QString user,
                                                                           std::optional<QString> reason) = 0;
    virtual QCoro::Task<std::optional<QString>> AskTextAsync(QString title, QString prompt, QString value) = 0;
    virtual QCoro::Task<ScriptAction> ShowScriptAsync(QString title, QString note, QString script) = 0;
    // The names of the ticked columns, or none when cancelled.
    virtual QCoro::Task<std::optional<QStringList>> PickColumnsAsync(QString title, QList<ColumnChoice> columns) = 0;
    virtual QCoro::Task<std::optional<QString>> PickSaveScriptAsync(QString suggestedName) = 0;
    virtual QCoro::Task<> ShowComparisonSettingsAsync(ViewModels::ComparisonSettingsViewModel* viewModel) = 0;
    virtual QCoro::Task<> ShowSyncAsync(ViewModels::SyncChoicesViewModel* viewModel) = 0;
    virtual QCoro::Task<std::optional<QString>> PickFolderAsync(QString title, std::optional<QString> startFolder) = 0;
    virtual QCoro::Task<std::optional<QString>> PickProjectAsync() = 0;
    virtual QCoro::Task<std::optional<QString>> PickSaveProjectAsync(QString suggestedName) = 0;
    // Opens the file with the system's default application; whether that worked is not reported.
    virtual QCoro::Task<> OpenFileAsync(QString path) = 0;
};

} // namespace Tessary::Rowsmith::Desktop::Services
