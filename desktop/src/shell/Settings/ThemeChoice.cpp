#include "shell/Settings/ThemeChoice.h"

#include "platform/core/OrdinalText.h"

namespace Tessary::Desktop::Settings {

std::optional<QString> NameOf(ThemeChoice theme)
{
    switch (theme) {
    case ThemeChoice::System:
        return QStringLiteral("System");
    case ThemeChoice::Light:
        return QStringLiteral("Light");
    case ThemeChoice::Dark:
        return QStringLiteral("Dark");
    }
    return std::nullopt;
}

std::optional<ThemeChoice> ThemeNamed(const QString& name)
{
    for (ThemeChoice theme : {ThemeChoice::System, ThemeChoice::Light, ThemeChoice::Dark})
        if (Platform::Core::OrdinalText::EqualsIgnoreCase(name, *NameOf(theme)))
            return theme;
    return std::nullopt;
}

} // namespace Tessary::Desktop::Settings
