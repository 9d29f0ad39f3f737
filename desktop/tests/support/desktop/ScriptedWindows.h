#pragma once

#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace Tessary::Rowsmith::Desktop::Testing {

// A window service that opens nothing: every call is recorded as one line in Calls, and answers
// come from the queues below (an empty queue gives the empty answer, as without an owner). A
// view-model dialog runs its handler, when set, so the test can play the user.
class ScriptedWindows : public Services::IRowsmithWindows {
public:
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

    // "AskPassword server|user|reason", "PickSaveProject name", ... in call order.
    QStringList Calls;
    // The script text of every ShowScript call, in call order.
    QStringList ScriptTexts;

    QList<std::optional<Services::SqlPasswordAnswer>> Passwords;
    QList<std::optional<QString>> Texts;
    QList<Services::ScriptAction> Scripts;
    QList<std::optional<QStringList>> Columns;
    // Answers of every picker (script, folder, project, save project), in call order.
    QList<std::optional<QString>> Paths;

    std::function<void(ViewModels::PickDatabaseViewModel*)> OnPickDatabase;
    std::function<void(ViewModels::ComparisonSettingsViewModel*)> OnComparisonSettings;
    std::function<void(ViewModels::SyncChoicesViewModel*)> OnSync;
    // Runs inside AskPasswordAsync, before it answers (for example to switch comparisons).
    std::function<void()> OnPassword;

private:
    std::optional<QString> NextPath();
};

} // namespace Tessary::Rowsmith::Desktop::Testing
