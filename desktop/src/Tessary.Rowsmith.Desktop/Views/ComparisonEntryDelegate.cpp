#include "Tessary.Rowsmith.Desktop/Views/ComparisonEntryDelegate.h"

#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"

#include <QApplication>
#include <QPainter>

namespace Tessary::Rowsmith::Desktop::Views {
namespace {

constexpr int Pad = 6;  // left and right
constexpr int Edge = 4; // top and bottom, as the stack's margin of 2 plus the row's own
constexpr int Gap = 2;

QFont NameFont(QFont font)
{
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont DescriptionFont(QFont font)
{
    font.setPixelSize(12);
    return font;
}

} // namespace

QSize ComparisonEntryDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const
{
    const int height = QFontMetrics(NameFont(option.font)).height() + Gap + QFontMetrics(DescriptionFont(option.font)).height();
    return {option.rect.width(), height + 2 * Edge};
}

void ComparisonEntryDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem base = option;
    initStyleOption(&base, index);
    base.text.clear();
    const QStyle* style = option.widget ? option.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &base, painter, option.widget);

    const bool selected = option.state & QStyle::State_Selected;
    using namespace Tessary::Desktop::Styles;
    const QColor text = option.palette.color(selected ? QPalette::HighlightedText : QPalette::Text);
    const QColor muted = selected ? text
                                  : (Tessary::Desktop::Themes::ThemePalettes::IsDark(option.palette) ? ThemeBrushes::Dark()
                                                                                                     : ThemeBrushes::Light())
                                        .BaseMedium;
    const QRect area = option.rect.adjusted(Pad, Edge, -Pad, -Edge);
    const QFont nameFont = NameFont(option.font);
    const QFont descriptionFont = DescriptionFont(option.font);
    const QFontMetrics nameMetrics(nameFont);
    const QFontMetrics descriptionMetrics(descriptionFont);

    painter->save();
    // Drawn as text runs, never read as markup.
    painter->setFont(nameFont);
    painter->setPen(text);
    const QRect nameLine(area.left(), area.top(), area.width(), nameMetrics.height());
    painter->drawText(nameLine, Qt::AlignLeft | Qt::AlignVCenter,
                      nameMetrics.elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, area.width()));
    painter->setFont(descriptionFont);
    painter->setPen(muted);
    const QRect descriptionLine(area.left(), nameLine.bottom() + 1 + Gap, area.width(), descriptionMetrics.height());
    painter->drawText(descriptionLine, Qt::AlignLeft | Qt::AlignVCenter,
                      descriptionMetrics.elidedText(index.data(DescriptionRole).toString(), Qt::ElideRight, area.width()));
    painter->restore();
}

} // namespace Tessary::Rowsmith::Desktop::Views
