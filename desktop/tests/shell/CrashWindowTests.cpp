#include "shell/Views/CrashWindow.h"

#include "shell/Diagnostics/Launcher.h"
#include "support/qt/Pump.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tessary;
using Desktop::Views::CrashWindow;

TEST(CrashWindow, ShowsTheReportCopiesItAndMailsSupportWithTheSubject)
{
    QCoreApplication::setApplicationVersion("2.0.1");
    QList<QUrl> opened;
    Desktop::Diagnostics::Launcher::UseOpener([&](const QUrl& url) { opened << url; return true; });
    CrashWindow window("Tessary Rowsmith", "<b>report</b>", false);
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tessary Rowsmith");
    EXPECT_EQ(window.width(), 680);
    EXPECT_EQ(window.findChild<QPlainTextEdit*>("DetailsBox")->toPlainText(), "<b>report</b>");
    EXPECT_TRUE(window.findChild<QLabel*>("NoteText")->text().startsWith("You can keep working"));

    QTest::mouseClick(window.findChild<QPushButton*>("CopyButton"), Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "<b>report</b>");
    EXPECT_EQ(window.findChild<QLabel*>("StatusText")->text(), "Copied.");

    QTest::mouseClick(window.findChild<QPushButton*>("EmailButton"), Qt::LeftButton);
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].scheme(), "mailto");
    EXPECT_TRUE(opened[0].toString(QUrl::FullyDecoded).contains("subject=Tessary Rowsmith 2.0.1 crash"))
        << opened[0].toString().toStdString();
    Desktop::Diagnostics::Launcher::UseOpener({});
    QCoreApplication::setApplicationVersion(QString());
}

TEST(CrashWindow, EnterAndEscapeBothClose)
{
    for (int key : {Qt::Key_Return, Qt::Key_Escape}) {
        CrashWindow window("T", "details", true);
        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        QTest::keyClick(&window, static_cast<Qt::Key>(key));
        EXPECT_FALSE(window.isVisible()) << key;
    }
}
