#pragma once

#include "platform/core/Exception.h"

namespace Tessary::Platform::Secrets {

// The protected storage could not be set up, read, written or cleared.
class SecretStorageException : public Core::Exception {
public:
    using Core::Exception::Exception;
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Platform.Secrets.SecretStorageException")
};

} // namespace Tessary::Platform::Secrets
