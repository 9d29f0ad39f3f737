// Binder: an item view's selected row, both ways.
#include "platform/ui/Binder.h"

#include "platform/mvvm/UnhandledFailure.h"

#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QPointer>
#include <memory>

namespace Tessary::Platform::Ui {
namespace {

using Mvvm::UnhandledFailure::Guard;

// A selection binding's state: writing into the view, or rows changing under it (nested).
struct SelectionGuard {
    bool applying = false;
    int settling = 0;
};

int SelectedRow(const QItemSelectionModel& selection)
{
    int row = -1;
    for (const QModelIndex& index : selection.selectedIndexes()) {
        if (row < 0 || index.row() < row)
            row = index.row();
    }
    return row;
}

} // namespace

void Binder::Selection(QAbstractItemView* view, Mvvm::ViewModelBase& model, std::string_view name,
                       std::function<int()> get, std::function<void(int)> set)
{
    QAbstractItemModel* rows = view->model();
    Q_ASSERT(rows);
    auto guard = std::make_shared<SelectionGuard>();
    QPointer<QAbstractItemView> target(view);
    auto apply = [target, guard, get] {
        if (!target || guard->settling > 0)
            return;
        QItemSelectionModel* selection = target->selectionModel();
        // No rows, nothing to select: and the model is not asked, for rows also go when the list
        // under them dies with its half-destroyed owner.
        const int row = target->model()->rowCount(target->rootIndex()) > 0 ? get() : -1;
        const QModelIndex at = row >= 0 ? target->model()->index(row, 0, target->rootIndex()) : QModelIndex();
        if (SelectedRow(*selection) == (at.isValid() ? row : -1))
            return;
        guard->applying = true;
        if (at.isValid()) {
            selection->setCurrentIndex(at, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            target->scrollTo(at);
        } else {
            selection->clearSelection();
        }
        guard->applying = false;
    };

    // While rows change, the view and its selection model move or drop the selection on their
    // own (a single-selection view even selects a neighbour of a removed row). None of that is
    // the user's choice: the "about to" handlers must run before theirs and the "done" handlers
    // after, so the view is given its rows again in between.
    auto settle = [guard] { ++guard->settling; };
    auto settled = [guard, apply] {
        --guard->settling;
        apply();
    };
    connect(rows, &QAbstractItemModel::modelAboutToBeReset, this, settle);
    connect(rows, &QAbstractItemModel::rowsAboutToBeRemoved, this, settle);
    connect(rows, &QAbstractItemModel::rowsAboutToBeMoved, this, settle);
    connect(rows, &QAbstractItemModel::layoutAboutToBeChanged, this, settle);
    QItemSelectionModel* before = view->selectionModel();
    view->setModel(nullptr);
    QItemSelectionModel* empty = view->selectionModel();
    view->setModel(rows);
    for (QItemSelectionModel* old : {before, empty}) {
        if (old && old != view->selectionModel() && old->parent() == view)
            old->deleteLater();
    }
    connect(rows, &QAbstractItemModel::modelReset, this, settled);
    connect(rows, &QAbstractItemModel::rowsRemoved, this, settled);
    connect(rows, &QAbstractItemModel::rowsMoved, this, settled);
    connect(rows, &QAbstractItemModel::layoutChanged, this, settled);

    Watch(model, name, apply);
    QPointer<Mvvm::ViewModelBase> owner(&model);
    connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, this, [owner, target, guard, get, set] {
        if (guard->applying || guard->settling > 0 || !owner || !target)
            return;
        const int row = SelectedRow(*target->selectionModel());
        if (row == get())
            return;
        Guard([&] { set(row); });
    });
}

} // namespace Tessary::Platform::Ui
