#pragma once

#include <QPointer>
#include <QWidget>

class QFrame;
class QListView;
class QSplitter;
class QVBoxLayout;

namespace Tessary::Platform::Ui {
class Binder;
class ContentHost;
}
namespace Tessary::Rowsmith::Desktop::ViewModels {
class ComparisonViewModel;
}

namespace Tessary::Rowsmith::Desktop::Views {

// The pane of one open comparison: the two database cards, the buttons, the outcome of the last
// operation, the table list with its ticks, the left-out tables and the selected table's detail.
// It holds the view model by a weak pointer and builds nothing once it is gone. A double-click
// on the cards runs the main view model's EditComparisonCommand, found on the window's
// "MainViewModel" property.
class ComparisonView : public QWidget {
    Q_OBJECT
public:
    explicit ComparisonView(ViewModels::ComparisonViewModel* comparison, QWidget* parent = nullptr);

    QListView* TableList() const { return m_tables; }
    QSplitter* Splitter() const { return m_split; }
    // The cards' double-click: true when it ran the edit command.
    bool OnSidesDoubleTapped();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    QWidget* BuildTop(Platform::Ui::Binder* binder);
    QWidget* BuildTableList(Platform::Ui::Binder* binder);
    QWidget* BuildDetail(Platform::Ui::Binder* binder);
    void RebuildLeftOut();
    void ApplyBrushes();

    QPointer<ViewModels::ComparisonViewModel> m_comparison;
    QWidget* m_sides = nullptr;
    QFrame* m_source = nullptr;
    QFrame* m_target = nullptr;
    QListView* m_tables = nullptr;
    QSplitter* m_split = nullptr;
    // The user has moved the splitter: it stays where it is from now on.
    bool m_splitPlaced = false;
    QVBoxLayout* m_leftOut = nullptr;
    Platform::Ui::ContentHost* m_detail = nullptr;
};

} // namespace Tessary::Rowsmith::Desktop::Views
