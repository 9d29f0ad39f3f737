#include "Tessary.Rowsmith.Desktop/Views/TwoLineDelegate.h"

#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace Tessary::Rowsmith::Desktop::Views {
namespace {

constexpr int Pad = 6;
constexpr int Gap = 1;

QFont Bold(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont Small(QFont font)
{
    font.setPixelSize(12);
    return font;
}

QColor Muted(const QPalette& palette)
{
    using namespace Tessary::Desktop::Styles;
    return (Tessary::Desktop::Themes::ThemePalettes::IsDark(palette) ? ThemeBrushes::Dark() : ThemeBrushes::Light()).BaseMedium;
}

// Lays the text out at the width and gives its height; lines are placed from y = 0.
qreal Lay(QTextLayout& layout, qreal width)
{
    QTextOption wrap;
    wrap.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(wrap);
    layout.beginLayout();
    qreal y = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
    return y;
}

} // namespace

struct TwoLineDelegate::Parts {
    QRect check;     // empty when the row has no tick
    QRect text;      // where the words go
    int height = 0;  // the whole row
};

TwoLineDelegate::TwoLineDelegate(Layout layout, QObject* parent) : QStyledItemDelegate(parent), m_layout(layout) {}

TwoLineDelegate::Parts TwoLineDelegate::Measure(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    Parts parts;
    QRect area = option.rect.adjusted(Pad, Pad / 2, -Pad, -Pad / 2);
    if (index.data(Qt::CheckStateRole).isValid()) {
        const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
        const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, option.widget);
        parts.check = QRect(area.left(), area.top() + 2, size, size);
        area.setLeft(parts.check.right() + 1 + Pad);
    }
    const int width = std::max(40, area.width());
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(DetailRole).toString();
    qreal height = 0;
    if (m_layout == Layout::Inline) {
        QTextLayout text(name + u' ' + detail, Small(option.font));
        height = Lay(text, width);
    } else {
        QTextLayout first(name, Bold(option.font));
        height = Lay(first, width);
        if (!detail.isEmpty()) {
            QTextLayout second(detail, Small(option.font));
            height += Gap + Lay(second, width);
        }
    }
    parts.text = QRect(area.left(), area.top(), width, int(std::ceil(height)));
    parts.height = std::max(parts.text.height(), parts.check.height() + 2) + Pad;
    return parts;
}

QSize TwoLineDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem measured = option;
    initStyleOption(&measured, index);
    if (const auto* view = qobject_cast<const QAbstractItemView*>(option.widget))
        measured.rect = QRect(0, 0, view->viewport()->width(), 0);
    return QSize(measured.rect.width(), Measure(measured, index).height);
}

void TwoLineDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    // The row's background and selection, without its own text and check.
    item.text.clear();
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawControl(QStyle::CE_ItemViewItem, &item, painter, option.widget);

    const Parts parts = Measure(option, index);
    if (!parts.check.isEmpty()) {
        QStyleOptionButton box;
        box.rect = parts.check;
        box.state = option.state & QStyle::State_Enabled;
        box.state |= index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, option.widget);
    }
    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor muted = selected ? text : Muted(option.palette);
    const QString name = index.data(Qt::DisplayRole).toString();
    const QString detail = index.data(DetailRole).toString();
    painter->save();
    if (m_layout == Layout::Inline) {
        QTextLayout layout(name + u' ' + detail, Small(option.font));
        QTextCharFormat bold;
        bold.setFontWeight(QFont::DemiBold);
        bold.setForeground(text);
        QTextCharFormat quiet;
        quiet.setForeground(muted);
        layout.setFormats({{0, int(name.size()), bold}, {int(name.size()) + 1, int(detail.size()), quiet}});
        Lay(layout, parts.text.width());
        layout.draw(painter, parts.text.topLeft());
    } else {
        QTextLayout first(name, Bold(option.font));
        const qreal firstHeight = Lay(first, parts.text.width());
        painter->setPen(text);
        first.draw(painter, parts.text.topLeft());
        if (!detail.isEmpty()) {
            QTextLayout second(detail, Small(option.font));
            Lay(second, parts.text.width());
            painter->setPen(muted);
            second.draw(painter, parts.text.topLeft() + QPointF(0, firstHeight + Gap));
        }
    }
    painter->restore();
}

bool TwoLineDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                  const QModelIndex& index)
{
    // A click anywhere on a tickable row, or Space on it, flips its tick.
    if (!index.data(Qt::CheckStateRole).isValid() || !(index.flags() & Qt::ItemIsUserCheckable))
        return false;
    const bool click = event->type() == QEvent::MouseButtonRelease &&
                       static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                       option.rect.contains(static_cast<QMouseEvent*>(event)->position().toPoint());
    const bool space = event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Space;
    if (!click && !space)
        return event->type() == QEvent::MouseButtonDblClick && option.rect.contains(
                                                                    static_cast<QMouseEvent*>(event)->position().toPoint());
    const bool checked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace Tessary::Rowsmith::Desktop::Views
