#include "support/desktop/ScriptedWindows.h"

namespace Tessary::Rowsmith::Desktop::Testing {

using Services::ScriptAction;
using Services::SqlPasswordAnswer;

namespace {

template <class T>
T Next(QList<T>& queue, T empty)
{
    return queue.isEmpty() ? empty : queue.takeFirst();
}

} // namespace

std::optional<QString> ScriptedWindows::NextPath()
{
    return Next(Paths, std::optional<QString>());
}

QCoro::Task<> ScriptedWindows::ShowPickDatabaseAsync(ViewModels::PickDatabaseViewModel* viewModel)
{
    Calls.append(QStringLiteral("ShowPickDatabase"));
    if (OnPickDatabase)
        OnPickDatabase(viewModel);
    co_return;
}

QCoro::Task<std::optional<SqlPasswordAnswer>> ScriptedWindows::AskPasswordAsync(QString server, QString user,
                                                                               std::optional<QString> reason)
{
    Calls.append(QStringLiteral("AskPassword ") + server + u'|' + user + u'|' + reason.value_or(QStringLiteral("-")));
    if (OnPassword)
        OnPassword();
    co_return Next(Passwords, std::optional<SqlPasswordAnswer>());
}

QCoro::Task<std::optional<QString>> ScriptedWindows::AskTextAsync(QString title, QString prompt, QString value)
{
    Calls.append(QStringLiteral("AskText ") + title + u'|' + prompt + u'|' + value);
    co_return Next(Texts, std::optional<QString>());
}

QCoro::Task<ScriptAction> ScriptedWindows::ShowScriptAsync(QString title, QString note, QString script)
{
    Calls.append(QStringLiteral("ShowScript ") + title + u'|' + note);
    ScriptTexts.append(script);
    co_return Next(Scripts, ScriptAction::Close);
}

QCoro::Task<std::optional<QStringList>> ScriptedWindows::PickColumnsAsync(QString title, QList<Services::ColumnChoice>)
{
    Calls.append(QStringLiteral("PickColumns ") + title);
    co_return Next(Columns, std::optional<QStringList>());
}

QCoro::Task<std::optional<QString>> ScriptedWindows::PickSaveScriptAsync(QString suggestedName)
{
    Calls.append(QStringLiteral("PickSaveScript ") + suggestedName);
    co_return NextPath();
}

QCoro::Task<> ScriptedWindows::ShowComparisonSettingsAsync(ViewModels::ComparisonSettingsViewModel* viewModel)
{
    Calls.append(QStringLiteral("ShowComparisonSettings"));
    if (OnComparisonSettings)
        OnComparisonSettings(viewModel);
    co_return;
}

QCoro::Task<> ScriptedWindows::ShowSyncAsync(ViewModels::SyncChoicesViewModel* viewModel)
{
    Calls.append(QStringLiteral("ShowSync"));
    if (OnSync)
        OnSync(viewModel);
    co_return;
}

QCoro::Task<std::optional<QString>> ScriptedWindows::PickFolderAsync(QString title, std::optional<QString> startFolder)
{
    Calls.append(QStringLiteral("PickFolder ") + title + u'|' + startFolder.value_or(QStringLiteral("-")));
    co_return NextPath();
}

QCoro::Task<std::optional<QString>> ScriptedWindows::PickProjectAsync()
{
    Calls.append(QStringLiteral("PickProject"));
    co_return NextPath();
}

QCoro::Task<std::optional<QString>> ScriptedWindows::PickSaveProjectAsync(QString suggestedName)
{
    Calls.append(QStringLiteral("PickSaveProject ") + suggestedName);
    co_return NextPath();
}

QCoro::Task<> ScriptedWindows::OpenFileAsync(QString path)
{
    Calls.append(QStringLiteral("OpenFile ") + path);
    co_return;
}

} // namespace Tessary::Rowsmith::Desktop::Testing
