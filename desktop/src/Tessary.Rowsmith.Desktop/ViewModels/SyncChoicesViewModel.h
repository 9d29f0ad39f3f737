#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SyncDefaults.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <optional>

namespace Tessary::Platform::Mvvm {
class AsyncRelayCommand;
}

namespace Tessary::Rowsmith::Desktop::Services {
class IRowsmithWindows;
}

namespace Tessary::Rowsmith::Desktop::ViewModels {

// The sync dialog's question and options. Confirm() checks them; the open comparison then reads
// Confirmed, the options, ScriptPath and Defaults. UI thread only.
class SyncChoicesViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    SyncChoicesViewModel(Services::IRowsmithWindows& windows, QString title, QString detail, bool canBackUp,
                         Services::SyncDefaults defaults, QString scriptName, bool fireTriggers, QObject* parent = nullptr);

    const QString& Title() const { return m_title; }
    const QString& Detail() const { return m_detail; }
    bool CanBackUp() const { return m_canBackUp; }
    QString BackUpNote() const;
    // The tables the sync changes, in the comparison's order.
    const QStringList& Tables() const { return m_tables; }
    void SetTables(QStringList value) { SetProperty(m_tables, std::move(value), "Tables"); }
    // "Tables: " and the first few names, then "and N more"; empty when no table is given.
    QString TablesText() const;

    bool BackUp() const { return m_backUp; }
    void SetBackUp(bool value) { SetProperty(m_backUp, value, "BackUp"); }
    bool CompareAfter() const { return m_compareAfter; }
    void SetCompareAfter(bool value) { SetProperty(m_compareAfter, value, "CompareAfter"); }
    bool KeepScript() const { return m_keepScript; }
    void SetKeepScript(bool value) { SetProperty(m_keepScript, value, "KeepScript"); }
    const QString& ScriptName() const { return m_scriptName; }
    void SetScriptName(const QString& value) { SetProperty(m_scriptName, value, "ScriptName"); }
    const QString& ScriptFolder() const { return m_scriptFolder; }
    void SetScriptFolder(const QString& value) { SetProperty(m_scriptFolder, value, "ScriptFolder"); }
    bool FireTriggers() const { return m_fireTriggers; }
    void SetFireTriggers(bool value) { SetProperty(m_fireTriggers, value, "FireTriggers"); }
    const std::optional<QString>& Error() const { return m_error; }
    bool Confirmed() const { return m_confirmed; }

    // None while no copy is kept; else the folder joined with the name, ".sql" added when missing.
    std::optional<QString> ScriptPath() const;
    // The choices to remember. A target that cannot be backed up keeps the stored BackUp.
    Services::SyncDefaults Defaults() const;
    // True when the sync may go on; otherwise Error says why and every option stays.
    bool Confirm();

    Platform::Mvvm::AsyncRelayCommand* BrowseCommand();
    QCoro::Task<> BrowseAsync();

    // The documents folder (else the home folder) joined with Tessary/Rowsmith/Scripts.
    static QString DefaultFolder();

private:
    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }

    Services::IRowsmithWindows& m_windows;
    QString m_title;
    QString m_detail;
    QStringList m_tables;
    bool m_canBackUp;
    bool m_storedBackUp;
    bool m_backUp;
    bool m_compareAfter;
    bool m_keepScript;
    QString m_scriptName;
    QString m_scriptFolder;
    bool m_fireTriggers;
    std::optional<QString> m_error;
    bool m_confirmed = false;
    Platform::Mvvm::AsyncRelayCommand* m_browseCommand = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
