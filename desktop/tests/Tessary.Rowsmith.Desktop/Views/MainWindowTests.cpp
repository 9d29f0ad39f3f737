#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/MainFixture.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonView.h"
#include "platform/ui/ContentHost.h"

#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QTest>

namespace Tessary::Tests::Workspace {
namespace {

using Rowsmith::Desktop::Views::MainWindow;

class MainWindowTest : public MainFixture {
protected:
    MainWindow& Window()
    {
        if (!m_window) {
            m_window = std::make_unique<MainWindow>(Main());
            m_window->show();
            EXPECT_TRUE(QTest::qWaitForWindowExposed(m_window.get()));
        }
        return *m_window;
    }
    template <class T>
    T* Find(const char* name) { return Window().findChild<T*>(S(name)); }

    void Click(int row)
    {
        QListView* list = Window().List();
        const QRect at = list->visualRect(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at.center());
        Settle();
    }

    void TearDown() override { m_window.reset(); }
    std::unique_ptr<MainWindow> m_window;
};

TEST_F(MainWindowTest, AnEmptyListShowsTheStartButtonAndAFilledOneTheList)
{
    EXPECT_TRUE(Find<QWidget>("EmptyList")->isVisible());
    EXPECT_FALSE(Window().List()->isVisible());
    EXPECT_TRUE(Find<QLabel>("PickHint")->isVisible());
    m_window.reset();
    m_main.reset();
    store.Save(Pair("A", "B"));
    EXPECT_FALSE(Find<QWidget>("EmptyList")->isVisible());
    EXPECT_TRUE(Window().List()->isVisible());
    EXPECT_EQ(Window().List()->model()->rowCount(), 1);
    EXPECT_EQ(Window().List()->model()->index(0, 0).data().toString(), S("A to B"));
}

TEST_F(MainWindowTest, PickingAnEntryOpensAndComparesItOnceAndShowsItsPane)
{
    store.Save(Pair("A", "B"));
    store.Save(Pair("C", "D"));
    Click(1);
    ASSERT_TRUE(Main().Current());
    EXPECT_EQ(Main().Current()->Saved().Name(), S("C to D"));
    EXPECT_EQ(sql->log->Events.count(S("schema C")), 1);
    EXPECT_FALSE(Find<QLabel>("PickHint")->isVisible());
    auto* pane = qobject_cast<Rowsmith::Desktop::Views::ComparisonView*>(Find<Platform::Ui::ContentHost>("Current")->Content());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->OnSidesDoubleTapped()) << "the pane finds the main view model through its window";
    EXPECT_TRUE(PumpUntil([&] { return windows.Calls.contains(S("ShowComparisonSettings")); }));
    Click(1);
    EXPECT_EQ(sql->log->Events.count(S("schema C")), 1) << "the open comparison is not compared again";
}

TEST_F(MainWindowTest, GesturesRunOnlyWhileTheirCommandCanAndDeleteOnlyInTheList)
{
    store.Save(Pair("A", "B"));
    Window();
    QTest::keyClick(&Window(), Qt::Key_E, Qt::ControlModifier);
    PumpQueued();
    EXPECT_TRUE(windows.Calls.isEmpty()) << "nothing selected: Ctrl+E does nothing";
    Click(0);
    QTest::keyClick(&Window(), Qt::Key_E, Qt::ControlModifier);
    EXPECT_TRUE(PumpUntil([&] { return windows.Calls.contains(S("ShowComparisonSettings")); }));

    Find<QWidget>("AccountError")->setFocus(); // anywhere but the list
    Window().menuBar()->setFocus();
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &Window(), Qt::Key_Delete);
    PumpQueued();
    EXPECT_TRUE(dialogs.Asked.isEmpty());
    Window().List()->setFocus();
    dialogs.Answers = {false};
    QTest::keyClick(Window().List(), Qt::Key_Delete);
    EXPECT_TRUE(PumpUntil([&] { return !dialogs.Asked.isEmpty(); }));
    EXPECT_EQ(dialogs.Asked[0].Question, S("Remove A to B from the list?"));
}

TEST_F(MainWindowTest, ClosingIsRefusedWhileASyncRunsAndSaysWhy)
{
    store.Save(Pair("A", "B"));
    Click(0);
    ASSERT_TRUE(Main().Current());
    bool closed = false;
    QObject::connect(&Window(), &MainWindow::Closed, [&] { closed = true; });
    Main().Current()->SetIsSyncing(true);
    EXPECT_FALSE(Window().List()->isEnabled());
    Window().close();
    EXPECT_FALSE(closed);
    EXPECT_TRUE(Window().isVisible());
    EXPECT_EQ(Main().Message(), S("Wait for the sync to finish before closing."));
    Main().Current()->SetIsSyncing(false);
    EXPECT_TRUE(Window().List()->isEnabled());
    Window().close();
    EXPECT_TRUE(closed);
}

TEST_F(MainWindowTest, OutsideTextsShowAsPlainText)
{
    store.Save(SavedComparison{SqlTarget{S("<b>srv</b>"), S("<i>A</i>"), SqlSignIn::Windows, false, std::nullopt},
                               SqlTarget{S("<b>srv</b>"), S("B"), SqlSignIn::Windows, false, std::nullopt}});
    account.SetError(S("<b>no</b>"));
    auto* error = Find<QLabel>("AccountError");
    EXPECT_EQ(error->textFormat(), Qt::PlainText);
    EXPECT_EQ(error->text(), S("<b>no</b>"));
    Click(0);
    for (QLabel* label : Find<Platform::Ui::ContentHost>("Current")->findChildren<QLabel*>()) {
        if (label->text().contains(u'<')) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
}

} // namespace
} // namespace Tessary::Tests::Workspace
