#include "Tessary.Rowsmith.Desktop/Views/RowsmithWindows.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonSettingsViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/PickDatabaseViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ColumnsWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonSettingsWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/PasswordWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/PickDatabaseWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/RowsmithPickers.h"
#include "Tessary.Rowsmith.Desktop/Views/ScriptWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/SyncWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/TextWindow.h"
#include "platform/ui/Dialogs.h"
#include "shell/Diagnostics/Launcher.h"

#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <memory>

namespace Tessary::Rowsmith::Desktop::Views {

using Services::ScriptAction;
using Services::SqlPasswordAnswer;

namespace {

// Shows the dialog modal over its owner and gives what answer() reads from it before it goes.
template <class Window, class Answer>
QCoro::Task<Answer> Ask(Window* window, std::function<Answer(Window&)> answer, Answer none)
{
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    QPointer<Window> alive(window);
    co_await Platform::Ui::Dialogs::ShowModalAsync(window);
    if (!alive)
        co_return none;
    Answer result = answer(*window);
    window->deleteLater();
    co_return result;
}

} // namespace

RowsmithWindows::RowsmithWindows(OwnerFunction owner) : m_owner(std::move(owner)) {}

QCoro::Task<> RowsmithWindows::ShowPickDatabaseAsync(ViewModels::PickDatabaseViewModel* viewModel)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return;
    co_await Ask<PickDatabaseWindow, bool>(new PickDatabaseWindow(viewModel, owner), [](PickDatabaseWindow&) { return true; },
                                           false);
}

QCoro::Task<std::optional<SqlPasswordAnswer>> RowsmithWindows::AskPasswordAsync(QString server, QString user,
                                                                                std::optional<QString> reason)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return std::nullopt;
    co_return co_await Ask<PasswordWindow, std::optional<SqlPasswordAnswer>>(
        new PasswordWindow(server, user, reason, owner), [](PasswordWindow& w) { return w.Answer(); }, std::nullopt);
}

QCoro::Task<std::optional<QString>> RowsmithWindows::AskTextAsync(QString title, QString prompt, QString value)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return std::nullopt;
    co_return co_await Ask<TextWindow, std::optional<QString>>(new TextWindow(title, prompt, value, owner),
                                                               [](TextWindow& w) { return w.Answer(); }, std::nullopt);
}

QCoro::Task<ScriptAction> RowsmithWindows::ShowScriptAsync(QString title, QString note, QString script)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return ScriptAction::Close;
    auto* window = new ScriptWindow(title, note, script, owner);
    QPointer<ScriptWindow> alive(window);
    const int code = co_await Platform::Ui::Dialogs::ShowModalAsync(window);
    if (alive)
        window->deleteLater();
    // Anything but the two actions (the title bar, Escape, a window gone) is a plain close.
    if (code == int(ScriptAction::Save) || code == int(ScriptAction::Sync))
        co_return static_cast<ScriptAction>(code);
    co_return ScriptAction::Close;
}

QCoro::Task<std::optional<QStringList>> RowsmithWindows::PickColumnsAsync(QString title, QList<Services::ColumnChoice> columns)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return std::nullopt;
    co_return co_await Ask<ColumnsWindow, std::optional<QStringList>>(new ColumnsWindow(title, columns, owner),
                                                                      [](ColumnsWindow& w) { return w.Answer(); }, std::nullopt);
}

QCoro::Task<std::optional<QString>> RowsmithWindows::PickSaveScriptAsync(QString suggestedName)
{
    co_return co_await Pickers::SaveFileAsync(m_owner ? m_owner() : nullptr, Pickers::SaveScript(), suggestedName);
}

QCoro::Task<> RowsmithWindows::ShowComparisonSettingsAsync(ViewModels::ComparisonSettingsViewModel* viewModel)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return;
    co_await Ask<ComparisonSettingsWindow, bool>(new ComparisonSettingsWindow(viewModel, owner),
                                                 [](ComparisonSettingsWindow&) { return true; }, false);
}

QCoro::Task<> RowsmithWindows::ShowSyncAsync(ViewModels::SyncChoicesViewModel* viewModel)
{
    QWidget* owner = m_owner ? m_owner() : nullptr;
    if (!owner)
        co_return;
    auto* window = new SyncWindow(owner);
    window->SetDataContext(viewModel);
    co_await Ask<SyncWindow, bool>(window, [](SyncWindow&) { return true; }, false);
}

QCoro::Task<std::optional<QString>> RowsmithWindows::PickFolderAsync(QString title, std::optional<QString> startFolder)
{
    co_return co_await Pickers::FolderAsync(m_owner ? m_owner() : nullptr, title, startFolder);
}

QCoro::Task<std::optional<QString>> RowsmithWindows::PickProjectAsync()
{
    co_return co_await Pickers::OpenProjectAsync(m_owner ? m_owner() : nullptr);
}

QCoro::Task<std::optional<QString>> RowsmithWindows::PickSaveProjectAsync(QString suggestedName)
{
    co_return co_await Pickers::SaveFileAsync(m_owner ? m_owner() : nullptr, Pickers::SaveProject(), suggestedName);
}

QCoro::Task<> RowsmithWindows::OpenFileAsync(QString path)
{
    if (!m_owner || !m_owner())
        co_return;
    // A file address, never a command line: the desktop's opener decides what runs it.
    Tessary::Desktop::Diagnostics::Launcher::Open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
}

} // namespace Tessary::Rowsmith::Desktop::Views
