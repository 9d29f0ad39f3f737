#pragma once

#include "platform/core/Exception.h"

namespace Tessary::Assistant {

// The assistant's one failure: its message is the sentence the user reads.
class AssistantException : public Platform::Core::Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Assistant.AssistantException")
};

} // namespace Tessary::Assistant
