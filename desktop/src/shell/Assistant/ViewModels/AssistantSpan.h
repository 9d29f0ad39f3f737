#pragma once

#include <QString>

namespace Tessary::Desktop::ViewModels {

// One run of a prose block: plain text, or inline code without its backticks.
struct AssistantSpan {
    bool IsCode = false;
    QString Text{};

    friend bool operator==(const AssistantSpan&, const AssistantSpan&) = default;
};

} // namespace Tessary::Desktop::ViewModels
