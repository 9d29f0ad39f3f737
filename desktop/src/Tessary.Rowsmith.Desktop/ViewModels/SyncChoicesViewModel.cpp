#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"

#include "Tessary.Rowsmith.Desktop/Services/IRowsmithWindows.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/FileNameRules.h"
#include "platform/mvvm/AsyncRelayCommand.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>

namespace Tessary::Rowsmith::Desktop::ViewModels {

SyncChoicesViewModel::SyncChoicesViewModel(Services::IRowsmithWindows& windows, QString title, QString detail, bool canBackUp,
                                           Services::SyncDefaults defaults, QString scriptName, bool fireTriggers,
                                           QObject* parent)
    : ViewModelBase(parent), m_windows(windows), m_title(std::move(title)), m_detail(std::move(detail)), m_canBackUp(canBackUp),
      m_storedBackUp(defaults.BackUp), m_backUp(canBackUp && defaults.BackUp), m_compareAfter(defaults.CompareAfter),
      m_keepScript(defaults.KeepScript), m_scriptName(std::move(scriptName)),
      m_scriptFolder(defaults.ScriptFolder && !defaults.ScriptFolder->trimmed().isEmpty() ? *defaults.ScriptFolder
                                                                                         : DefaultFolder()),
      m_fireTriggers(fireTriggers)
{
}

QString SyncChoicesViewModel::TablesText() const
{
    // Enough names to check at a glance; a long list would push the buttons off the window.
    constexpr qsizetype Shown = 5;
    if (m_tables.isEmpty())
        return {};
    QString text = QStringLiteral("Tables: ") + m_tables.mid(0, Shown).join(QStringLiteral(", "));
    if (m_tables.size() > Shown)
        text += QStringLiteral(" and ") + QString::number(m_tables.size() - Shown) + QStringLiteral(" more");
    return text + u'.';
}

QString SyncChoicesViewModel::BackUpNote() const
{
    return m_canBackUp ? QStringLiteral("A copy-only backup, in the server's default backup folder, so your own backups are "
                                        "not affected. If it fails, nothing is synced.")
                       : QStringLiteral("Azure SQL keeps its own point-in-time backups, so Tessary does not back it up.");
}

std::optional<QString> SyncChoicesViewModel::ScriptPath() const
{
    if (!m_keepScript)
        return std::nullopt;
    QString name = m_scriptName.trimmed();
    if (!name.endsWith(QStringLiteral(".sql"), Qt::CaseInsensitive))
        name += QStringLiteral(".sql");
    return QDir(m_scriptFolder.trimmed()).filePath(name);
}

Services::SyncDefaults SyncChoicesViewModel::Defaults() const
{
    Services::SyncDefaults defaults;
    // Unticked only because this target cannot be backed up: that says nothing about the next one.
    defaults.BackUp = m_canBackUp ? m_backUp : m_storedBackUp;
    defaults.CompareAfter = m_compareAfter;
    defaults.KeepScript = m_keepScript;
    defaults.ScriptFolder = m_scriptFolder.trimmed();
    return defaults;
}

bool SyncChoicesViewModel::Confirm()
{
    if (m_keepScript) {
        if (m_scriptName.trimmed().isEmpty() || m_scriptFolder.trimmed().isEmpty()) {
            SetError(QStringLiteral("Give the copy of the script a name and a folder, or clear Save a copy of the sync script."));
            return false;
        }
        if (FileNameRules::HasForbidden(m_scriptName)) {
            SetError(QStringLiteral("The script's name holds a character no file name can."));
            return false;
        }
        // The engine moves the kept copy over whatever has that name; a save picker would ask first.
        const QFileInfo existing(*ScriptPath());
        if (existing.exists() || existing.isSymLink()) {
            SetError(QStringLiteral("There is already a file named %1 in that folder. Give the copy another name.")
                         .arg(existing.fileName()));
            return false;
        }
    }
    SetError(std::nullopt);
    m_confirmed = true;
    return true;
}

Platform::Mvvm::AsyncRelayCommand* SyncChoicesViewModel::BrowseCommand()
{
    if (!m_browseCommand)
        m_browseCommand = new Platform::Mvvm::AsyncRelayCommand(std::function<QCoro::Task<>()>([this] { return BrowseAsync(); }),
                                                                {}, this);
    return m_browseCommand;
}

QCoro::Task<> SyncChoicesViewModel::BrowseAsync()
{
    QPointer<SyncChoicesViewModel> self(this);
    const std::optional<QString> folder =
        co_await m_windows.PickFolderAsync(QStringLiteral("Folder for the copy of the sync script"), m_scriptFolder);
    if (self && folder)
        self->SetScriptFolder(*folder);
}

QString SyncChoicesViewModel::DefaultFolder()
{
    QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (documents.isEmpty())
        documents = QDir::homePath();
    return QDir(documents).filePath(QStringLiteral("Tessary/Rowsmith/Scripts"));
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
