#include "../ViewModels/EditorFixture.h"

#include "Tessary.Rowsmith.Desktop/Views/ComparisonSettingsWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/TwoLineDelegate.h"
#include "platform/ui/ElidingLabel.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>

using namespace Tessary;
using namespace Tessary::Tests;
using namespace Tessary::Tests::Editor;
using Rowsmith::Desktop::Views::ComparisonSettingsWindow;

namespace {

struct EditorWindowTest : EditorFixture {
    ComparisonSettingsWindow* Open(ComparisonSettingsViewModel* model)
    {
        owner.setGeometry(50, 50, 1000, 800);
        owner.show();
        auto* window = new ComparisonSettingsWindow(model, &owner);
        window->setAttribute(Qt::WA_DeleteOnClose);
        window->open();
        return window;
    }

    template <class T>
    static T* Find(QWidget* window, const char* name)
    {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    static QStringList Shown(QListView* list)
    {
        QStringList names;
        for (int row = 0; row < list->model()->rowCount(); ++row)
            if (!list->isRowHidden(row))
                names << list->model()->index(row, 0).data().toString();
        return names;
    }

    SavedComparison Comparison()
    {
        SavedComparison saved;
        saved.Source = Side(QStringLiteral("src"));
        saved.Target = Side(QStringLiteral("tgt"));
        return saved;
    }

    QWidget owner;
};

} // namespace

TEST_F(EditorWindowTest, OpeningReadsTheTablesAndTheFilterAndTickAllFollowTheList)
{
    Tables(QStringLiteral("src"), {"Orders", "OrderLines", "Customers", "OnlyHere"});
    Tables(QStringLiteral("tgt"), {"Orders", "OrderLines", "Customers"});
    ComparisonSettingsViewModel model(services, Comparison(), nullptr);
    ComparisonSettingsWindow* window = Open(&model);
    ASSERT_TRUE(PumpUntil([&] { return model.Tables().Count() == 3 && !model.IsLoading(); }));
    auto* list = Find<QListView>(window, "Tables");
    EXPECT_TRUE(list->isVisible());
    EXPECT_FALSE(Find<QLabel>(window, "NoTables")->isVisible());
    EXPECT_TRUE(Find<QWidget>(window, "HasLeftOut")->isVisible());
    EXPECT_LE(Find<QListView>(window, "LeftOut")->height(), 110);
    EXPECT_EQ(Find<QLabel>(window, "Summary")->text(), QStringLiteral("3 of 3 tables ticked."));

    auto* filter = Find<QLineEdit>(window, "Filter");
    filter->setFocus();
    QTest::keyClicks(filter, QStringLiteral("order"));
    EXPECT_EQ(Shown(list), (QStringList{"dbo.OrderLines", "dbo.Orders"})) << "in the pairing's order";
    QTest::keyClick(filter, Qt::Key_Return);
    QTest::qWait(50);
    EXPECT_TRUE(window->isVisible()) << "Enter pressed no button";
    EXPECT_EQ(model.Target()->Database, QStringLiteral("tgt")) << "nor the copy arrow";

    auto* all = Find<QCheckBox>(window, "AllTicked");
    EXPECT_EQ(all->checkState(), Qt::Checked);
    all->click();
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    EXPECT_EQ(Names(model, true), QStringList{"dbo.Customers"}) << "only the shown tables were cleared";
    EXPECT_EQ(Find<QLabel>(window, "Summary")->text(), QStringLiteral("1 of 3 tables ticked."));

    // A click on a row ticks it.
    const int orders = model.Tables().IndexOf(Table(model, QStringLiteral("dbo.Orders")));
    const QRect row = list->visualRect(list->model()->index(orders, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row.center());
    EXPECT_TRUE(Table(model, QStringLiteral("dbo.Orders"))->IsChecked());
    EXPECT_EQ(list->model()->index(orders, 0).data(Qt::CheckStateRole).toInt(), Qt::Checked);
    EXPECT_EQ(all->checkState(), Qt::PartiallyChecked);

    QTest::keyClicks(filter, QStringLiteral("zzz"));
    EXPECT_TRUE(Shown(list).isEmpty());
    EXPECT_TRUE(all->isVisible()) << "the header stays when the filter hides every table";
    EXPECT_EQ(all->checkState(), Qt::Unchecked);
    window->close();
}

TEST_F(EditorWindowTest, SaveNeedsBothSidesAndCancelLeavesNoResult)
{
    ComparisonSettingsViewModel model(services, std::nullopt, nullptr);
    ComparisonSettingsWindow* window = Open(&model);
    QPointer<ComparisonSettingsWindow> alive(window);
    EXPECT_TRUE(Find<QLabel>(window, "NoTables")->isVisible());
    EXPECT_FALSE(Find<QWidget>(window, "HasLeftOut")->isVisible());
    EXPECT_FALSE(Find<QPushButton>(window, "SwapCommand")->isEnabled());
    EXPECT_EQ(Find<Platform::Ui::ElidingLabel>(window, "SourceName")->Text(), QStringLiteral("Choose the source"));
    Find<QPushButton>(window, "OnSave")->click();
    EXPECT_TRUE(window->isVisible());
    auto* error = Find<QLabel>(window, "Error");
    EXPECT_TRUE(error->isVisible());
    EXPECT_EQ(error->text(), QStringLiteral("Choose the source and the target."));
    QTest::keyClick(window, Qt::Key_Escape);
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    EXPECT_EQ(model.Result(), std::nullopt);
}

TEST_F(EditorWindowTest, SaveAndCompareClosesWithTheResultAndLongNamesAreCut)
{
    Tables(QStringLiteral("src"), {"A"});
    const QString longName = QStringLiteral("a-database-name-far-too-long-to-fit-on-its-card-in-the-window-<b>x</b>");
    Tables(longName, {"A"});
    SavedComparison saved = Comparison();
    saved.Target = Side(longName);
    ComparisonSettingsViewModel model(services, saved, nullptr);
    ComparisonSettingsWindow* window = Open(&model);
    QPointer<ComparisonSettingsWindow> alive(window);
    ASSERT_TRUE(PumpUntil([&] { return model.Tables().Count() == 1 && !model.IsLoading(); }));
    auto* name = Find<Platform::Ui::ElidingLabel>(window, "TargetName");
    EXPECT_TRUE(name->ShownText().endsWith(QChar(0x2026))) << name->ShownText().toStdString();
    EXPECT_EQ(Find<QWidget>(window, "TargetDetail")->toolTip(), RowsmithServices::Describe(saved.Target));
    Find<QPushButton>(window, "OnSave")->click();
    ASSERT_TRUE(PumpUntil([&] { return alive.isNull(); }));
    ASSERT_TRUE(model.Result().has_value());
    EXPECT_EQ(model.Result()->Target.Database, longName);
}

TEST_F(EditorWindowTest, ClosingWhileTheTablesAreReadCancelsTheRead)
{
    Tables(QStringLiteral("src"), {"A"});
    Tables(QStringLiteral("tgt"), {"A"});
    gate.Hold(QStringLiteral("tgt"));
    ComparisonSettingsViewModel model(services, Comparison(), nullptr);
    ComparisonSettingsWindow* window = Open(&model);
    ASSERT_TRUE(PumpUntil([&] { return sql->log->Seen().contains(QStringLiteral("schema tgt")); }));
    auto* busy = Find<QWidget>(window, "IsLoading");
    EXPECT_TRUE(busy->isVisible()) << "the busy note shows while the tables are read";
    window->close();
    gate.Release(QStringLiteral("tgt"));
    ASSERT_TRUE(PumpUntil([&] { return !model.IsLoading(); }));
    EXPECT_TRUE(model.Tables().IsEmpty()) << "the cancelled read shows nothing";
    EXPECT_EQ(model.Error(), std::nullopt);
}
