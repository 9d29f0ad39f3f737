#pragma once

#include "shell/Settings/ThemeChoice.h"

#include <QHashFunctions>
#include <QString>
#include <optional>

namespace Tessary::Desktop::Settings {

// The five desktop settings; an immutable value, replaced whole.
struct DesktopSettings {
    std::optional<QString> TenantId;
    std::optional<QString> RulesFile;
    bool UseAzureCli = false;
    ThemeChoice Theme = ThemeChoice::System;
    bool Diagnostics = false;

    friend bool operator==(const DesktopSettings&, const DesktopSettings&) = default;
    // "DesktopSettings { TenantId = …, RulesFile = …, UseAzureCli = …, Theme = …, Diagnostics = … }".
    QString ToString() const;
};

size_t qHash(const DesktopSettings& settings, size_t seed = 0) noexcept;

} // namespace Tessary::Desktop::Settings
