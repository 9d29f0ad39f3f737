#include "Tessary.Rowsmith.Desktop/Views/TableResultDelegate.h"

#include "shell/Styles/TessaryStyles.h"
#include "shell/Themes/ThemePalettes.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOptionButton>

namespace Tessary::Rowsmith::Desktop::Views {

namespace {

constexpr int Margin = 6;

QFont Small(const QFont& font)
{
    QFont small = font;
    small.setPointSizeF(font.pointSizeF() * 12.0 / 13.0);
    return small;
}

} // namespace

QRect TableResultDelegate::TickRect(const QStyleOptionViewItem& option, const QWidget* widget)
{
    const QStyle* style = widget ? widget->style() : QApplication::style();
    const int size = style->pixelMetric(QStyle::PM_IndicatorWidth, &option, widget);
    return QRect(option.rect.left() + Margin, option.rect.center().y() - size / 2, size, size);
}

void TableResultDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem item = option;
    initStyleOption(&item, index);
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    painter->save();
    item.text.clear();
    item.features &= ~QStyleOptionViewItem::HasCheckIndicator;
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &item, painter, widget);

    QStyleOptionButton tick;
    tick.rect = TickRect(option, widget);
    tick.state = (index.data(Qt::CheckStateRole).toInt() == Qt::Checked ? QStyle::State_On : QStyle::State_Off)
        | ((index.flags() & Qt::ItemIsUserCheckable) && (index.flags() & Qt::ItemIsEnabled) && index.data(CanTickRole).toBool()
               ? QStyle::State_Enabled
               : QStyle::State_None);
    style->drawControl(QStyle::CE_CheckBox, &tick, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const int left = tick.rect.right() + Margin;
    const QRect area(left, option.rect.top() + 2, option.rect.right() - left - Margin, option.rect.height() - 4);

    // The tag at the right of the first line.
    const QString result = index.data(ResultRole).toString();
    QFont tagFont = Small(option.font);
    tagFont.setPointSizeF(option.font.pointSizeF() * 11.0 / 13.0);
    const QFontMetrics tagMetrics(tagFont);
    QFont bold = option.font;
    bold.setWeight(QFont::DemiBold);
    const QFontMetrics boldMetrics(bold);
    const int tagWidth = tagMetrics.horizontalAdvance(result) + 12;
    const QRect tagRect(area.right() - tagWidth, area.top() + (boldMetrics.height() - tagMetrics.height() - 2) / 2, tagWidth,
                        tagMetrics.height() + 2);
    const auto colours = Tessary::Desktop::Styles::TessaryStyles::TagColours(result);
    const auto brushes = Tessary::Desktop::Themes::ThemePalettes::IsDark(option.palette)
        ? Tessary::Desktop::Styles::ThemeBrushes::Dark()
        : Tessary::Desktop::Styles::ThemeBrushes::Light();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(colours ? colours->first : brushes.BaseLow);
    painter->drawRoundedRect(tagRect, 8, 8);
    painter->setPen(colours ? colours->second : text);
    painter->setFont(tagFont);
    painter->drawText(tagRect, Qt::AlignCenter | Qt::TextSingleLine, result);

    painter->setPen(text);
    painter->setFont(bold);
    const QRect nameRect(area.left(), area.top(), tagRect.left() - 6 - area.left(), boldMetrics.height());
    painter->drawText(nameRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                      boldMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, nameRect.width()));

    const QFont small = Small(option.font);
    painter->setFont(small);
    painter->setPen(selected ? text : brushes.BaseMedium);
    const QRect countsRect(area.left(), nameRect.bottom() + 1, area.width(), area.bottom() - nameRect.bottom() - 1);
    painter->drawText(countsRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, index.data(CountsRole).toString());
    painter->restore();
}

QSize TableResultDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QFont bold = option.font;
    bold.setWeight(QFont::DemiBold);
    // As wide as the list shows, so the counts wrap to the lines they are painted on.
    const auto* view = qobject_cast<const QAbstractItemView*>(option.widget);
    const int width = view ? view->viewport()->width() : std::max(option.rect.width(), 200);
    QStyleOptionViewItem at = option;
    at.rect = QRect(0, 0, width, 0);
    const int left = TickRect(at, option.widget).right() + Margin;
    const QFontMetrics smallMetrics(Small(option.font));
    const QRect counts = smallMetrics.boundingRect(QRect(0, 0, std::max(1, width - left - Margin), 1000), Qt::TextWordWrap,
                                                   index.data(CountsRole).toString());
    return QSize(width, QFontMetrics(bold).height() + 1 + counts.height() + 8);
}

bool TableResultDelegate::editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                                      const QModelIndex& index)
{
    if (event->type() != QEvent::MouseButtonRelease)
        return QStyledItemDelegate::editorEvent(event, model, option, index);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton || !TickRect(option, option.widget).adjusted(-3, -3, 3, 3).contains(mouse->position().toPoint()))
        return false;
    if (!(index.flags() & Qt::ItemIsEnabled) || !index.data(CanTickRole).toBool())
        return true;
    const bool ticked = index.data(Qt::CheckStateRole).toInt() == Qt::Checked;
    return model->setData(index, ticked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
}

} // namespace Tessary::Rowsmith::Desktop::Views
