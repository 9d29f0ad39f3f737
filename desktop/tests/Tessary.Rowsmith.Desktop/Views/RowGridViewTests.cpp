// The row grid view as a user meets it: one table view whatever the page size, ticks and the
// tick-all box written through to the row choices, greyed sides, literal tips, tabs that load.
#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridHeader.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowCellDelegate.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridTable.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridView.h"
#include "shell/Styles/ThemeBrushes.h"
#include "shell/Themes/ThemePalettes.h"
#include "support/engine/ValueBuilders.h"
#include "support/qt/Pump.h"

#include <QApplication>
#include <QCheckBox>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

using namespace Tessary::Rowsmith;
using namespace Tessary::Rowsmith::Desktop::ViewModels;
using Tessary::Rowsmith::Desktop::Views::RowCellDelegate;
using Tessary::Rowsmith::Desktop::Views::RowGridModel;
using Tessary::Rowsmith::Desktop::Views::RowGridTable;
using Tessary::Rowsmith::Desktop::Views::RowGridView;
using Testing::Int;

RowDifference RowOf(RowState state, int id, QString note = QStringLiteral("n"))
{
    RowDifference row{state, {Int(id)}, DataRow{Int(id), note}, DataRow{Int(id), note + u'!'}, {}};
    if (state == RowState::OnlyInSource)
        row.Target.reset();
    if (state == RowState::OnlyInTarget)
        row.Source.reset();
    if (state == RowState::Different)
        row.Columns = {QStringLiteral("Note")};
    return row;
}

struct GridHarness {
    explicit GridHarness(QList<RowDifference> rows)
    {
        ColumnChangeCounts changes;
        changes.Set(QStringLiteral("Note"), 1);
        grid = std::make_unique<RowGridViewModel>(
            QStringList{"Id", "Note"}, QStringList{"Id"}, changes, RowGridViewModel::Counts{5, qint64(rows.size()), 0, 0}, rows,
            false,
            [this](QSet<RowState> states, int skip, int, Tessary::Platform::Core::CancellationToken) -> QCoro::Task<RowPage> {
                reads.append({states, skip});
                return Page();
            },
            &choices, [](const RowDifference& row) { return QString::number(std::get<qint64>(row.Key.at(0))); });
        view = std::make_unique<RowGridView>(grid.get());
        view->resize(900, 500);
        view->show();
    }
    static QCoro::Task<RowPage> Page() { co_return RowPage{QStringLiteral("dbo.T"), {RowOf(RowState::Same, 77)}, false}; }
    QModelIndex At(int row, int column) const { return view->Model()->index(row, column); }

    RowChoices choices;
    std::unique_ptr<RowGridViewModel> grid;
    std::unique_ptr<RowGridView> view;
    QList<std::pair<QSet<RowState>, int>> reads;
};

TEST(RowGridViewTest, TheWidgetCountIsTheSameForOneRowAndAHundred)
{
    GridHarness one({RowOf(RowState::Different, 1)});
    QList<RowDifference> many;
    for (int id = 1; id <= 100; ++id)
        many.append(RowOf(RowState::Different, id));
    GridHarness hundred(many);
    EXPECT_EQ(hundred.view->Model()->rowCount(), 100);
    EXPECT_EQ(one.view->findChildren<QWidget*>().size(), hundred.view->findChildren<QWidget*>().size());
    EXPECT_NE(hundred.view->findChild<QTableView*>(QStringLiteral("RowScroll")), nullptr);
    EXPECT_NE(hundred.view->findChild<QHeaderView*>(QStringLiteral("HeaderScroll")), nullptr);
}

TEST(RowGridViewTest, TicksAndKindsOfChangeReachTheRowChoices)
{
    GridHarness h({RowOf(RowState::Different, 1), RowOf(RowState::OnlyInSource, 2), RowOf(RowState::Same, 3)});
    const RowGridModel* model = h.view->Model();
    EXPECT_EQ(h.At(2, RowGridModel::TickColumn).data(Qt::CheckStateRole), QVariant()) << "a Same row has no tick box";
    EXPECT_FALSE(model->flags(h.At(2, RowGridModel::TickColumn)).testFlag(Qt::ItemIsEnabled));

    QTableView* table = h.view->RowScroll();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(h.At(0, RowGridModel::TickColumn)).center());
    EXPECT_TRUE(h.choices.IsSkipped(QStringLiteral("1"))) << "a click on the row's tick clears it";
    EXPECT_EQ(h.grid->AllTicked(), std::nullopt);

    h.view->findChild<QCheckBox*>(QStringLiteral("Update"))->click();
    EXPECT_FALSE(h.choices.Update());
    EXPECT_FALSE(model->flags(h.At(0, RowGridModel::TickColumn)).testFlag(Qt::ItemIsEnabled)) << "Different rows can not be ticked now";
    EXPECT_EQ(h.At(0, RowGridModel::TickColumn).data(Qt::CheckStateRole).toInt(), Qt::Unchecked);
    EXPECT_FALSE(h.view->Model()->setData(h.At(0, RowGridModel::TickColumn), Qt::Checked, Qt::CheckStateRole));

    // The header's box: all tickable rows of the page are ticked now, a click clears them.
    auto* header = static_cast<Tessary::Rowsmith::Desktop::Views::RowGridHeader*>(h.view->RowScroll()->horizontalHeader());
    EXPECT_EQ(h.grid->AllTicked(), true);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, header->TickBox().center());
    EXPECT_EQ(h.grid->AllTicked(), false);
    EXPECT_TRUE(h.choices.IsSkipped(QStringLiteral("2")));
}

