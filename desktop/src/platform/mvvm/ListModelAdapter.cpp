#include "platform/mvvm/ListModelAdapter.h"

namespace Tessary::Platform::Mvvm {

ListModelAdapter::ListModelAdapter(ObservableListBase& list, Data data, QObject* parent)
    : QAbstractListModel(parent), m_list(&list), m_data(std::move(data))
{
    connect(&list, &ObservableListBase::Inserting, this,
            [this](int first, int last) { beginInsertRows({}, first, last); });
    connect(&list, &ObservableListBase::Inserted, this, [this](int, int) { endInsertRows(); });
    connect(&list, &ObservableListBase::Removing, this,
            [this](int first, int last) { beginRemoveRows({}, first, last); });
    connect(&list, &ObservableListBase::Removed, this, [this](int, int) { endRemoveRows(); });
    connect(&list, &ObservableListBase::Replaced, this, [this](int row) {
        const QModelIndex at = index(row);
        emit dataChanged(at, at);
    });
    connect(&list, &ObservableListBase::Resetting, this, [this] { beginResetModel(); });
    connect(&list, &ObservableListBase::Reset, this, [this] { endResetModel(); });
    // A list that goes away leaves an empty model, not a dangling one.
    connect(&list, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_list = nullptr;
        endResetModel();
    });
}

int ListModelAdapter::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() || !m_list ? 0 : m_list->Count();
}

QVariant ListModelAdapter::data(const QModelIndex& index, int role) const
{
    if (!m_list || !index.isValid() || index.row() >= m_list->Count())
        return {};
    return m_data(index.row(), role);
}

} // namespace Tessary::Platform::Mvvm
