#pragma once

#include <QList>

#include <optional>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// A three-state tick-all box: true, false, or none for undetermined.
using TickValue = std::optional<bool>;

// Over the tickable items shown: true when there is one and all are ticked, false when none is
// ticked (none at all included), undetermined otherwise.
inline TickValue TickState(const QList<bool>& ticks)
{
    const auto ticked = ticks.count(true);
    if (ticked == 0)
        return false;
    if (ticked == ticks.size())
        return true;
    return std::nullopt;
}

// The tick every item takes when the box is set: from undetermined every item is ticked,
// otherwise the new value, undetermined counting as false.
inline bool TickToApply(TickValue current, TickValue value)
{
    return current.has_value() ? value.value_or(false) : true;
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
