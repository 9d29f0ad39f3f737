#pragma once

#include "platform/core/Exception.h"

namespace Tessary::Core::Identity {

// Nobody is remembered as signed in and the browser may not be opened; the message is for the screen.
class SignInRequiredException : public Platform::Core::Exception {
public:
    SignInRequiredException() : Exception(QStringLiteral("Sign in to Tessary first.")) {}
    TESSARY_EXCEPTION_TYPE_NAME("Tessary.Core.Identity.SignInRequiredException")
};

} // namespace Tessary::Core::Identity
