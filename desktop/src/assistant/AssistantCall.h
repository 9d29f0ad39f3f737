#pragma once

#include <QList>
#include <QString>

#include <memory>

namespace Tessary::Assistant {

// One call the model made.
struct AssistantCall {
    // The provider's identifier of the call.
    QString Id{};
    QString Name{};
    // The arguments as JSON text ("{}" when the model streamed none).
    QString Arguments{};

    friend bool operator==(const AssistantCall&, const AssistantCall&) = default;
    QString ToString() const;
};

// A shared read-only list; records holding one compare it by identity, not by content.
using AssistantCallList = std::shared_ptr<const QList<AssistantCall>>;

inline AssistantCallList MakeCallList(QList<AssistantCall> calls)
{
    return std::make_shared<const QList<AssistantCall>>(std::move(calls));
}

} // namespace Tessary::Assistant
