#include "Tessary.Rowsmith.Desktop/Views/RowGridTable.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/GridColumnViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowCellDelegate.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridHeader.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"

#include <QHeaderView>
#include <QScrollBar>

namespace Tessary::Rowsmith::Desktop::Views {

namespace {

// At least this many rows show whatever the window's height; the pane scrolls below that.
constexpr int ShownRows = 5;
// How much of the scrolling columns stays in view beside the frozen ones.
constexpr int RoomBeside = 140;

void SetUp(QTableView* view, RowGridHeader* header, QAbstractItemDelegate* delegate)
{
    view->setHorizontalHeader(header);
    view->setItemDelegate(delegate);
    view->setShowGrid(false);
    view->setWordWrap(false);
    // The current cell is the keyboard's place in the grid; a tick, not a selection, marks a row.
    view->setSelectionMode(QAbstractItemView::NoSelection);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setTabKeyNavigation(false);
    view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    view->verticalHeader()->hide();
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 8);
}

} // namespace

RowGridTable::RowGridTable(RowGridModel* model, QWidget* parent)
    : QTableView(parent), m_model(model), m_frozen(new QTableView(this)), m_frozenHeader(new RowGridHeader(m_frozen))
{
    auto* delegate = new RowCellDelegate(this);
    auto* header = new RowGridHeader(this);
    header->setObjectName(QStringLiteral("HeaderScroll"));
    SetUp(this, header, delegate);
    setModel(model);

    m_frozen->setObjectName(QStringLiteral("FrozenColumns"));
    m_frozenHeader->setObjectName(QStringLiteral("FrozenHeader"));
    SetUp(m_frozen, m_frozenHeader, delegate);
    m_frozen->setModel(model);
    m_frozen->setSelectionModel(selectionModel());
    m_frozen->setFrameShape(QFrame::NoFrame);
    m_frozen->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_frozen->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // A click in the frozen columns gives the keyboard to the grid; the box above them takes it
    // itself, and the tick box under the overlay never does.
    m_frozen->setFocusProxy(this);
    header->setFocusPolicy(Qt::NoFocus);
    m_frozenHeader->setFocusPolicy(Qt::StrongFocus);
    // Moving the current cell scrolls the grid, never the frozen columns sideways under it.
    m_frozen->setAutoScroll(false);
    // Over the rows and over the header of the scrolling columns.
    m_frozen->raise();

    connect(m_frozen->verticalScrollBar(), &QScrollBar::valueChanged, verticalScrollBar(), &QScrollBar::setValue);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, m_frozen->verticalScrollBar(), &QScrollBar::setValue);
    connect(model, &QAbstractItemModel::modelReset, this, &RowGridTable::SizeColumns);
    SizeColumns();
}

int RowGridTable::FrozenCount() const
{
    int count = RowGridModel::FirstValueColumn;
    while (const ViewModels::GridColumnViewModel* column = m_model->ColumnAt(count)) {
        if (!column->IsKey())
            break;
        ++count;
    }
    count = std::min(count, m_model->columnCount());
    // A narrow grid keeps fewer columns still, down to the ticks, so others can be seen beside them.
    while (count > 1 && LeftWidth(count) + RoomBeside > viewport()->width())
        --count;
    return count;
}

int RowGridTable::LeftWidth(int columns) const
{
    int width = 0;
    for (int column = 0; column < columns; ++column)
        width += m_model->WidthOf(column);
    return width;
}

int RowGridTable::FrozenWidth() const
{
    return LeftWidth(FrozenCount());
}

void RowGridTable::SizeColumns()
{
    for (int column = 0; column < m_model->columnCount(); ++column) {
        horizontalHeader()->resizeSection(column, m_model->WidthOf(column));
        m_frozen->horizontalHeader()->resizeSection(column, m_model->WidthOf(column));
    }
    PlaceFrozen();
}

void RowGridTable::PlaceFrozen()
{
    const int frozen = FrozenCount();
    for (int column = 0; column < m_model->columnCount(); ++column)
        if (m_frozen->isColumnHidden(column) != (column >= frozen))
            m_frozen->setColumnHidden(column, column >= frozen);
    const int frame = frameWidth();
    m_frozen->horizontalHeader()->setFixedHeight(horizontalHeader()->height());
    m_frozen->setGeometry(frame, frame, std::min(FrozenWidth(), viewport()->width()),
                          viewport()->height() + horizontalHeader()->height());
    m_frozen->setVisible(m_model->columnCount() > 0);
}

void RowGridTable::scrollTo(const QModelIndex& index, ScrollHint hint)
{
    const int sideways = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (!index.isValid())
        return;
    if (index.column() < FrozenCount()) {
        // A frozen cell is always in view: moving to it must not move the other columns.
        horizontalScrollBar()->setValue(sideways);
        return;
    }
    const int left = columnViewportPosition(index.column());
    if (left < FrozenWidth())
        horizontalScrollBar()->setValue(horizontalScrollBar()->value() + left - FrozenWidth());
}

QSize RowGridTable::minimumSizeHint() const
{
    const int frame = 2 * frameWidth();
    const int rows = verticalHeader()->defaultSectionSize() * ShownRows;
    return QSize(QTableView::minimumSizeHint().width(),
                 frame + horizontalHeader()->sizeHint().height() + rows + horizontalScrollBar()->sizeHint().height());
}

void RowGridTable::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    PlaceFrozen();
}

void RowGridTable::updateGeometries()
{
    QTableView::updateGeometries();
    PlaceFrozen();
}

void RowGridTable::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    m_frozen->viewport()->update();
}

void RowGridTable::focusOutEvent(QFocusEvent* event)
{
    QTableView::focusOutEvent(event);
    m_frozen->viewport()->update();
}

} // namespace Tessary::Rowsmith::Desktop::Views
