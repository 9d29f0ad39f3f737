#pragma once

#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"

#include <functional>

class QWidget;

namespace Tessary::Rowsmith::Desktop::Views {

// The workspace's dialogs and pickers, each modal over the window the owner function gives at
// the time of the call (the last open window, else the main window). With no owner nothing is
// shown and the empty answer comes at once. Every call makes a new window, deleted once closed.
class RowsmithWindows final : public Services::IRowsmithWindows {
public:
    using OwnerFunction = std::function<QWidget*()>;
    explicit RowsmithWindows(OwnerFunction owner);

    QCoro::Task<> ShowPickDatabaseAsync(ViewModels::PickDatabaseViewModel* viewModel) override;
    QCoro::Task<std::optional<Services::SqlPasswordAnswer>> AskPasswordAsync(QString server, QString user,
                                                                             std::optional<QString> reason) override;
    QCoro::Task<std::optional<QString>> AskTextAsync(QString title, QString prompt, QString value) override;
    QCoro::Task<Services::ScriptAction> ShowScriptAsync(QString title, QString note, QString script) override;
    QCoro::Task<std::optional<QStringList>> PickColumnsAsync(QString title, QList<Services::ColumnChoice> columns) override;
    QCoro::Task<std::optional<QString>> PickSaveScriptAsync(QString suggestedName) override;
    QCoro::Task<> ShowComparisonSettingsAsync(ViewModels::ComparisonSettingsViewModel* viewModel) override;
    QCoro::Task<> ShowSyncAsync(ViewModels::SyncChoicesViewModel* viewModel) override;
    QCoro::Task<std::optional<QString>> PickFolderAsync(QString title, std::optional<QString> startFolder) override;
    QCoro::Task<std::optional<QString>> PickProjectAsync() override;
    QCoro::Task<std::optional<QString>> PickSaveProjectAsync(QString suggestedName) override;
    QCoro::Task<> OpenFileAsync(QString path) override;

private:
    OwnerFunction m_owner;
};

} // namespace Tessary::Rowsmith::Desktop::Views
