#pragma once

#include <QDateTime>

namespace Tessary::Platform::Core {

// Where "now" comes from, so that code stamping times can be tested at a fixed time.
class Clock {
public:
    virtual ~Clock() = default;
    // The current local time; its offsetFromUtc() is the local offset in force at that time.
    virtual QDateTime Now() const = 0;

    // The machine's clock and time zone.
    static const Clock& System();
};

} // namespace Tessary::Platform::Core
