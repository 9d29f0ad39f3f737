#pragma once

#include "platform/mvvm/Background.h"

#include <QCoro/QCoroTask>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// Background::Run as a task: the job and the token are copied into the task, so a caller may
// make the task from a temporary lambda and await it later, or more than once over.
template <class Job>
auto OnPool(Job job, Platform::Core::CancellationToken token)
    -> QCoro::Task<Platform::Mvvm::Background::Detail::ResultOf<Job>>
{
    co_return co_await Platform::Mvvm::Background::Run(std::move(job), std::move(token));
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
