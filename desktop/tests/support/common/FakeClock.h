#pragma once

#include "platform/core/Clock.h"

#include <QDateTime>
#include <mutex>

namespace Tessary::Tests {

// A clock that stands still until told: Now() is the set time, in the set UTC offset.
class FakeClock final : public Platform::Core::Clock {
public:
    // Local date and time with their offset from UTC in seconds (3600 for "+01:00").
    FakeClock(QDate date, QTime time, int offsetSeconds = 0);

    QDateTime Now() const override;
    void Set(QDate date, QTime time, int offsetSeconds);
    void AdvanceMs(qint64 milliseconds);

private:
    mutable std::mutex m_lock;
    QDateTime m_now;
};

} // namespace Tessary::Tests
