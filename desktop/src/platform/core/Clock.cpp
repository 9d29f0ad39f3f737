#include "platform/core/Clock.h"

namespace Tessary::Platform::Core {

namespace {

class SystemClock final : public Clock {
public:
    QDateTime Now() const override { return QDateTime::currentDateTime(); }
};

} // namespace

const Clock& Clock::System()
{
    static const SystemClock clock;
    return clock;
}

} // namespace Tessary::Platform::Core