TEST(RowGridViewTest, SidesTipsAndTabs)
{
    GridHarness h({RowOf(RowState::OnlyInSource, 1, QStringLiteral("<b>x</b>")), RowOf(RowState::Different, 2)});
    const RowGridModel* model = h.view->Model();
    const auto cell = model->CellAt(h.At(0, RowGridModel::FirstValueColumn + 1));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->HasTarget()) << "the target side is missing, so it is painted grey";
    EXPECT_EQ(cell->Target(), QString());

    QTextDocument shown;
    shown.setHtml(h.At(0, RowGridModel::FirstValueColumn + 1).data(Qt::ToolTipRole).toString());
    EXPECT_EQ(shown.toPlainText(), QStringLiteral("<b>x</b>")) << "outside text shows literally in a tip";
    EXPECT_EQ(model->headerData(RowGridModel::FirstValueColumn + 1, Qt::Horizontal, RowGridModel::DetailRole).toString(),
              QStringLiteral("source | target, 1 differs"));
    EXPECT_EQ(h.view->RowScroll()->horizontalHeader()->sectionSize(RowGridModel::FirstValueColumn), 140);
    EXPECT_EQ(h.view->RowScroll()->horizontalHeader()->sectionSize(RowGridModel::FirstValueColumn + 1), 280);

    h.view->Tabs()->setCurrentIndex(4);
    Tessary::Tests::PumpQueued();
    ASSERT_EQ(h.reads.size(), 1);
    EXPECT_EQ(h.reads[0].first, QSet<RowState>{RowState::Same});
    EXPECT_EQ(h.grid->SelectedTab(), h.grid->Tabs()[4]);
    EXPECT_EQ(model->rowCount(), 1);
    EXPECT_EQ(h.At(0, RowGridModel::StateColumn).data().toString(), QStringLiteral("Same"));

    h.grid->SetSelectedTab(h.grid->Tabs()[0]);
    EXPECT_EQ(h.view->Tabs()->currentIndex(), 0) << "the tab bar follows the view model";
}

TEST(RowGridViewTest, TheHeaderFollowsTheRowsSideways)
{
    QList<RowDifference> rows;
    for (int id = 1; id <= 50; ++id)
        rows.append(RowOf(RowState::Different, id));
    GridHarness h(rows);
    QTableView* table = h.view->RowScroll();
    table->setMaximumWidth(300);
    ASSERT_TRUE(Tessary::Tests::PumpUntil([&] { return table->horizontalScrollBar()->maximum() >= 120; }));
    table->horizontalScrollBar()->setValue(120);
    EXPECT_EQ(table->horizontalHeader()->offset(), 120);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    EXPECT_EQ(table->horizontalHeader()->offset(), 120) << "scrolling down leaves the header where it is";
    EXPECT_FALSE(table->horizontalHeader()->isHidden());
}

// The grid as the keyboard meets it: the window is active and the grid has the focus.
struct KeyboardHarness : GridHarness {
    using GridHarness::GridHarness;
    bool Focus(QWidget* widget)
    {
        view->activateWindow();
        if (!QTest::qWaitForWindowActive(view.get()))
            return false;
        widget->setFocus(Qt::OtherFocusReason);
        return Tessary::Tests::PumpUntil([widget] { return widget->hasFocus(); });
    }
    // Whether the cell is drawn with the accent frame of the current cell, in whichever of the two
    // views shows it.
    bool Framed(int row, int column) const
    {
        RowGridTable* table = view->Table();
        QTableView* shown = column < RowGridModel::FirstValueColumn + 1 ? table->Frozen() : static_cast<QTableView*>(table);
        const QRect cell = shown->visualRect(At(row, column));
        const QImage drawn = shown->viewport()->grab().toImage();
        const auto brushes = Tessary::Desktop::Themes::ThemePalettes::IsDark(shown->palette())
            ? Tessary::Desktop::Styles::ThemeBrushes::Dark()
            : Tessary::Desktop::Styles::ThemeBrushes::Light();
        const QPoint edge(cell.left() + RowCellDelegate::FocusWidth / 2, cell.center().y());
        return drawn.pixelColor(edge * drawn.devicePixelRatio()).rgb() == brushes.Accent.rgb();
    }
};

