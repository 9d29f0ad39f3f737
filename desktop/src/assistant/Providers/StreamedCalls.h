#pragma once

#include "assistant/AssistantCall.h"

#include <QString>

#include <map>

namespace Tessary::Assistant::Providers {

// The tool calls of one streamed answer, by the index the provider gives them.
class StreamedCalls {
public:
    struct Call {
        QString Id;
        QString Name;
        QString Arguments;
    };

    bool Has(qint32 index) const { return m_calls.contains(index); }
    Call& At(qint32 index) { return m_calls[index]; }
    void Set(qint32 index, Call call) { m_calls[index] = std::move(call); }
    qint32 Count() const { return qint32(m_calls.size()); }

    // None without calls; otherwise one call per index, ascending, "{}" for empty arguments.
    AssistantCallList Calls() const;

private:
    std::map<qint32, Call> m_calls;
};

} // namespace Tessary::Assistant::Providers
