// The comparison pane over a real open comparison and scripted databases: the button bar while
// busy, the table list's ticks and a failed table, the left-out list, and the cards' double-click.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonFixture.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonItemViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/MainViewModel.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/TableResultViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonView.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridView.h"
#include "Tessary.Rowsmith.Desktop/Views/TableResultDelegate.h"
#include "platform/mvvm/AsyncRelayCommand.h"

#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTableView>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QPointer>
#include <QTest>

#include <thread>

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::Desktop::Views::ComparisonView;
using Rowsmith::Desktop::Views::TableResultDelegate;

class ComparisonViewTest : public ComparisonFixture {
protected:
    template <class T>
    T* Find(QWidget& view, const char* name)
    {
        T* found = view.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
};

TEST_F(ComparisonViewTest, WhileComparingCompareIsOffAndCancelStopsIt)
{
    std::atomic<bool> entered = false, released = false;
    sql->onSchema = [&](const SqlTarget& side) {
        if (side.Database == u"src") {
            entered = true;
            while (!released)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    ComparisonViewModel vm(services, Saved());
    ComparisonView view(&vm);
    view.show();
    auto* compare = Find<QPushButton>(view, "CompareCommand");
    auto* cancel = Find<QPushButton>(view, "CompareCancelCommand");
    auto* triggers = Find<QCheckBox>(view, "FireTriggers");
    EXPECT_TRUE(compare->isEnabled());
    EXPECT_FALSE(cancel->isVisible());

    compare->click();
    ASSERT_TRUE(PumpUntil([&] { return entered.load(); }));
    EXPECT_FALSE(compare->isEnabled());
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_FALSE(triggers->isEnabled());
    cancel->click();
    released = true;
    ASSERT_TRUE(PumpUntil([&] { return !vm.IsBusy(); }));
    EXPECT_EQ(vm.Message(), QStringLiteral("Cancelled. Nothing was compared."));
    EXPECT_FALSE(cancel->isVisible());
    EXPECT_TRUE(compare->isEnabled());
    EXPECT_TRUE(triggers->isEnabled());

    EXPECT_FALSE(Find<QPushButton>(view, "OpenScriptCommand")->isVisible());
    vm.SetScriptPath(QStringLiteral("/tmp/sync.sql"));
    EXPECT_TRUE(Find<QPushButton>(view, "OpenScriptCommand")->isVisible());
}

TEST_F(ComparisonViewTest, TheTableListTicksSyncableTablesAndShowsAFailedOneWithItsError)
{
    ComparisonViewModel vm(services, Saved());
    ComparisonView view(&vm);
    view.resize(1200, 800);
    view.show();
    DataComparison comparison;
    comparison.Tables = {Result("dbo.A", 0, 0, 0, QStringLiteral("SELECT permission was denied on <dbo.A>.")), Result("dbo.B", 3)};
    comparison.Skipped = {{QStringLiteral("dbo.Log"), QStringLiteral("It has no primary key or unique index to match rows by. Choose its key columns.")}};
    vm.Show(MatchOf({Pair(QStringLiteral("dbo.A")), Pair(QStringLiteral("dbo.B"))}), comparison, vm.Saved());
    PumpQueued();

    QListView* list = view.TableList();
    QAbstractItemModel* model = list->model();
    ASSERT_EQ(model->rowCount(), 2);
    const QModelIndex failed = model->index(0, 0);
    EXPECT_EQ(failed.data(TableResultDelegate::ResultRole).toString(), QStringLiteral("failed"));
    EXPECT_FALSE(failed.data(TableResultDelegate::CanTickRole).toBool());
    EXPECT_TRUE(model->flags(failed).testFlag(Qt::ItemIsSelectable)) << "a failed table stays selectable";
    EXPECT_FALSE(model->setData(failed, Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(vm.Tables()[0]->IsChecked());

    EXPECT_TRUE(model->setData(model->index(1, 0), Qt::Unchecked, Qt::CheckStateRole));
    EXPECT_FALSE(vm.Tables()[1]->IsChecked());
    EXPECT_EQ(model->index(1, 0).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    auto* all = Find<QCheckBox>(view, "AllTicked");
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    all->click();
    EXPECT_TRUE(vm.Tables()[1]->IsChecked());

    // The failed table's detail: its error as selectable plain text, and no grid.
    list->setCurrentIndex(failed);
    PumpQueued();
    EXPECT_EQ(vm.SelectedTable(), vm.Tables()[0]);
    QLabel* error = nullptr;
    for (QLabel* label : view.findChildren<QLabel*>(QStringLiteral("Error")))
        if (label->text().startsWith(u"SELECT"))
            error = label;
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_TRUE(error->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_EQ(view.findChildren<Rowsmith::Desktop::Views::RowGridView*>().size(), 0);

    list->setCurrentIndex(model->index(1, 0));
    PumpQueued();
    EXPECT_EQ(view.findChildren<Rowsmith::Desktop::Views::RowGridView*>().size(), 1) << "the differing table shows its rows";

    EXPECT_TRUE(Find<QWidget>(view, "HasSkipped")->isVisible());
    bool chooseKey = false;
    for (QPushButton* button : view.findChildren<QPushButton*>(QStringLiteral("ChooseKeyCommand")))
        chooseKey |= button->text() == u"Choose key..." && button->isVisible();
    EXPECT_TRUE(chooseKey) << "the left-out table's reason speaks of a key";
    EXPECT_FALSE(Find<QLabel>(view, "NothingDiffers")->isVisible());
}

TEST_F(ComparisonViewTest, APaneWhoseComparisonIsGoneBuildsNothingAndRunsNothing)
{
    QPointer<ComparisonViewModel> vm = new ComparisonViewModel(services, Saved());
    ComparisonView view(vm);
    view.resize(1200, 800);
    view.show();
    DataComparison comparison;
    comparison.Tables = {Result("dbo.A", 3)};
    vm->Show(MatchOf({Pair(QStringLiteral("dbo.A"))}), comparison, vm->Saved());
    PumpQueued();
    ASSERT_EQ(view.findChildren<Rowsmith::Desktop::Views::RowGridView*>().size(), 1);

    vm->Close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(vm.isNull());
    Find<QPushButton>(view, "CompareCommand")->click();
    view.repaint();
    for (auto* grid : view.findChildren<QWidget*>(QStringLiteral("RowScroll")))
        grid->repaint();
    PumpQueued();
    EXPECT_TRUE(sql->log->Seen().isEmpty()) << "nothing was compared for a comparison that is gone";
    EXPECT_EQ(view.TableList()->model()->rowCount(), 0);
}

TEST_F(ComparisonViewTest, DoubleClickingTheCardsEditsTheComparisonThroughTheMainWindow)
{
    store.Save(Saved());
    Rowsmith::Desktop::ViewModels::MainViewModel main(services);
    ASSERT_EQ(main.Comparisons().Count(), 1);
    main.SetSelected(main.Comparisons()[0]);
    ASSERT_NE(main.Current(), nullptr);
    ASSERT_TRUE(PumpUntil([&] { return !main.Current()->IsBusy(); }));

    QWidget window;
    auto* view = new ComparisonView(main.Current(), &window);
    window.show();
    QWidget* card = window.findChild<QWidget*>(QStringLiteral("SourceCard"));
    ASSERT_NE(card, nullptr);
    QTest::mouseDClick(card, Qt::LeftButton);
    EXPECT_FALSE(windows.Calls.contains(QStringLiteral("ShowComparisonSettings"))) << "no main view model on the window: nothing";

    window.setProperty("MainViewModel", QVariant::fromValue<QObject*>(&main));
    QTest::mouseDClick(card, Qt::LeftButton);
    EXPECT_TRUE(PumpUntil([&] { return windows.Calls.contains(QStringLiteral("ShowComparisonSettings")); }));
    EXPECT_NE(view, nullptr);
}

// Drags the splitter's handle sideways by dx, as the mouse would.
void DragSplitter(QSplitter* split, int dx)
{
    QSplitterHandle* handle = split->handle(1);
    const QPointF at(handle->width() / 2.0, 10);
    const auto send = [&](QEvent::Type type, QPointF local, Qt::MouseButtons buttons) {
        QMouseEvent event(type, local, handle->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(handle, &event);
    };
    send(QEvent::MouseButtonPress, at, Qt::LeftButton);
    send(QEvent::MouseMove, at + QPointF(dx, 0), Qt::LeftButton);
    send(QEvent::MouseButtonRelease, at + QPointF(dx, 0), Qt::NoButton);
}

TEST_F(ComparisonViewTest, TheSplitterStaysWhereTheUserPutsIt)
{
    ComparisonViewModel vm(services, Saved());
    ComparisonView view(&vm);
    view.resize(900, 700);
    view.show();
    const auto compared = [&] {
        DataComparison comparison;
        comparison.Tables = {Result("dbo.A", 0, 0, 0, QStringLiteral("Gone.")), Result("dbo.B", 3)};
        vm.Show(MatchOf({Pair(QStringLiteral("dbo.A")), Pair(QStringLiteral("dbo.B"))}), comparison, vm.Saved());
        PumpQueued();
    };
    compared();
    auto* split = Find<QSplitter>(view, "GridSplitter");
    ASSERT_TRUE(PumpUntil([&] { return split->sizes().at(0) > 0; }));
    EXPECT_LE(split->sizes().at(0), 320) << "a new pane's list takes a third, at most 320";
    DragSplitter(split, 400 - split->sizes().at(0));
    ASSERT_EQ(split->sizes().at(0), 400);

    for (int table : {1, 0, 1}) {
        vm.SetSelectedTable(vm.Tables()[table]);
        PumpQueued();
        EXPECT_EQ(split->sizes().at(0), 400) << "after selecting table " << table;
    }
    compared();
    vm.SetSelectedTable(vm.Tables()[1]);
    PumpQueued();
    EXPECT_EQ(split->sizes().at(0), 400) << "after a compare";
    view.resize(1100, 700);
    PumpQueued();
    EXPECT_EQ(split->sizes().at(0), 400) << "a wider pane widens the detail";
}

TEST_F(ComparisonViewTest, AtTheLeastWidthThePaneFitsAndBelowFiveRowsItScrollsAsAWhole)
{
    ComparisonViewModel vm(services, Saved());
    ComparisonView view(&vm);
    // The pane beside the docked assistant in the smallest main window, and very low.
    view.resize(416, 300);
    view.show();
    DataComparison comparison;
    comparison.Tables = {Result("dbo.A", 0, 0, 0, QStringLiteral("Gone.")), Result("dbo.B", 3)};
    vm.Show(MatchOf({Pair(QStringLiteral("dbo.A")), Pair(QStringLiteral("dbo.B"))}), comparison, vm.Saved());
    vm.SetSelectedTable(vm.Tables()[1]);
    PumpQueued();
    auto* scroll = Find<QScrollArea>(view, "PaneScroll");
    auto* rows = view.findChild<QTableView*>(QStringLiteral("RowScroll"));
    ASSERT_TRUE(scroll && rows);
    ASSERT_TRUE(PumpUntil([&] { return scroll->verticalScrollBar()->maximum() > 0; })) << "too low: the pane scrolls";
    EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0) << "but never sideways at this width";
    EXPECT_LE(scroll->widget()->width(), scroll->viewport()->width());
    EXPECT_GE(rows->viewport()->height(), 5 * rows->verticalHeader()->defaultSectionSize()) << "five rows show";
    for (QWidget* child : scroll->widget()->findChildren<QWidget*>())
        if (child->isVisible() && child->window() == &view && !child->parentWidget()->inherits("QAbstractScrollArea")
            && !qobject_cast<QAbstractScrollArea*>(child->parentWidget()->parentWidget())) {
            const QRect box(child->mapTo(scroll->widget(), QPoint()), child->size());
            EXPECT_LE(box.right(), scroll->widget()->width()) << child->objectName().toStdString() << " "
                                                              << child->metaObject()->className();
        }
}

} // namespace
} // namespace Tessary::Tests::Comparison