TEST(RowGridViewTest, TheArrowKeysMoveAFramedCurrentCellAndSpaceTicksItsRow)
{
    KeyboardHarness h({RowOf(RowState::Different, 1), RowOf(RowState::OnlyInSource, 2), RowOf(RowState::Different, 3)});
    QTableView* table = h.view->RowScroll();
    ASSERT_TRUE(h.Focus(table));
    table->setCurrentIndex(h.At(0, RowGridModel::StateColumn));
    QTest::keyClick(table, Qt::Key_Down);
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_EQ(table->currentIndex(), h.At(1, RowGridModel::FirstValueColumn));
    EXPECT_TRUE(h.Framed(1, RowGridModel::FirstValueColumn)) << "the current key cell is framed in the frozen columns";
    EXPECT_FALSE(h.Framed(0, RowGridModel::StateColumn));

    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_TRUE(h.choices.IsSkipped(QStringLiteral("2"))) << "Space on any cell clears the row's tick";
    QTest::keyClick(table, Qt::Key_Right);
    EXPECT_TRUE(h.Framed(1, RowGridModel::FirstValueColumn + 1));
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_FALSE(h.choices.IsSkipped(QStringLiteral("2"))) << "and ticks it again";

    h.view->findChild<QCheckBox*>(QStringLiteral("Update"))->click();
    ASSERT_TRUE(h.Focus(table));
    table->setCurrentIndex(h.At(0, RowGridModel::StateColumn));
    QTest::keyClick(table, Qt::Key_Space);
    EXPECT_FALSE(h.choices.IsSkipped(QStringLiteral("1"))) << "a row that takes no tick keeps it as it is";
}

TEST(RowGridViewTest, TheTickAllBoxTakesTheKeyboard)
{
    KeyboardHarness h({RowOf(RowState::Different, 1), RowOf(RowState::OnlyInSource, 2)});
    QWidget* box = h.view->Table()->FrozenHeader();
    QTableView* table = h.view->RowScroll();
    EXPECT_EQ(table->horizontalHeader()->focusPolicy(), Qt::NoFocus) << "the box under the frozen columns never takes it";
    ASSERT_TRUE(h.Focus(box));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(h.grid->AllTicked(), false);
    EXPECT_TRUE(h.choices.IsSkipped(QStringLiteral("1")) && h.choices.IsSkipped(QStringLiteral("2")));
    QTest::keyClick(box, Qt::Key_Space);
    EXPECT_EQ(h.grid->AllTicked(), true);

    QTest::keyClick(box, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), table) << "Tab goes from the box to the rows";
    QTest::keyClick(table, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), box) << "and Shift+Tab back";
}

TEST(RowGridViewTest, TheTickStateAndKeyColumnsStayInViewWhenScrolledSideways)
{
    QList<RowDifference> rows;
    for (int id = 1; id <= 50; ++id)
        rows.append(RowOf(RowState::Different, id));
    KeyboardHarness h(rows);
    RowGridTable* table = h.view->Table();
    table->setMaximumWidth(500);
    ASSERT_TRUE(Tessary::Tests::PumpUntil([&] { return table->horizontalScrollBar()->maximum() > 0; }));
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    QTableView* frozen = table->Frozen();
    EXPECT_TRUE(frozen->isVisible());
    EXPECT_EQ(table->FrozenWidth(), 44 + 110 + 140);
    EXPECT_EQ(frozen->width(), table->FrozenWidth());
    EXPECT_EQ(frozen->horizontalHeader()->offset(), 0);
    EXPECT_EQ(frozen->visualRect(h.At(0, RowGridModel::StateColumn)).left(), 44);
    EXPECT_TRUE(frozen->isColumnHidden(RowGridModel::FirstValueColumn + 1)) << "the value columns scroll under it";
    const int frame = table->frameWidth();
    for (QPoint at : {QPoint(frame + 60, frame + 5), QPoint(frame + 60, frame + table->horizontalHeader()->height() + 5)})
        EXPECT_TRUE(frozen->isAncestorOf(table->childAt(at))) << "the frozen columns lie on top, header and rows";
    table->setCurrentIndex(h.At(3, RowGridModel::FirstValueColumn + 1));
    EXPECT_EQ(frozen->horizontalScrollBar()->value(), 0) << "and never scroll sideways themselves";

    table->verticalScrollBar()->setValue(200);
    EXPECT_EQ(frozen->verticalScrollBar()->value(), 200) << "the frozen rows follow the others down";
    const QModelIndex tick = frozen->indexAt(QPoint(22, 10));
    QTest::mouseClick(frozen->viewport(), Qt::LeftButton, {}, frozen->visualRect(tick).center());
    EXPECT_TRUE(h.choices.IsSkipped(QString::number(tick.row() + 1))) << "a frozen tick is the row's tick";
    EXPECT_TRUE(table->hasFocus() || !QApplication::activeWindow()) << "a click there gives the grid the keyboard";

    table->horizontalScrollBar()->setValue(100);
    table->setCurrentIndex(h.At(0, RowGridModel::FirstValueColumn + 1));
    EXPECT_GE(table->columnViewportPosition(RowGridModel::FirstValueColumn + 1), table->FrozenWidth())
        << "a cell half under the frozen columns is scrolled out from under them";
}

} // namespace
