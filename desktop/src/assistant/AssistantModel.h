#pragma once

#include "assistant/AssistantTime.h"

#include <QString>

#include <optional>

namespace Tessary::Assistant {

// One model a provider offers.
struct AssistantModel {
    // The identifier that goes into the settings.
    QString Id{};
    // The name to show.
    QString Name{};
    // When the provider says the model was made.
    std::optional<AssistantTime> Released{};

    friend bool operator==(const AssistantModel&, const AssistantModel&) = default;
    QString ToString() const;
};

} // namespace Tessary::Assistant
