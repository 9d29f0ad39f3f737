#include "Tessary.Rowsmith.Desktop/Views/MainWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/MainFixture.h"
#include "Tessary.Rowsmith.Desktop/Views/ComparisonView.h"
#include "platform/ui/ContentHost.h"
#include "shell/Views/AboutWindow.h"
#include "shell/Views/SettingsWindow.h"
#include "support/engine/SchemaBuilders.h"
#include "support/engine/ValueBuilders.h"

#include <QLabel>
#include <QListView>
#include <QAction>
#include <QDialog>
#include <QPointer>
#include <QMenuBar>
#include <QTest>
#include <QGuiApplication>
#include <QScreen>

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

TEST_F(MainWindowTest, OpensInsideTheScreensFreeAreaWithRoomForItsFrame)
{
    const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
    const QSize size = Window().size();
    EXPECT_LE(size.height(), std::max(free.height() - 48, Window().minimumHeight()))
        << "the title bar would push the status bar off a screen no taller than the window";
    EXPECT_LE(size.width(), std::max(free.width(), Window().minimumWidth()));
    EXPECT_GE(size.width(), Window().minimumWidth());
    EXPECT_GE(size.height(), Window().minimumHeight());
}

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
    EXPECT_EQ(Window().List()->model()->index(0, 0).data(Qt::ToolTipRole).toString(),
              S("A to B\n") + Main().Comparisons().At(0)->Description())
        << "the cut entry's tip holds it whole";
}

TEST_F(MainWindowTest, PickingAnEntryOpensAndComparesItOnceAndShowsItsPane)
{
    store.Save(Pair("A", "B"));
    store.Save(Pair("C", "D"));
    Click(1);
    ASSERT_TRUE(Main().Current());
    EXPECT_EQ(Main().Current()->Saved().Name(), S("C to D"));
    EXPECT_EQ(sql->log->Seen().count(S("schema C")), 1);
    EXPECT_FALSE(Find<QLabel>("PickHint")->isVisible());
    auto* pane = qobject_cast<Rowsmith::Desktop::Views::ComparisonView*>(Find<Platform::Ui::ContentHost>("Current")->Content());
    ASSERT_TRUE(pane);
    EXPECT_TRUE(pane->OnSidesDoubleTapped()) << "the pane finds the main view model through its window";
    EXPECT_TRUE(PumpUntil([&] { return windows.Calls.contains(S("ShowComparisonSettings")); }));
    Click(1);
    EXPECT_EQ(sql->log->Seen().count(S("schema C")), 1) << "the open comparison is not compared again";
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

// The dialog of the given type the window has open, once it shows.
template <class Dialog>
Dialog* Shown(QWidget& owner)
{
    Dialog* found = nullptr;
    PumpUntil([&] {
        for (Dialog* dialog : owner.findChildren<Dialog*>())
            if (dialog->isVisible())
                found = dialog;
        return found != nullptr;
    });
    return found;
}

TEST_F(MainWindowTest, TheWindowsKeysMenusAndDoubleClickOpenWhatTheySay)
{
    // dbo.A differs in one row, so the open comparison has a script to save.
    sql->schema = [](const SqlTarget& side) {
        return Rowsmith::Testing::Database(side.Database, {Rowsmith::Testing::Keyed(S("A"))});
    };
    using namespace Rowsmith::Testing;
    for (int compare = 0; compare < 2; ++compare) {
        sql->source.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"x")})});
        sql->target.Answer(QList<Rowsmith::DataRow>{Row({Int(1), Text(u"y")})});
    }
    store.Save(Pair("src", "tgt"));
    QListView* list = Window().List();
    const auto called = [&](const char* call) {
        return PumpUntil([&] {
            return std::any_of(windows.Calls.begin(), windows.Calls.end(), [&](const QString& c) { return c.startsWith(S(call)); });
        });
    };
    const auto key = [&](Qt::Key key, Qt::KeyboardModifiers modifiers, const char* call) {
        windows.Calls.clear();
        QTest::keyClick(&Window(), key, modifiers);
        EXPECT_TRUE(called(call)) << call;
    };

    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(20, list->viewport()->height() - 5));
    PumpQueued();
    EXPECT_TRUE(windows.Calls.isEmpty()) << "a double-click on the empty list with nothing selected does nothing";
    key(Qt::Key_N, Qt::ControlModifier, "ShowComparisonSettings");
    key(Qt::Key_O, Qt::ControlModifier, "PickProject");

    Click(0);
    ASSERT_TRUE(Main().Current());
    ASSERT_TRUE(PumpUntil([&] { return Main().SaveScriptCommand()->CanExecute(); }));
    key(Qt::Key_S, Qt::ControlModifier, "PickSaveScript");
    key(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier, "PickSaveProject");
    const qsizetype compares = sql->log->Seen().count(S("schema src"));
    QTest::keyClick(&Window(), Qt::Key_F5);
    EXPECT_TRUE(PumpUntil([&] { return sql->log->Seen().count(S("schema src")) == compares + 1; })) << "F5 compares again";
    Settle();

    windows.Calls.clear();
    const QRect entry = list->visualRect(list->model()->index(0, 0));
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, entry.center());
    EXPECT_TRUE(called("ShowComparisonSettings")) << "a double-click on an entry edits it";

    // Settings from the File menu and from the account menu, About from Help: each a modal
    // dialog of the main window.
    for (const char* item : {"OnSettingsMenu", "SettingsItem"}) {
        QAction* action = Window().findChild<QAction*>(S(item));
        ASSERT_NE(action, nullptr) << item;
        action->trigger();
        auto* settings = Shown<Tessary::Desktop::Views::SettingsWindow>(Window());
        ASSERT_NE(settings, nullptr) << item;
        EXPECT_TRUE(settings->isModal()) << item;
        QPointer<QDialog> open(settings);
        settings->reject();
        // Gone once the task that showed it has gone on; a task left waiting would never end.
        EXPECT_TRUE(PumpUntil([&] { return !open; })) << item;
    }
    Window().findChild<QAction*>(S("OnAbout"))->trigger();
    auto* about = Shown<Tessary::Desktop::Views::AboutWindow>(Window());
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isModal());
    QPointer<QDialog> open(about);
    about->reject();
    EXPECT_TRUE(PumpUntil([&] { return !open; }));
}

} // namespace
} // namespace Tessary::Tests::Workspace
