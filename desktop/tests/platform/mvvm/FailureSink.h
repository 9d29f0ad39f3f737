#pragma once

#include "platform/core/Exception.h"
#include "platform/mvvm/UnhandledFailure.h"

#include <QStringList>

namespace Tessary::Tests {

// Catches what reaches the unhandled-failure road during one test, by message.
class FailureSink {
public:
    FailureSink()
    {
        Platform::Mvvm::UnhandledFailure::SetHandler([this](std::exception_ptr failure) {
            try {
                std::rethrow_exception(failure);
            } catch (const std::exception& e) {
                messages << Platform::Core::MessageOf(e);
            }
        });
    }
    ~FailureSink() { Platform::Mvvm::UnhandledFailure::SetHandler({}); }
    QStringList messages;
};

} // namespace Tessary::Tests
