#pragma once

#include "platform/core/OrdinalText.h"

#include <QString>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// The value of the first entry, in the map's own order, whose key equals the name ignoring case;
// null when there is none. Chosen keys and row filters are looked up this way whatever the map's
// own key comparison.
template <class Map>
auto FindByName(const Map& map, const QString& name) -> decltype(&map.begin()->second)
{
    for (const auto& entry : map)
        if (Platform::Core::OrdinalText::EqualsIgnoreCase(entry.first, name))
            return &entry.second;
    return nullptr;
}

} // namespace Tessary::Rowsmith::Desktop::ViewModels
