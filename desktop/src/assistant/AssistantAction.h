#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace Tessary::Assistant {

// An action offered to the model as a tool.
struct AssistantAction {
    QString Name{};
    QString Description{};
    // A JSON Schema object, as JSON text, describing the arguments.
    QString Parameters{};
    // Running it changes something, so a call waits for the user's decision.
    bool Changes = false;

    friend bool operator==(const AssistantAction&, const AssistantAction&) = default;
    QString ToString() const;
};

// A shared read-only list; records holding one compare it by identity, not by content.
using AssistantActionList = std::shared_ptr<const QList<AssistantAction>>;

inline AssistantActionList MakeActionList(QList<AssistantAction> actions)
{
    return std::make_shared<const QList<AssistantAction>>(std::move(actions));
}

} // namespace Tessary::Assistant
