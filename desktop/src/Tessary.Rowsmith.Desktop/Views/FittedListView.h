#pragma once

#include <QListView>

namespace Tessary::Rowsmith::Desktop::Views {

// A list whose wanted height is that of its rows, up to a maximum, after which it scrolls; so a
// window whose height follows its content grows with the list and stops at the maximum.
class FittedListView : public QListView {
    Q_OBJECT
public:
    FittedListView(int maximumHeight, QWidget* parent = nullptr);

    void setModel(QAbstractItemModel* model) override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    int m_maximum;
    int m_width = 0;
};

} // namespace Tessary::Rowsmith::Desktop::Views
