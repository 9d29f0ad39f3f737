// How long the row grid takes, view model and view together, over a table of 100,000 differing
// rows of 40 wide columns: the first page, the next and previous pages, a tab change, the column
// filter on and off, scrolling a page to its far corner, and the model filled with all 100,000
// rows at once. Each step ends once the view has painted; milliseconds per step are printed.

#include "Tessary.Rowsmith.Desktop/ViewModels/RowChoices.h"
#include "Tessary.Rowsmith.Desktop/ViewModels/RowGridViewModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridModel.h"
#include "Tessary.Rowsmith.Desktop/Views/RowGridView.h"
#include "bench/BenchSupport.h"
#include "platform/mvvm/AsyncRelayCommand.h"

#include <QApplication>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>

#include <cstdio>
#include <memory>

namespace {

using namespace Tessary;
using namespace Tessary::Rowsmith;
using Clock = std::chrono::steady_clock;

constexpr int RowCount = 100000;
constexpr int Columns = 40;

double Ms(Clock::time_point since)
{
    return Bench::Seconds(Clock::now() - since) * 1000.0;
}

// Runs what is queued, then paints the rows at once, so a step's figure includes its first paint.
void Settle(QTableView* rows)
{
    QCoreApplication::processEvents();
    rows->viewport()->repaint();
    QCoreApplication::processEvents();
}

QCoro::Task<RowPage> PageOf(std::shared_ptr<const QList<RowDifference>> all, int skip, int take)
{
    RowPage page;
    page.Table = QStringLiteral("dbo.Wide");
    page.Rows = all->mid(skip, take);
    page.More = skip + take < all->size();
    co_return page;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);

    auto start = Clock::now();
    QStringList names{QStringLiteral("Id")};
    for (int c = 1; c < Columns; ++c)
        names.append(QStringLiteral("Column%1").arg(c));
    const QString wide(120, u'w');
    auto all = std::make_shared<QList<RowDifference>>();
    all->reserve(RowCount);
    ColumnChangeCounts changes;
    for (int c = 1; c < Columns; c += 3)
        changes.Set(names[c], RowCount);
    for (int id = 0; id < RowCount; ++id) {
        DataRow source{qint64(id)}, target{qint64(id)};
        for (int c = 1; c < Columns; ++c) {
            source.append(wide + QString::number(id));
            target.append(c % 3 == 1 ? QStringLiteral("changed ") + QString::number(id) : wide + QString::number(id));
        }
        RowDifference row{RowState::Different, {qint64(id)}, source, target, {}};
        for (int c = 1; c < Columns; c += 3)
            row.Columns.append(names[c]);
        all->append(std::move(row));
    }
    std::printf("rows made (set-up, not a step): %.0f ms\n", Ms(start));

    Desktop::ViewModels::RowChoices choices;
    const std::shared_ptr<const QList<RowDifference>> rows = all;
    start = Clock::now();
    Desktop::ViewModels::RowGridViewModel grid(
        names, {QStringLiteral("Id")}, changes, {0, RowCount, 0, 0}, all->mid(0, 100), true,
        [rows](QSet<RowState>, int skip, int take, Platform::Core::CancellationToken) { return PageOf(rows, skip, take); },
        &choices, [](const RowDifference& row) { return QString::number(std::get<qint64>(row.Key.at(0))); });
    Desktop::Views::RowGridView view(&grid);
    view.resize(1400, 900);
    view.show();
    QTableView* table = view.RowScroll();
    Settle(table);
    std::printf("first page shown: %.1f ms\n", Ms(start));

    constexpr int Pages = 10;
    start = Clock::now();
    for (int i = 0; i < Pages; ++i) {
        grid.NextPageCommand()->Execute();
        Settle(table);
    }
    std::printf("next page: %.1f ms per page (%s)\n", Ms(start) / Pages, qPrintable(grid.PageText()));

    start = Clock::now();
    grid.PreviousPageCommand()->Execute();
    Settle(table);
    std::printf("previous page: %.1f ms (%s)\n", Ms(start), qPrintable(grid.PageText()));

    start = Clock::now();
    view.Tabs()->setCurrentIndex(1);
    Settle(table);
    std::printf("tab change: %.1f ms (%s)\n", Ms(start), qPrintable(grid.PageText()));

    start = Clock::now();
    grid.SetOnlyChangedColumns(true);
    Settle(table);
    const double on = Ms(start);
    start = Clock::now();
    grid.SetOnlyChangedColumns(false);
    Settle(table);
    std::printf("column filter: on %.1f ms, off %.1f ms\n", on, Ms(start));

    start = Clock::now();
    table->horizontalScrollBar()->setValue(table->horizontalScrollBar()->maximum());
    Settle(table);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    Settle(table);
    std::printf("scroll to the far corner: %.1f ms\n", Ms(start));

    start = Clock::now();
    grid.Show(0, *all, false);
    Settle(table);
    std::printf("model filled with %d rows at once: %.0f ms (%d rows in the view)\n", RowCount, Ms(start),
                view.Model()->rowCount());
    start = Clock::now();
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum() / 2);
    Settle(table);
    std::printf("scroll to the middle of %d rows: %.1f ms\n", RowCount, Ms(start));
    return 0;
}
