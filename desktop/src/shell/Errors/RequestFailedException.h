#pragma once

#include "platform/core/Exception.h"

namespace Tessary::Desktop::Errors {

// A failed request to an Azure service, carrying the service's own (possibly multi-line) message.
// The screen shows only its first line, or a sentence for a firewall refusal (ErrorText::Short).
class RequestFailedException : public Platform::Core::Exception {
public:
    using Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Azure.RequestFailedException")
};

} // namespace Tessary::Desktop::Errors
