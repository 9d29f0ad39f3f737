#pragma once

#include "platform/core/Exceptions.h"

#include <stop_token>

namespace Tessary::Platform::Core {

// Every ...Async operation takes one of these last; a default token is never cancelled.
using CancellationToken = std::stop_token;
using CancellationTokenSource = std::stop_source;

// Runs while the token stays registered; lets blocking I/O wake on cancellation.
template <class Callback>
using CancellationRegistration = std::stop_callback<Callback>;

inline void ThrowIfCancellationRequested(const CancellationToken& token)
{
    if (token.stop_requested())
        throw OperationCanceledException();
}

} // namespace Tessary::Platform::Core
