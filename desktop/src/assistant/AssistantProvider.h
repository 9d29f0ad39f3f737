#pragma once

#include <QString>
#include <QtGlobal>

namespace Tessary::Assistant {

// The language-model provider the user picked.
enum class AssistantProvider : qint32 {
    Anthropic = 0,
    OpenAI = 1,
};

// The member's name ("Anthropic", "OpenAI"); another value prints as its number.
QString ToString(AssistantProvider provider);

} // namespace Tessary::Assistant
