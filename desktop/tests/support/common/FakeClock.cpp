#include "support/common/FakeClock.h"

namespace Tessary::Tests {

FakeClock::FakeClock(QDate date, QTime time, int offsetSeconds)
{
    Set(date, time, offsetSeconds);
}

QDateTime FakeClock::Now() const
{
    std::lock_guard guard(m_lock);
    return m_now;
}

void FakeClock::Set(QDate date, QTime time, int offsetSeconds)
{
    std::lock_guard guard(m_lock);
    m_now = QDateTime(date, time, Qt::OffsetFromUTC, offsetSeconds);
}

void FakeClock::AdvanceMs(qint64 milliseconds)
{
    std::lock_guard guard(m_lock);
    m_now = m_now.addMSecs(milliseconds);
}

} // namespace Tessary::Tests
