#pragma once

#include "platform/core/OrdinalText.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <iterator>
#include <unordered_map>

// Names looked up ignoring case, as a case-sensitive database needs them: the item spelled
// exactly as asked wins; only when there is none does the first item equal ignoring case stand.
namespace Tessary::Rowsmith::NameLookup {

// The matching item of a range (nameOf gives an item's name, as text or a view), or null.
template <class Range, class NameOf>
auto Find(const Range& items, QStringView name, NameOf nameOf) -> decltype(&*std::begin(items))
{
    decltype(&*std::begin(items)) first = nullptr;
    for (const auto& item : items) {
        // A name made on the fly (a QString by value) lives to the end of this pass.
        const auto& itemName = nameOf(item);
        if (QStringView(itemName) == name)
            return &item;
        if (!first && Platform::Core::OrdinalText::EqualsIgnoreCase(QStringView(itemName), name))
            first = &item;
    }
    return first;
}

// The value of a map entry (an insertion-ordered map of name to value) found as above, or null.
template <class Map>
auto FindValue(const Map& map, QStringView name) -> decltype(&std::begin(map)->second)
{
    const auto* entry = Find(map, name, [](const auto& e) { return QStringView(e.first); });
    return entry ? &entry->second : nullptr;
}

// A hashed index over items that do not move while it is used, for lookups linear in all.
template <class Item>
class Index {
public:
    void Add(const QString& name, const Item* item) { m_groups[name].append({name, item}); }

    const Item* Find(const QString& name) const
    {
        const auto group = m_groups.find(name);
        if (group == m_groups.end())
            return nullptr;
        const auto* found = NameLookup::Find(group->second, name, [](const Entry& e) { return QStringView(e.Name); });
        return found ? found->Value : nullptr;
    }

private:
    struct Entry {
        QString Name;
        const Item* Value;
    };
    std::unordered_map<QString, QList<Entry>, Platform::Core::OrdinalText::IgnoreCaseHash,
                       Platform::Core::OrdinalText::IgnoreCaseEqual>
        m_groups;
};

} // namespace Tessary::Rowsmith::NameLookup
