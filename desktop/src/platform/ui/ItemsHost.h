#pragma once

#include "platform/mvvm/ObservableList.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace Tessary::Platform::Ui {

// One view per item of an observable list, stacked top to bottom and following its inserts,
// removes, replacements and resets; a view whose item leaves is deleted.
class ItemsHost : public QWidget {
    Q_OBJECT
public:
    // make builds the view of the item now at the index.
    ItemsHost(Mvvm::ObservableListBase* list, std::function<QWidget*(int index)> make, int spacing = 0,
              QWidget* parent = nullptr);

    template <class T>
    static ItemsHost* Over(Mvvm::ObservableList<T>* list, std::function<QWidget*(const T&)> make, int spacing = 0,
                           QWidget* parent = nullptr)
    {
        return new ItemsHost(
            list, [list, make = std::move(make)](int index) { return make(list->At(index)); }, spacing, parent);
    }

    int Count() const;
    QWidget* ViewAt(int index) const;

signals:
    // After views were added or removed (not when an item's own content changes).
    void ItemsChanged();

private:
    void Insert(int first, int last);
    void Remove(int first, int last);
    void Rebuild();

    QPointer<Mvvm::ObservableListBase> m_list;
    std::function<QWidget*(int)> m_make;
    QVBoxLayout* m_layout;
};

} // namespace Tessary::Platform::Ui
