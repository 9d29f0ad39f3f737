#include "assistant/Providers/StreamedCalls.h"

namespace Tessary::Assistant::Providers {

AssistantCallList StreamedCalls::Calls() const
{
    if (m_calls.empty())
        return nullptr;
    QList<AssistantCall> calls;
    for (const auto& [index, call] : m_calls)
        calls.append(AssistantCall{call.Id, call.Name, call.Arguments.isEmpty() ? QStringLiteral("{}") : call.Arguments});
    return MakeCallList(std::move(calls));
}

} // namespace Tessary::Assistant::Providers
