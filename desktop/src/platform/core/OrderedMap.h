#pragma once

#include <QHash>
#include <QString>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Tessary::Platform::Core {

// Hashes with Qt's qHash where the key type has one (QString has no std::hash), else std::hash.
struct OrderedMapHash {
    template <class K>
    std::size_t operator()(const K& key) const noexcept
    {
        if constexpr (requires { qHash(key); })
            return static_cast<std::size_t>(qHash(key));
        else
            return std::hash<K>()(key);
    }
};

// A map that iterates in insertion order ("the first entry in the map's order"). Assigning to an
// existing key keeps its place; removing a key keeps the order of the others. Hash and KeyEqual
// choose the key comparison (OrdinalText::IgnoreCaseHash / IgnoreCaseEqual for names ignoring case).
template <class K, class V, class Hash = OrderedMapHash, class KeyEqual = std::equal_to<K>>
class OrderedMap {
public:
    using Entry = std::pair<K, V>;
    using const_iterator = typename std::vector<Entry>::const_iterator;
    using iterator = typename std::vector<Entry>::iterator;

    OrderedMap() = default;
    OrderedMap(std::initializer_list<Entry> entries)
    {
        for (const auto& e : entries)
            Set(e.first, e.second);
    }

    std::size_t size() const noexcept { return m_entries.size(); }
    bool empty() const noexcept { return m_entries.empty(); }
    int Count() const noexcept { return static_cast<int>(m_entries.size()); }

    bool Contains(const K& key) const { return m_index.find(key) != m_index.end(); }

    // The value of the key, or null when absent. Stays valid until the map is next changed.
    const V* Find(const K& key) const
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }
    V* Find(const K& key)
    {
        auto it = m_index.find(key);
        return it == m_index.end() ? nullptr : &m_entries[it->second].second;
    }

    // The value of the key, or fallback when absent.
    V Value(const K& key, const V& fallback = V()) const
    {
        const V* found = Find(key);
        return found ? *found : fallback;
    }

    // Replaces the value in place when the key exists, else appends the entry; true when appended.
    bool Set(const K& key, V value)
    {
        if (V* found = Find(key)) {
            *found = std::move(value);
            return false;
        }
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, std::move(value));
        return true;
    }

    // The value of the key, appended default-made when absent.
    V& operator[](const K& key)
    {
        if (V* found = Find(key))
            return *found;
        m_index.emplace(key, m_entries.size());
        m_entries.emplace_back(key, V());
        return m_entries.back().second;
    }

    // Removes the key; false when it was absent.
    bool Remove(const K& key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return false;
        const std::size_t at = it->second;
        m_index.erase(it);
        m_entries.erase(m_entries.begin() + static_cast<std::ptrdiff_t>(at));
        for (auto& [k, i] : m_index)
            if (i > at)
                --i;
        return true;
    }

    void Clear()
    {
        m_entries.clear();
        m_index.clear();
    }

    // The entry at a position in insertion order.
    const Entry& At(std::size_t position) const { return m_entries.at(position); }

    std::vector<K> Keys() const
    {
        std::vector<K> keys;
        keys.reserve(m_entries.size());
        for (const auto& e : m_entries)
            keys.push_back(e.first);
        return keys;
    }

    const_iterator begin() const noexcept { return m_entries.begin(); }
    const_iterator end() const noexcept { return m_entries.end(); }
    // Iteration may change values; keys must not be changed through it.
    iterator begin() noexcept { return m_entries.begin(); }
    iterator end() noexcept { return m_entries.end(); }

    // Equal when the same entries stand in the same order.
    friend bool operator==(const OrderedMap& a, const OrderedMap& b)
    {
        if (a.m_entries.size() != b.m_entries.size())
            return false;
        KeyEqual eq;
        for (std::size_t i = 0; i < a.m_entries.size(); ++i)
            if (!eq(a.m_entries[i].first, b.m_entries[i].first) || !(a.m_entries[i].second == b.m_entries[i].second))
                return false;
        return true;
    }

private:
    std::vector<Entry> m_entries;
    std::unordered_map<K, std::size_t, Hash, KeyEqual> m_index;
};

} // namespace Tessary::Platform::Core
