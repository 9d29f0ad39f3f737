#pragma once

#include <QCoreApplication>
#include <QTest>
#include <functional>

namespace Tessary::Tests {

// Lets queued calls and coroutine continuations run until done() holds (or the time runs out).
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    return QTest::qWaitFor(done, timeoutMs);
}

// Runs everything that is queued now, and what that queues in turn, a few rounds deep.
inline void PumpQueued()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

} // namespace Tessary::Tests
