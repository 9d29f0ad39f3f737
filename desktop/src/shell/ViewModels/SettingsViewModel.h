#pragma once

#include "platform/mvvm/ViewModelBase.h"
#include "shell/Settings/ThemeChoice.h"

#include <QStringList>
#include <optional>

namespace Tessary::Platform::Mvvm {
class RelayCommand;
}

namespace Tessary::Desktop::Settings {
class SettingsStore;
}

namespace Tessary::Desktop::ViewModels {

// The settings window's editable copy of the desktop settings; Save checks and stores them.
class SettingsViewModel : public Platform::Mvvm::ViewModelBase {
    Q_OBJECT
public:
    explicit SettingsViewModel(Settings::SettingsStore& store, QObject* parent = nullptr);

    const QString& TenantId() const { return m_tenantId; }
    void SetTenantId(QString value) { SetProperty(m_tenantId, std::move(value), "TenantId"); }
    const QString& RulesFile() const { return m_rulesFile; }
    void SetRulesFile(QString value) { SetProperty(m_rulesFile, std::move(value), "RulesFile"); }
    bool UseAzureCli() const { return m_useAzureCli; }
    void SetUseAzureCli(bool value) { SetProperty(m_useAzureCli, value, "UseAzureCli"); }
    int ThemeIndex() const { return m_themeIndex; }
    void SetThemeIndex(int value) { SetProperty(m_themeIndex, value, "ThemeIndex"); }
    bool Diagnostics() const { return m_diagnostics; }
    void SetDiagnostics(bool value) { SetProperty(m_diagnostics, value, "Diagnostics"); }
    const std::optional<QString>& Error() const { return m_error; }
    void SetError(std::optional<QString> value) { SetProperty(m_error, std::move(value), "Error"); }

    // "Light", "Dark", "System"; Themes holds the choices at the same positions.
    static const QStringList& ThemeNames();
    static const QList<Settings::ThemeChoice>& Themes();
    // The "logs" folder of the application-data folder.
    QString LogsFolder() const;

    Platform::Mvvm::RelayCommand* SaveCommand();
    void Save();

signals:
    void Saved();

private:
    Settings::SettingsStore& m_store;
    QString m_tenantId;
    QString m_rulesFile;
    bool m_useAzureCli = false;
    int m_themeIndex = -1;
    bool m_diagnostics = false;
    std::optional<QString> m_error;
    Platform::Mvvm::RelayCommand* m_saveCommand = nullptr;
};

} // namespace Tessary::Desktop::ViewModels
