#pragma once

#include <QHeaderView>

namespace Tessary::Rowsmith::Desktop::Views {

class RowGridModel;

// The row grid's header: the page's three-state tick-all box over the tick column, "Row", and
// each column's name with its detail under it. A click on the box, or Space while the header has
// the keyboard, ticks or clears the page.
class RowGridHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit RowGridHeader(QWidget* parent = nullptr);

    // Where the tick-all box is drawn, in the header's coordinates.
    QRect TickBox() const;

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    QSize sizeHint() const override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    RowGridModel* Grid() const;
    void TickAll();
};

} // namespace Tessary::Rowsmith::Desktop::Views
