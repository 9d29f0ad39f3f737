#include "shell/Assistant/Views/AssistantDock.h"

#include "platform/ui/DragThumb.h"
#include "shell/Assistant/ConversationFixture.h"
#include "shell/Assistant/Views/AssistantPanel.h"
#include "shell/Assistant/Views/AssistantWindow.h"
#include "support/qt/Pump.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPushButton>
#include <gtest/gtest.h>

#include <cmath>

using Tessary::Desktop::Views::AssistantDock;
using Tessary::Desktop::Views::AssistantWindow;
using Tessary::Tests::PumpUntil;
using Tessary::Tests::ShellAssistant::ConversationFixture;

namespace {

// A main window of the given width with the dock at its right edge.
struct DockFixture : ConversationFixture {
    QWidget Window;
    AssistantDock* Dock;

    explicit DockFixture(int width = 900)
    {
        auto* layout = new QHBoxLayout(&Window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addStretch(1);
        Dock = new AssistantDock(nullptr, Folder.File("assistant-dock.txt"));
        Dock->SetAssistant(Vm.get());
        layout->addWidget(Dock);
        Window.resize(width, 600);
        Window.show();
    }

    // Presses "Handle", moves it by each step and lets go, as the mouse would.
    void Drag(std::initializer_list<int> steps)
    {
        QWidget* handle = Dock->findChild<QWidget*>("Handle");
        QPointF global(1000, 300);
        auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
            QMouseEvent event(type, QPointF(3, 3), QPointF(3, 3), global, Qt::LeftButton, buttons, Qt::NoModifier);
            QApplication::sendEvent(handle, &event);
        };
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        for (int step : steps) {
            global.rx() += step;
            send(QEvent::MouseMove, Qt::LeftButton);
        }
        send(QEvent::MouseButtonRelease, Qt::NoButton);
    }
    int OpenAssistantWindows() const
    {
        int count = 0;
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<AssistantWindow*>(widget) && widget->isVisible())
                ++count;
        return count;
    }
};

} // namespace

TEST(AssistantDock, TakesAStoredWidthOfAtLeast300AndOtherwise400)
{
    const QList<std::pair<QByteArray, double>> rows{
        {"250", 400}, {" 512.4 ", 512.4}, {"abc", 400}, {"inf", 400}, {"nan", 400}, {"", 400}, {"3e2", 300}, {"1e308", 1e308},
    };
    Tessary::Tests::TemporaryFolder folder;
    EXPECT_EQ(AssistantDock::LoadWidth(folder.File("none.txt")), 400);
    for (const auto& [text, width] : rows)
        EXPECT_EQ(AssistantDock::LoadWidth(folder.Write("w.txt", text)), width) << text.toStdString();
    // A folder where the file belongs reads as no width.
    folder.Write("taken/inside.txt", "x");
    EXPECT_EQ(AssistantDock::LoadWidth(folder.File("taken")), 400);

    AssistantDock dock(nullptr, folder.Write("huge.txt", "1e308"));
    EXPECT_EQ(dock.Width(), 1e308);
    EXPECT_EQ(dock.maximumWidth(), QWIDGETSIZE_MAX) << "held as the largest width a widget takes";
}

TEST(AssistantDock, DraggingTheHandleStaysWithinTheWindowAndStoresTheRoundedWidth)
{
    {
        DockFixture f(900);
        EXPECT_EQ(f.Dock->Width(), 400);
        f.Drag({-50, -30, 0});
        EXPECT_EQ(f.Dock->Width(), 480);
        EXPECT_EQ(f.Dock->width(), 480);
        EXPECT_EQ(f.Folder.Read("assistant-dock.txt"), "480");
        f.Drag({-1000});
        EXPECT_EQ(f.Dock->Width(), 540);
        f.Drag({+1000});
        EXPECT_EQ(f.Dock->Width(), 300);
    }
    {
        DockFixture f(600);
        f.Drag({-200});
        EXPECT_EQ(f.Dock->Width(), 300);
    }
    Tessary::Tests::TemporaryFolder folder;
    AssistantDock::SaveWidth(folder.File("w.txt"), 512.5);
    EXPECT_EQ(folder.Read("w.txt"), "512") << "a half goes to the even neighbour";
    AssistantDock dock(nullptr, folder.Write("w.txt", " 512.4 "));
    EXPECT_EQ(dock.Width(), 512.4);
}

TEST(AssistantDock, NarrowsToLeaveTheRestOfASmallWindowItsRoomAndWidensAgain)
{
    DockFixture f(1280);
    f.Dock->SetRoomForOthers(740);
    EXPECT_EQ(f.Dock->width(), 400) << "room enough: its own width";
    f.Window.resize(1040, 600);
    EXPECT_EQ(f.Dock->width(), 300);
    EXPECT_EQ(f.Dock->Width(), 400) << "the width it keeps does not change";
    f.Window.resize(900, 600);
    EXPECT_EQ(f.Dock->width(), 300) << "never below its minimum";
    f.Window.resize(1400, 600);
    EXPECT_EQ(f.Dock->width(), 400);
}

TEST(AssistantDock, PoppingOutAndBackKeepsTheWidthAndASecondPopOutRaisesTheFirst)
{
    DockFixture f;
    f.Drag({-100});
    ASSERT_EQ(f.Dock->Width(), 500);
    f.Dock->findChild<QPushButton*>("PopOut")->click();
    ASSERT_NE(f.Dock->PoppedOut(), nullptr);
    EXPECT_EQ(f.Dock->Width(), 0);
    EXPECT_FALSE(f.Dock->findChild<QFrame*>("Frame")->isVisibleTo(f.Dock));
    EXPECT_EQ(f.Dock->PoppedOut()->Panel()->Assistant(), f.Vm.get());
    EXPECT_EQ(f.Dock->PoppedOut()->parentWidget(), &f.Window);
    AssistantWindow* first = f.Dock->PoppedOut();
    f.Dock->OnPopOut();
    EXPECT_EQ(f.Dock->PoppedOut(), first);
    EXPECT_EQ(f.OpenAssistantWindows(), 1);

    first->findChild<QPushButton*>("Dock")->click();
    EXPECT_EQ(f.Dock->PoppedOut(), nullptr);
    EXPECT_EQ(f.Dock->Width(), 500);
    EXPECT_TRUE(f.Dock->findChild<QFrame*>("Frame")->isVisibleTo(f.Dock));
    EXPECT_EQ(f.Folder.Read("assistant-dock.txt"), "500") << "only a drag writes the file";
}

TEST(AssistantDock, HidingOrDestroyingTheDockClosesThePopOut)
{
    {
        DockFixture f;
        f.Dock->OnPopOut();
        ASSERT_EQ(f.OpenAssistantWindows(), 1);
        f.Dock->hide();
        EXPECT_EQ(f.Dock->PoppedOut(), nullptr);
        EXPECT_EQ(f.OpenAssistantWindows(), 0);
    }
    {
        DockFixture f;
        f.Dock->OnPopOut();
        QPointer<AssistantWindow> window = f.Dock->PoppedOut();
        delete f.Dock;
        EXPECT_TRUE(PumpUntil([&] { return window.isNull(); }));
    }
}
