#include "Tessary.Rowsmith.Desktop/Views/SyncWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/SyncChoicesViewModel.h"
#include "support/common/TemporaryFolder.h"
#include "support/desktop/ScriptedWindows.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tessary;
using namespace Tessary::Rowsmith::Desktop;
using ViewModels::SyncChoicesViewModel;
using Views::SyncWindow;

namespace {

class SyncWindowTest : public ::testing::Test {
protected:
    std::unique_ptr<SyncChoicesViewModel> Model(bool canBackUp = true, bool keep = false)
    {
        return std::make_unique<SyncChoicesViewModel>(
            windows, QStringLiteral("Sync Sales_Test on sqltest?"),
            QStringLiteral("This changes about 1,204 rows in 3 tables of Sales_Test, in one transaction, so it all happens or "
                           "none of it does."),
            canBackUp, Services::SyncDefaults{true, true, keep, folder.Path()}, QStringLiteral("kept"), false);
    }

    // Opens the window over the model and does what the user does; whether it closed.
    bool Run(SyncChoicesViewModel& model, const std::function<void(SyncWindow&)>& user)
    {
        SyncWindow window(&owner);
        window.SetDataContext(&model);
        QSignalSpy finished(&window, &QDialog::finished);
        window.open();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        user(window);
        return finished.count() == 1;
    }

    // A click on the box's indicator: a check box as wide as the window takes no click far right.
    static void Tick(QCheckBox* box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

    template <class T>
    static T* Find(SyncWindow& w, const char* name)
    {
        T* found = w.findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    Testing::ScriptedWindows windows;
    Tests::TemporaryFolder folder;
    QWidget owner;
};

} // namespace

TEST_F(SyncWindowTest, OnlySyncConfirmsAndEverythingElseCancels)
{
    owner.show();
    auto key = [](Qt::Key k, const char* focus = nullptr) {
        return [k, focus](SyncWindow& w) {
            QWidget* target = &w;
            if (focus) {
                target = w.findChild<QWidget*>(QString::fromLatin1(focus));
                target->setFocus();
            }
            QTest::keyClick(target, k);
        };
    };
    struct Case {
        const char* name;
        std::function<void(SyncWindow&)> user;
        bool confirmed;
    };
    const Case cases[] = {
        {"Sync clicked", [](SyncWindow& w) { QTest::mouseClick(Find<QPushButton>(w, "OnSync"), Qt::LeftButton); }, true},
        {"Space on a focused Sync", key(Qt::Key_Space, "OnSync"), true},
        {"Cancel clicked", [](SyncWindow& w) { QTest::mouseClick(Find<QPushButton>(w, "OnCancel"), Qt::LeftButton); }, false},
        {"Escape", key(Qt::Key_Escape), false},
        {"Enter", key(Qt::Key_Return), false},
        {"Enter on a focused Sync", key(Qt::Key_Return, "OnSync"), false},
        {"Enter on a check box", key(Qt::Key_Enter, "CompareAfter"), false},
        {"title bar", [](SyncWindow& w) { w.close(); }, false},
    };
    for (const Case& c : cases) {
        auto model = Model();
        EXPECT_TRUE(Run(*model, c.user)) << c.name;
        EXPECT_EQ(model->Confirmed(), c.confirmed) << c.name;
    }
}

TEST_F(SyncWindowTest, ShowsTheQuestionAndBindsEveryOptionBothWays)
{
    auto model = Model(false);
    SyncWindow window;
    window.SetDataContext(model.get());
    window.show();
    EXPECT_EQ(window.windowTitle(), "Sync Sales_Test on sqltest?");
    EXPECT_EQ(Find<QLabel>(window, "Title")->text(), "Sync Sales_Test on sqltest?");
    EXPECT_EQ(Find<QLabel>(window, "Detail")->text(), model->Detail());
    auto* backUp = Find<QCheckBox>(window, "BackUp");
    EXPECT_FALSE(backUp->isEnabled()) << "the target cannot be backed up";
    EXPECT_FALSE(backUp->isChecked());
    EXPECT_EQ(Find<QLabel>(window, "BackUpNote")->text(), model->BackUpNote());
    EXPECT_TRUE(Find<QCheckBox>(window, "CompareAfter")->isChecked());

    Tick(Find<QCheckBox>(window, "CompareAfter"));
    EXPECT_FALSE(model->CompareAfter());
    Tick(Find<QCheckBox>(window, "FireTriggers"));
    EXPECT_TRUE(model->FireTriggers());
    model->SetFireTriggers(false);
    EXPECT_FALSE(Find<QCheckBox>(window, "FireTriggers")->isChecked());

    auto* name = Find<QLineEdit>(window, "ScriptName");
    auto* folderBox = Find<QLineEdit>(window, "ScriptFolder");
    auto* browse = Find<QPushButton>(window, "BrowseCommand");
    EXPECT_EQ(name->text(), "kept");
    EXPECT_EQ(folderBox->text(), folder.Path());
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(folderBox), static_cast<QWidget*>(browse)})
        EXPECT_FALSE(w->isEnabled()) << "the name and folder wait for the tick";
    Tick(Find<QCheckBox>(window, "KeepScript"));
    EXPECT_TRUE(model->KeepScript());
    for (QWidget* w : {static_cast<QWidget*>(name), static_cast<QWidget*>(folderBox), static_cast<QWidget*>(browse)})
        EXPECT_TRUE(w->isEnabled());
    name->selectAll();
    QTest::keyClicks(name, "other");
    EXPECT_EQ(model->ScriptName(), "other");
}

