#pragma once

#include "platform/mvvm/ObservableListBase.h"
#include "platform/mvvm/ViewModelBase.h"

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <functional>

namespace Tessary::Platform::Mvvm {

// A list model over an ObservableList for views of long lists: rows follow the list's changes,
// and data(row, role) comes from the given function. Optionally its rows take their flags and
// edits from functions, and rows whose items are view models announce dataChanged whenever
// their item raises a property change.
class ListModelAdapter : public QAbstractListModel {
public:
    using Data = std::function<QVariant(int row, int role)>;
    using Flags = std::function<Qt::ItemFlags(int row)>;
    using SetData = std::function<bool(int row, const QVariant& value, int role)>;
    using ItemOf = std::function<ViewModelBase*(int row)>;

    ListModelAdapter(ObservableListBase& list, Data data, QObject* parent = nullptr);

    // The row's flags in place of enabled and selectable.
    void SetFlags(Flags flags);
    // Edits through the view (a tick, say); true when the edit was taken.
    void SetEdit(SetData setData);
    // Follows each row's item, so a change inside an item repaints its row.
    void WatchItems(ItemOf itemOf);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

private:
    bool IsRow(const QModelIndex& index) const;
    void Follow(int first, int last);
    void Unfollow(int first, int last);
    void FollowAll();
    void ItemChanged(QObject* item);

    QPointer<ObservableListBase> m_list;
    Data m_data;
    Flags m_flags;
    SetData m_setData;
    ItemOf m_itemOf;
    // The followed item of each row, kept in step with the list.
    QList<QPointer<ViewModelBase>> m_items;
};

} // namespace Tessary::Platform::Mvvm
