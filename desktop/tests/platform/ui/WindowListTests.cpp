#include "platform/ui/WindowList.h"

#include <QMenu>
#include <gtest/gtest.h>

using Tessary::Platform::Ui::WindowList;

TEST(WindowList, KeepsOpenWindowsInTheOrderTheyOpenedAndDropsClosedOnes)
{
    auto& list = WindowList::Instance();
    QWidget first, second;
    first.show();
    second.show();
    QMenu popup;
    popup.popup(QPoint(0, 0));
    EXPECT_EQ(list.Windows(), (QList<QWidget*>{&first, &second}));
    EXPECT_EQ(list.Last(), &second);

    first.show(); // showing again does not move it
    EXPECT_EQ(list.Last(), &second);
    second.close();
    EXPECT_EQ(list.Windows(), QList<QWidget*>{&first});
    {
        QWidget third;
        third.show();
        EXPECT_EQ(list.LastVisible(), &third);
    }
    EXPECT_EQ(list.Last(), &first) << "a destroyed window leaves the list";
    first.close();
    EXPECT_EQ(list.Last(), nullptr);
    QWidget main;
    list.SetMainWindow(&main);
    EXPECT_EQ(list.LastOrMain(), &main) << "with no open window, dialogs go over the main window";
    list.SetMainWindow(nullptr);
}
