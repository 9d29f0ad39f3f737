#include "Tessary.Rowsmith.Desktop/Views/RowGridHeader.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"
#include "platform/ui/Binder.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace Tessary::Rowsmith::Desktop::Views {

RowGridHeader::RowGridHeader(QWidget* parent) : QHeaderView(Qt::Horizontal, parent)
{
    setSectionsClickable(false);
    setSectionResizeMode(QHeaderView::Fixed);
    setHighlightSections(false);
}

RowGridModel* RowGridHeader::Grid() const
{
    return qobject_cast<RowGridModel*>(model());
}

QSize RowGridHeader::sizeHint() const
{
    QSize size = QHeaderView::sizeHint();
    QFont small = font();
    small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
    size.setHeight(fontMetrics().height() + QFontMetrics(small).height() + 1 + 8);
    return size;
}

QRect RowGridHeader::TickBox() const
{
    const int size = style()->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, this);
    const int left = sectionViewportPosition(RowGridModel::TickColumn);
    const QRect section(left, 0, sectionSize(RowGridModel::TickColumn), height());
    return QRect(section.center().x() - size / 2, section.center().y() - size / 2, size, size);
}

void RowGridHeader::paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const
{
    const RowGridModel* grid = Grid();
    const auto brushes = Tessary::Desktop::Themes::ThemePalettes::IsDark(palette())
        ? Tessary::Desktop::Styles::ThemeBrushes::Dark()
        : Tessary::Desktop::Styles::ThemeBrushes::Light();
    painter->save();
    painter->fillRect(rect, palette().color(QPalette::Window));
    if (logicalIndex == RowGridModel::TickColumn && grid && grid->Grid()) {
        QStyleOptionButton box;
        box.initFrom(this);
        box.rect = QRect(rect.center().x() - TickBox().width() / 2, rect.center().y() - TickBox().height() / 2,
                         TickBox().width(), TickBox().height());
        const auto ticked = grid->Grid()->AllTicked();
        box.state = (ticked ? (*ticked ? QStyle::State_On : QStyle::State_Off) : QStyle::State_NoChange)
            | (grid->Grid()->CanTickAll() ? QStyle::State_Enabled : QStyle::State_None);
        style()->drawControl(QStyle::CE_CheckBox, &box, painter, this);
        if (hasFocus()) {
            QStyleOptionFocusRect ring;
            ring.initFrom(this);
            ring.rect = box.rect.adjusted(-3, -3, 3, 3);
            ring.state |= QStyle::State_KeyboardFocusChange | QStyle::State_HasFocus;
            style()->drawPrimitive(QStyle::PE_FrameFocusRect, &ring, painter, this);
        }
    } else if (grid) {
        const QRect inner = rect.adjusted(6, 3, -6, -3);
        QFont bold = font();
        bold.setWeight(QFont::DemiBold);
        const QString name = grid->headerData(logicalIndex, Qt::Horizontal).toString();
        const QString detail = grid->headerData(logicalIndex, Qt::Horizontal, RowGridModel::DetailRole).toString();
        const QFontMetrics boldMetrics(bold);
        painter->setPen(palette().color(QPalette::WindowText));
        painter->setFont(bold);
        const QRect top(inner.left(), inner.top(), inner.width(), boldMetrics.height());
        painter->drawText(top, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                          boldMetrics.elidedText(name, Qt::ElideRight, inner.width()));
        if (!detail.isEmpty()) {
            QFont small = font();
            small.setPointSizeF(small.pointSizeF() * 11.0 / 13.0);
            painter->setFont(small);
            painter->setPen(brushes.BaseMedium);
            const QRect bottom(inner.left(), top.bottom() + 2, inner.width(), QFontMetrics(small).height());
            painter->drawText(bottom, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                              QFontMetrics(small).elidedText(detail, Qt::ElideRight, inner.width()));
        }
    }
    painter->setPen(brushes.BaseLow);
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    painter->restore();
}

void RowGridHeader::TickAll()
{
    RowGridModel* grid = Grid();
    ViewModels::RowGridViewModel* rows = grid ? grid->Grid() : nullptr;
    if (rows && rows->CanTickAll())
        rows->SetAllTicked(Platform::Ui::Binder::NextTick(rows->AllTicked()));
}

void RowGridHeader::mousePressEvent(QMouseEvent* event)
{
    RowGridModel* grid = Grid();
    if (event->button() == Qt::LeftButton && grid && grid->Grid() && logicalIndexAt(event->position().toPoint()) == RowGridModel::TickColumn) {
        if (focusPolicy() & Qt::ClickFocus)
            setFocus(Qt::MouseFocusReason);
        TickAll();
        event->accept();
        return;
    }
    QHeaderView::mousePressEvent(event);
}

void RowGridHeader::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Select) && event->modifiers() == Qt::NoModifier) {
        TickAll();
        event->accept();
        return;
    }
    QHeaderView::keyPressEvent(event);
}

void RowGridHeader::focusInEvent(QFocusEvent* event)
{
    QHeaderView::focusInEvent(event);
    viewport()->update();
}

void RowGridHeader::focusOutEvent(QFocusEvent* event)
{
    QHeaderView::focusOutEvent(event);
    viewport()->update();
}

} // namespace Tessary::Rowsmith::Desktop::Views
