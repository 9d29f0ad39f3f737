#pragma once

#include "platform/core/Exception.h"

namespace Tessary::Core {

// The operating system's secure store cannot be reached; the message says how to make one
// available, the inner failure says what went wrong.
class SecureStoreUnavailableException : public Platform::Core::Exception {
public:
    explicit SecureStoreUnavailableException(std::exception_ptr inner = nullptr);

    // The one message every such failure carries.
    static QString FixedMessage();

    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Core.SecureStoreUnavailableException")
};

} // namespace Tessary::Core
