#pragma once

#include <QString>

#include <optional>

namespace Tessary::Assistant {

// The plain shape of "assistant.json"; an absent member is none.
struct AssistantSettingsFile {
    std::optional<QString> Provider{};
    std::optional<QString> Endpoint{};
    std::optional<QString> Model{};

    friend bool operator==(const AssistantSettingsFile&, const AssistantSettingsFile&) = default;
};

} // namespace Tessary::Assistant
