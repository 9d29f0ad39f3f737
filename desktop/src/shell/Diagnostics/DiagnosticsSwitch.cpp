#include "shell/Diagnostics/DiagnosticsSwitch.h"

#include "foundation/Diagnostics/DiagnosticLog.h"
#include "shell/Settings/SettingsStore.h"

namespace Tessary::Desktop::Diagnostics {

using Core::Diagnostics::DiagnosticLog;

void DiagnosticsSwitch::Follow(Settings::SettingsStore& store, const std::optional<QString>& folder)
{
    Apply(store.Current().Diagnostics, folder);
    QObject::connect(&store, &Settings::SettingsStore::Changed, &store,
                     [&store, folder] { Apply(store.Current().Diagnostics, folder); });
}

void DiagnosticsSwitch::Apply(bool on, const std::optional<QString>& folder)
{
    if (on) {
        DiagnosticLog::TurnOn(folder);
        return;
    }
    const QByteArray asked = qgetenv("TESSARY_DIAGNOSTICS");
    const std::optional<QString> value =
        qEnvironmentVariableIsSet("TESSARY_DIAGNOSTICS") ? std::optional<QString>(QString::fromLocal8Bit(asked))
                                                         : std::nullopt;
    if (DiagnosticLog::IsOn() && !DiagnosticLog::IsAskedFor(value))
        DiagnosticLog::TurnOff();
}

} // namespace Tessary::Desktop::Diagnostics
