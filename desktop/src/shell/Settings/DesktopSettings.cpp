#include "shell/Settings/DesktopSettings.h"

namespace Tessary::Desktop::Settings {
namespace {

QString BoolText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

QString DesktopSettings::ToString() const
{
    return QStringLiteral("DesktopSettings { TenantId = ") + TenantId.value_or(QString()) +
           QStringLiteral(", RulesFile = ") + RulesFile.value_or(QString()) + QStringLiteral(", UseAzureCli = ") +
           BoolText(UseAzureCli) + QStringLiteral(", Theme = ") +
           NameOf(Theme).value_or(QString::number(static_cast<int>(Theme))) + QStringLiteral(", Diagnostics = ") +
           BoolText(Diagnostics) + QStringLiteral(" }");
}

size_t qHash(const DesktopSettings& s, size_t seed) noexcept
{
    return qHashMulti(seed, s.TenantId.value_or(QString()), s.TenantId.has_value(), s.RulesFile.value_or(QString()),
                      s.RulesFile.has_value(), s.UseAzureCli, static_cast<int>(s.Theme), s.Diagnostics);
}

} // namespace Tessary::Desktop::Settings
