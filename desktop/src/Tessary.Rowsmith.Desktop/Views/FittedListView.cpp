#include "Tessary.Rowsmith.Desktop/Views/FittedListView.h"

#include <QResizeEvent>

namespace Tessary::Rowsmith::Desktop::Views {

FittedListView::FittedListView(int maximumHeight, QWidget* parent) : QListView(parent), m_maximum(maximumHeight)
{
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setResizeMode(QListView::Adjust);
    setWordWrap(true);
    setUniformItemSizes(false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setMaximumHeight(maximumHeight);
}

void FittedListView::setModel(QAbstractItemModel* model)
{
    QListView::setModel(model);
    if (!model)
        return;
    for (auto signal : {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
        connect(model, signal, this, [this] { updateGeometry(); });
    connect(model, &QAbstractItemModel::modelReset, this, [this] { updateGeometry(); });
    connect(model, &QAbstractItemModel::dataChanged, this, [this] { updateGeometry(); });
    updateGeometry();
}

QSize FittedListView::sizeHint() const
{
    int height = 2 * frameWidth();
    if (model()) {
        for (int row = 0; row < model()->rowCount() && height < m_maximum; ++row)
            height += std::max(sizeHintForRow(row), 0);
    }
    return QSize(QListView::sizeHint().width(), std::min(std::max(height, 2 * frameWidth() + 24), m_maximum));
}

QSize FittedListView::minimumSizeHint() const
{
    return QSize(QListView::minimumSizeHint().width(), std::min(sizeHint().height(), 60));
}

void FittedListView::resizeEvent(QResizeEvent* event)
{
    QListView::resizeEvent(event);
    // Wrapped rows change height with the width.
    if (event->size().width() != m_width) {
        m_width = event->size().width();
        scheduleDelayedItemsLayout();
        updateGeometry();
    }
}

} // namespace Tessary::Rowsmith::Desktop::Views
