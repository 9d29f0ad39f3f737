#include "shell/Views/MenuKeys.h"

#include "platform/mvvm/RelayCommand.h"

#include <QMainWindow>
#include <QMenuBar>
#include <QShortcut>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tessary;
using Desktop::Views::MenuKeys;

namespace {

struct MenuWindow {
    QMainWindow window;
    QStringList runs;
    bool canSave = true;
    Platform::Mvvm::RelayCommand save{[this](const QVariant& p) { runs << "save " + p.toString(); },
                                      [this](const QVariant& p) { return canSave && p.toString() == "all"; }};
    Platform::Mvvm::RelayCommand deep{[this](const QVariant&) { runs << "deep"; }};
    Platform::Mvvm::RelayCommand refused{[this](const QVariant&) { runs << "refused"; },
                                         [](const QVariant& p) { return p.toInt() == 1; }};
    QAction* saveItem = nullptr;

    MenuWindow()
    {
        QMenu* file = window.menuBar()->addMenu("File");
        saveItem = file->addAction("Save");
        saveItem->setShortcut(QKeySequence("Ctrl+S"));
        MenuKeys::SetCommand(saveItem, &save, "all");
        file->addSeparator();
        QAction* loose = file->addAction("No command");
        loose->setShortcut(QKeySequence("Ctrl+L"));
        QObject::connect(loose, &QAction::triggered, [this] { runs << "loose"; });
        QAction* wrong = file->addAction("Wrong parameter");
        wrong->setShortcut(QKeySequence("Ctrl+W"));
        MenuKeys::SetCommand(wrong, &refused, 2);
        QMenu* more = file->addMenu("More")->addMenu("Deeper");
        QAction* deepItem = more->addAction("Deep");
        deepItem->setShortcut(QKeySequence("Ctrl+D"));
        MenuKeys::SetCommand(deepItem, &deep);
        window.setCentralWidget(new QWidget);
        window.menuBar()->setNativeMenuBar(false);
        MenuKeys::Attach(&window);
        window.show();
        window.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
    }
    void Press(const char* keys) { QTest::keySequence(&window, QKeySequence(keys)); }
};

} // namespace

TEST(MenuKeys, ItemsComeDepthFirstWithoutSeparators)
{
    MenuWindow w;
    QStringList names;
    for (QAction* a : MenuKeys::Items(w.window.menuBar()))
        names << a->text();
    EXPECT_EQ(names, (QStringList{"File", "Save", "No command", "Wrong parameter", "More", "Deeper", "Deep"}));
}

TEST(MenuKeys, GesturesRunTheirCommandOnlyWhileTheItemCanRun)
{
    MenuWindow w;
    w.Press("Ctrl+S");
    w.Press("Ctrl+D");
    EXPECT_EQ(w.runs, (QStringList{"save all", "deep"})) << "sub-menus at any depth work";

    w.runs.clear();
    w.saveItem->setEnabled(false);
    w.Press("Ctrl+S");
    EXPECT_TRUE(w.runs.isEmpty()) << "a disabled item does nothing";
    w.saveItem->setEnabled(true);
    w.Press("Ctrl+S");
    EXPECT_EQ(w.runs, QStringList{"save all"}) << "tested on every press";

    w.runs.clear();
    w.canSave = false;
    w.Press("Ctrl+S");
    w.Press("Ctrl+W");
    w.Press("Ctrl+L");
    EXPECT_TRUE(w.runs.isEmpty()) << "no command, or one that cannot run with its parameter";
}

TEST(MenuKeys, AWindowWithoutAMenuBarGetsNoBindings)
{
    QWidget window;
    MenuKeys::Attach(&window);
    window.show();
    EXPECT_TRUE(window.findChildren<QShortcut*>().isEmpty());
}
