#include "platform/mvvm/ListModelAdapter.h"

namespace Tessary::Platform::Mvvm {

ListModelAdapter::ListModelAdapter(ObservableListBase& list, Data data, QObject* parent)
    : QAbstractListModel(parent), m_list(&list), m_data(std::move(data))
{
    connect(&list, &ObservableListBase::Inserting, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&list, &ObservableListBase::Inserted, this, [this](int first, int last) {
        Follow(first, last);
        endInsertRows();
    });
    connect(&list, &ObservableListBase::Removing, this, [this](int first, int last) {
        Unfollow(first, last);
        beginRemoveRows({}, first, last);
    });
    connect(&list, &ObservableListBase::Removed, this, [this](int, int) { endRemoveRows(); });
    connect(&list, &ObservableListBase::Replaced, this, [this](int row) {
        if (m_itemOf) {
            Unfollow(row, row);
            Follow(row, row);
        }
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    });
    connect(&list, &ObservableListBase::Resetting, this, [this] { beginResetModel(); });
    connect(&list, &ObservableListBase::Reset, this, [this] {
        FollowAll();
        endResetModel();
    });
    // A list that goes away leaves an empty model, not a dangling one.
    connect(&list, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_list = nullptr;
        FollowAll();
        endResetModel();
    });
}

void ListModelAdapter::SetFlags(Flags flags)
{
    m_flags = std::move(flags);
}

void ListModelAdapter::SetEdit(SetData setData)
{
    m_setData = std::move(setData);
}

void ListModelAdapter::WatchItems(ItemOf itemOf)
{
    m_itemOf = std::move(itemOf);
    FollowAll();
}

int ListModelAdapter::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_list ? 0 : m_list->Count();
}

bool ListModelAdapter::IsRow(const QModelIndex& index) const
{
    return m_list && index.isValid() && index.model() == this && index.row() < m_list->Count();
}

QVariant ListModelAdapter::data(const QModelIndex& index, int role) const
{
    return IsRow(index) ? m_data(index.row(), role) : QVariant();
}

Qt::ItemFlags ListModelAdapter::flags(const QModelIndex& index) const
{
    if (!IsRow(index))
        return QAbstractListModel::flags(index);
    return m_flags ? m_flags(index.row()) | Qt::ItemNeverHasChildren : QAbstractListModel::flags(index);
}

bool ListModelAdapter::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_setData || !IsRow(index) || !m_setData(index.row(), value, role))
        return false;
    // A followed item has announced its own change already.
    if (!m_itemOf)
        emit dataChanged(index, index);
    return true;
}

void ListModelAdapter::Follow(int first, int last)
{
    if (!m_itemOf)
        return;
    for (int row = first; row <= last; ++row) {
        ViewModelBase* item = m_itemOf(row);
        const bool followed = item && m_items.contains(item);
        m_items.insert(row, item);
        if (item && !followed)
            connect(item, &ViewModelBase::PropertyChanged, this, [this, item] { ItemChanged(item); });
    }
}

void ListModelAdapter::Unfollow(int first, int last)
{
    if (!m_itemOf)
        return;
    for (int row = last; row >= first && row < m_items.size(); --row) {
        const QPointer<ViewModelBase> item = m_items.takeAt(row);
        // The same item may sit in another row too; keep following it there.
        if (item && !m_items.contains(item))
            disconnect(item, &ViewModelBase::PropertyChanged, this, nullptr);
    }
}

void ListModelAdapter::FollowAll()
{
    for (const auto& item : std::as_const(m_items)) {
        if (item)
            disconnect(item, &ViewModelBase::PropertyChanged, this, nullptr);
    }
    m_items.clear();
    if (m_list && m_itemOf)
        Follow(0, m_list->Count() - 1);
}

void ListModelAdapter::ItemChanged(QObject* item)
{
    for (int row = 0; row < m_items.size(); ++row) {
        if (m_items.at(row) == item) {
            const QModelIndex at = index(row);
            emit dataChanged(at, at);
        }
    }
}

} // namespace Tessary::Platform::Mvvm
