#pragma once

#include "platform/mvvm/ObservableListBase.h"

#include <QAbstractListModel>
#include <QPointer>
#include <functional>

namespace Tessary::Platform::Mvvm {

// A list model over an ObservableList for views of long lists: rows follow the list's changes,
// and data(row, role) comes from the given function.
class ListModelAdapter : public QAbstractListModel {
public:
    using Data = std::function<QVariant(int row, int role)>;

    ListModelAdapter(ObservableListBase& list, Data data, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;

private:
    QPointer<ObservableListBase> m_list;
    Data m_data;
};

} // namespace Tessary::Platform::Mvvm
