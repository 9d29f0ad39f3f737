#pragma once

#include <QString>
#include <exception>

namespace Tessary::Desktop::Errors {

// The text a screen shows for a failure; the failure is written to the diagnostics log under
// "Screen" as "What the screen shows failed: …". Never throws.
class ErrorText {
public:
    static QString Short(const std::exception& failure);
    static QString Short(const std::exception_ptr& failure);
};

} // namespace Tessary::Desktop::Errors
