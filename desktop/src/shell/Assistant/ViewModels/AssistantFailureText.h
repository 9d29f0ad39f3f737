#pragma once

#include <QString>

#include <exception>

namespace Tessary::Desktop::ViewModels {

// What the assistant's screens show for a failure: an AssistantException's own sentence, else the
// shell's short text (which also logs the failure).
QString AssistantFailureText(const std::exception_ptr& failure);

} // namespace Tessary::Desktop::ViewModels
