#pragma once

#include <QString>

#include <exception>
#include <functional>

// The one road of failures that escaped a command body, a window handler or a fire-and-forget
// task on the UI thread: the crash handler installs its handler here at start-up, so nothing that
// escapes is ever dropped.
namespace Tessary::Platform::Mvvm::UnhandledFailure {

using Handler = std::function<void(std::exception_ptr)>;

// Replaces the handler (an empty one restores the default, which writes a warning through the
// message filter).
void SetHandler(Handler handler);

// Makes a failure's message safe for standard error, which the desktop session may keep in its
// journal: the crash handler installs the secret scrubber here. Until one is set (or when it
// fails) a warning names the failure's kind only.
using MessageFilter = std::function<QString(const QString&)>;
void SetMessageFilter(MessageFilter filter);

// Hands the failure to the handler; never throws. A handler that throws is itself reported as a
// warning, so a broken crash path cannot loop.
void Report(std::exception_ptr failure) noexcept;

// Runs fn and reports whatever escapes it.
void Guard(const std::function<void()>& fn) noexcept;

} // namespace Tessary::Platform::Mvvm::UnhandledFailure