TEST_F(SyncWindowTest, AnErrorKeepsItOpenAndTallerAtItsWidthUntilCorrected)
{
    owner.show();
    auto model = Model(true, true);
    model->SetScriptName("   ");
    const bool closed = Run(*model, [&](SyncWindow& w) {
        const int before = w.height();
        auto* error = Find<QLabel>(w, "Error");
        EXPECT_FALSE(error->isVisible());
        QTest::mouseClick(Find<QPushButton>(w, "OnSync"), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_TRUE(w.isVisible());
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), "Give the copy of the script a name and a folder, or clear Save a copy of the sync script.");
        EXPECT_GT(w.height(), before);
        EXPECT_EQ(w.width(), 620);
        EXPECT_EQ(w.minimumWidth(), w.maximumWidth()) << "not resizable";

        auto* name = Find<QLineEdit>(w, "ScriptName");
        name->selectAll();
        QTest::keyClicks(name, "fixed");
        QTest::mouseClick(Find<QPushButton>(w, "OnSync"), Qt::LeftButton);
    });
    EXPECT_TRUE(closed);
    EXPECT_TRUE(model->Confirmed());
    EXPECT_EQ(model->ScriptPath(), folder.File("fixed.sql"));
}

TEST_F(SyncWindowTest, WithTheCopyClearedSyncSucceedsWhateverTheNameHolds)
{
    owner.show();
    auto model = Model(true, false);
    model->SetScriptName("a/b");
    EXPECT_TRUE(Run(*model, [](SyncWindow& w) { QTest::mouseClick(Find<QPushButton>(w, "OnSync"), Qt::LeftButton); }));
    EXPECT_TRUE(model->Confirmed());
    EXPECT_EQ(model->ScriptPath(), std::nullopt);
}

TEST_F(SyncWindowTest, NamesTheTablesItChangesAndCutsALongList)
{
    owner.show();
    auto model = Model();
    Run(*model, [](SyncWindow& w) { EXPECT_FALSE(Find<QLabel>(w, "Tables")->isVisible()) << "no list, no line"; });

    model->SetTables({"dbo.A", "dbo.B", "dbo.C", "dbo.D", "dbo.E", "dbo.F", "sales.Order"});
    Run(*model, [](SyncWindow& w) {
        QLabel* tables = Find<QLabel>(w, "Tables");
        EXPECT_TRUE(tables->isVisible());
        EXPECT_EQ(tables->text(), "Tables: dbo.A, dbo.B, dbo.C, dbo.D, dbo.E and 2 more.");
        EXPECT_EQ(tables->textFormat(), Qt::PlainText);
        w.reject();
    });
}
