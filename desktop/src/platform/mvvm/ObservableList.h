#pragma once

#include "platform/mvvm/ObservableListBase.h"

#include <QList>

namespace Tessary::Platform::Mvvm {

// A list that announces every insertion, removal, replacement and reset. UI thread only.
template <class T>
class ObservableList : public ObservableListBase {
public:
    using ObservableListBase::ObservableListBase;

    int Count() const override { return static_cast<int>(m_items.size()); }
    bool IsEmpty() const { return m_items.isEmpty(); }
    const T& At(int index) const { return m_items.at(index); }
    const T& operator[](int index) const { return m_items.at(index); }
    const QList<T>& Items() const { return m_items; }
    auto begin() const { return m_items.cbegin(); }
    auto end() const { return m_items.cend(); }

    int IndexOf(const T& item) const { return static_cast<int>(m_items.indexOf(item)); }
    bool Contains(const T& item) const { return m_items.contains(item); }

    void Append(T item) { Insert(Count(), std::move(item)); }

    void Insert(int index, T item)
    {
        emit Inserting(index, index);
        m_items.insert(index, std::move(item));
        emit Inserted(index, index);
    }

    void RemoveAt(int index)
    {
        emit Removing(index, index);
        m_items.removeAt(index);
        emit Removed(index, index);
    }

    bool Remove(const T& item)
    {
        const int index = IndexOf(item);
        if (index < 0)
            return false;
        RemoveAt(index);
        return true;
    }

    void Set(int index, T item)
    {
        m_items[index] = std::move(item);
        emit Replaced(index);
    }

    void Clear() { ReplaceAll({}); }

    void ReplaceAll(QList<T> items)
    {
        emit Resetting();
        m_items = std::move(items);
        emit Reset();
    }

private:
    QList<T> m_items;
};

} // namespace Tessary::Platform::Mvvm
