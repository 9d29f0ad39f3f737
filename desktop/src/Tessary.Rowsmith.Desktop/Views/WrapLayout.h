#pragma once

#include <QLayout>
#include <QList>

namespace Tessary::Rowsmith::Desktop::Views {

// Lays its items out left to right and starts a new line where the next one no longer fits, so a
// row of buttons or choices stays whole in a narrow window. Items keep their preferred size and
// are centred on their line; hidden widgets take no room.
class WrapLayout : public QLayout {
public:
    explicit WrapLayout(int horizontalSpacing = 8, int verticalSpacing = 6);
    ~WrapLayout() override;

    // Extra room before the next item added (on the same line only).
    void AddGap(int width) { m_nextGap = width; }
    // The next item added, and those after it on its line, go to the line's right end.
    void AddPush() { m_nextPush = true; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(m_items.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

private:
    struct Entry {
        QLayoutItem* Item;
        int Gap;
        bool Push;
    };
    // Places the items in rect (when apply) and gives the height they take.
    int Arrange(const QRect& rect, bool apply) const;

    QList<Entry> m_items;
    int m_horizontal;
    int m_vertical;
    int m_nextGap = 0;
    bool m_nextPush = false;
};

} // namespace Tessary::Rowsmith::Desktop::Views
