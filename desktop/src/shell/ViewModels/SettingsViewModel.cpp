#include "shell/ViewModels/SettingsViewModel.h"

#include "platform/core/Exceptions.h"
#include "platform/mvvm/RelayCommand.h"
#include "shell/Diagnostics/LogsFolder.h"
#include "shell/Settings/SettingsStore.h"

#include <QFileInfo>

namespace Tessary::Desktop::ViewModels {

SettingsViewModel::SettingsViewModel(Settings::SettingsStore& store, QObject* parent)
    : ViewModelBase(parent), m_store(store)
{
    const Settings::DesktopSettings current = store.Current();
    m_tenantId = current.TenantId.value_or(QString());
    m_rulesFile = current.RulesFile.value_or(QString());
    m_useAzureCli = current.UseAzureCli;
    m_themeIndex = static_cast<int>(Themes().indexOf(current.Theme));
    m_diagnostics = current.Diagnostics;
}

const QStringList& SettingsViewModel::ThemeNames()
{
    static const QStringList names{QStringLiteral("Light"), QStringLiteral("Dark"), QStringLiteral("System")};
    return names;
}

const QList<Settings::ThemeChoice>& SettingsViewModel::Themes()
{
    static const QList<Settings::ThemeChoice> themes{Settings::ThemeChoice::Light, Settings::ThemeChoice::Dark,
                                                     Settings::ThemeChoice::System};
    return themes;
}

QString SettingsViewModel::LogsFolder() const
{
    return Diagnostics::LogsFolder::Path();
}

Platform::Mvvm::RelayCommand* SettingsViewModel::SaveCommand()
{
    if (!m_saveCommand)
        m_saveCommand = new Platform::Mvvm::RelayCommand([this] { Save(); }, {}, this);
    return m_saveCommand;
}

void SettingsViewModel::Save()
{
    const QString rules = m_rulesFile.trimmed();
    if (!rules.isEmpty() && !QFileInfo(rules).isFile()) {
        SetError(QStringLiteral("Rules file not found: ") + rules);
        return;
    }
    const QString tenant = m_tenantId.trimmed();
    Settings::DesktopSettings settings;
    settings.TenantId = tenant.isEmpty() ? std::nullopt : std::optional<QString>(tenant);
    settings.RulesFile = rules.isEmpty() ? std::nullopt : std::optional<QString>(rules);
    settings.UseAzureCli = m_useAzureCli;
    settings.Theme = m_themeIndex >= 0 && m_themeIndex < Themes().size() ? Themes()[m_themeIndex]
                                                                         : Settings::ThemeChoice::System;
    settings.Diagnostics = m_diagnostics;
    try {
        m_store.Save(settings);
    } catch (const Platform::Core::IOException& e) {
        SetError(QStringLiteral("Could not save the settings: ") + e.Message());
        return;
    } catch (const Platform::Core::UnauthorizedAccessException& e) {
        SetError(QStringLiteral("Could not save the settings: ") + e.Message());
        return;
    }
    emit Saved();
}

} // namespace Tessary::Desktop::ViewModels
