/*
 * Implements a layout that flows its items over as many lines as the width calls for.
 * heightForWidth and setGeometry both go through Arrange, one to measure and the other to place,
 * so the height promised for a width matches the lines produced at it. AddGap and AddPush only
 * store a pending value, which the next addItem takes, so they must be called before the item they
 * are meant for.
 */
#include "Tessary.Rowsmith.Desktop/Views/WrapLayout.h"

#include <QWidget>

namespace Tessary::Rowsmith::Desktop::Views {

WrapLayout::WrapLayout(int horizontalSpacing, int verticalSpacing) : m_horizontal(horizontalSpacing), m_vertical(verticalSpacing)
{
    setContentsMargins(0, 0, 0, 0);
}

// The layout owns its items, but deleting a widget's item does not delete the widget, which
// belongs to its parent.
WrapLayout::~WrapLayout()
{
    for (const Entry& entry : m_items)
        delete entry.Item;
}

// The pending gap and push go to this item alone and are then reset, so they do not carry over to
// later ones.
void WrapLayout::addItem(QLayoutItem* item)
{
    m_items.append({item, m_nextGap, m_nextPush});
    m_nextGap = 0;
    m_nextPush = false;
}

QLayoutItem* WrapLayout::itemAt(int index) const
{
    return index >= 0 && index < m_items.size() ? m_items[index].Item : nullptr;
}

// The item passes to the caller, who must delete it. Its gap and push are dropped with the entry.
QLayoutItem* WrapLayout::takeAt(int index)
{
    if (index < 0 || index >= m_items.size())
        return nullptr;
    QLayoutItem* item = m_items.takeAt(index).Item;
    invalidate();
    return item;
}

int WrapLayout::heightForWidth(int width) const
{
    return Arrange(QRect(0, 0, width, 0), false);
}

QSize WrapLayout::minimumSize() const
{
    // As narrow as the widest item; as high as the items are on their lines at that width.
    int width = 0;
    for (const Entry& entry : m_items)
        if (!entry.Item->isEmpty())
            width = std::max(width, entry.Item->minimumSize().width());
    const QMargins margins = contentsMargins();
    width += margins.left() + margins.right();
    return QSize(width, heightForWidth(width));
}

// The preferred size puts everything on one line; the width > 0 test keeps spacing from being
// added before the first visible item.
QSize WrapLayout::sizeHint() const
{
    int width = 0;
    int height = 0;
    for (const Entry& entry : m_items) {
        if (entry.Item->isEmpty())
            continue;
        const QSize size = entry.Item->sizeHint();
        width += size.width() + (width > 0 ? m_horizontal + entry.Gap : 0);
        height = std::max(height, size.height());
    }
    const QMargins margins = contentsMargins();
    return QSize(width + margins.left() + margins.right(), height + margins.top() + margins.bottom());
}

void WrapLayout::setGeometry(const QRect& rect)
{
    QLayout::setGeometry(rect);
    Arrange(rect, true);
}

int WrapLayout::Arrange(const QRect& rect, bool apply) const
{
    const QRect area = rect.marginsRemoved(contentsMargins());
    int y = area.top();
    struct Placed {
        QLayoutItem* Item;
        QRect Box;
        bool Push;
    };
    QList<Placed> line;
    int lineHeight = 0;
    // Closes the current line. Boxes are collected with y = 0 because the line's height, needed to
    // centre them, is known only once the line is full.
    const auto finish = [&] {
        for (qsizetype i = 1; i < line.size(); ++i)
            if (line[i].Push) {
                // The first pushed item and all after it move by the room left on the line: if the
                // area ends at 99 and the last box at 69, by 30.
                const int shift = std::max(0, area.right() - line.back().Box.right());
                for (qsizetype j = i; j < line.size(); ++j)
                    line[j].Box.translate(shift, 0);
                break;
            }
        if (apply)
            for (const Placed& placed : line)
                placed.Item->setGeometry(QRect(QPoint(placed.Box.left(), y + (lineHeight - placed.Box.height()) / 2), placed.Box.size()));
        if (!line.isEmpty())
            y += lineHeight + m_vertical;
        line.clear();
        lineHeight = 0;
    };
    int x = area.left();
    for (const Entry& entry : m_items) {
        if (entry.Item->isEmpty())
            continue;
        // Cut to the area's width first and raised to the minimum size second, so the minimum wins
        // and such an item may stick out.
        QSize size = entry.Item->sizeHint().boundedTo(QSize(area.width(), QWIDGETSIZE_MAX)).expandedTo(entry.Item->minimumSize());
        int left = line.isEmpty() ? area.left() : x + m_horizontal + entry.Gap;
        // The + 1 is there because right() is the last pixel inside. In a width of 100 with
        // spacing 8, a 40 wide item leaves room for one of 52, and 53 wraps. The first item on a
        // line never wraps, and a wrapped item loses its gap.
        if (!line.isEmpty() && left + size.width() > area.right() + 1) {
            finish();
            left = area.left();
        }
        line.append({entry.Item, QRect(QPoint(left, 0), size), entry.Push});
        lineHeight = std::max(lineHeight, size.height());
        x = left + size.width();
    }
    finish();
    // finish adds the spacing after the last line too, so it is taken off again: two lines of 24
    // with spacing 6 move y by 60 and use 54. With no visible items y has not moved and the result
    // is just the margins.
    const int used = y > area.top() ? y - m_vertical - area.top() : 0;
    return used + contentsMargins().top() + contentsMargins().bottom();
}

} // namespace Tessary::Rowsmith::Desktop::Views
