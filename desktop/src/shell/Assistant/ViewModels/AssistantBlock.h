#pragma once

#include <QString>

namespace Tessary::Desktop::ViewModels {

// One block of a message: prose, or a fenced code block with the word after its opening fence.
struct AssistantBlock {
    bool IsCode = false;
    QString Language{};
    QString Text{};

    friend bool operator==(const AssistantBlock&, const AssistantBlock&) = default;
};

} // namespace Tessary::Desktop::ViewModels
