#pragma once

#include "assistant/AssistantSettings.h"

#include <QString>

#include <optional>

namespace Tessary::Assistant {

// "assistant.json": read and written synchronously on the UI thread.
class AssistantSettingsStore {
public:
    explicit AssistantSettingsStore(QString path) : m_path(std::move(path)) {}

    const QString& Path() const noexcept { return m_path; }

    // The saved settings, unchecked; none when there is no file or it holds no valid settings. A
    // file that cannot be opened or read throws its I/O failure.
    std::optional<AssistantSettings> Load() const;

    // Checks the settings (a refusal throws and writes nothing), writes them through a temporary
    // file moved over the old one and gives them as checked. A failed write leaves the file as it was.
    AssistantSettings Save(const AssistantSettings& settings) const;

private:
    QString m_path;
};

} // namespace Tessary::Assistant
