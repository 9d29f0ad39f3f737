#include "Tessary.Rowsmith.Desktop/Views/ScriptWindow.h"

#include "Tessary.Rowsmith.Desktop/Services/ScriptAction.h"
#include "Tessary.Rowsmith.Desktop/Views/ScriptLines.h"
#include "Tessary.Rowsmith.Desktop/Views/SqlBrushes.h"
#include "Tessary.Rowsmith.Desktop/Views/SqlTokens.h"
#include "platform/core/Exceptions.h"
#include "shell/Themes/ThemeSwitcher.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <gtest/gtest.h>

using namespace Tessary::Rowsmith::Desktop;
using namespace Tessary::Rowsmith::Desktop::Views;
using Tessary::Desktop::Themes::ThemeSwitcher;
using Tessary::Desktop::Themes::ThemeVariant;

namespace {

const QString Script = QStringLiteral("-- Tessary Rowsmith sync script\r\n"
                                      "SET NOCOUNT ON;\r\n"
                                      "GO\r\n"
                                      "UPDATE [dbo].[T] SET [Note] = N'a\rb\u2028c\u2029d\uFDD0e\uFDD1' WHERE [Id] = 12;\r\n"
                                      "/* after the odd breaks */ DELETE FROM [dbo].[T] WHERE [Id] = 3;\r\n");

// Every run of colour in the document, block by block: start, length and colour per range.
using Ranges = QList<std::tuple<int, int, int, QRgb>>;

Ranges Formats(const ScriptLines& view)
{
    Ranges ranges;
    for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next())
        for (const QTextLayout::FormatRange& range : block.layout()->formats())
            ranges.append({block.blockNumber(), range.start, range.length, range.format.foreground().color().rgba()});
    return ranges;
}

// What the ranges must be: one per non-plain piece of each line, in the variant's colour.
Ranges Expected(const QList<SqlLine>& lines, bool dark)
{
    Ranges ranges;
    for (int n = 0; n < lines.size(); ++n) {
        int at = 0;
        for (const auto& [text, kind] : lines[n].Pieces) {
            if (kind != SqlTokenKind::Plain)
                ranges.append({n, at, int(text.size()), SqlBrushes::Of(kind, dark).rgba()});
            at += int(text.size());
        }
    }
    return ranges;
}

class ScriptWindowTest : public ::testing::Test {
protected:
    void SetUp() override { ThemeSwitcher::Apply(qApp, ThemeVariant::Light); }
    void TearDown() override
    {
        ScriptWindow::UseClipboard({});
        ThemeSwitcher::Apply(qApp, ThemeVariant::Light);
    }
};

} // namespace

TEST_F(ScriptWindowTest, ShowsTitleNoteAndTheScriptOneBlockPerLine)
{
    ScriptWindow window(QStringLiteral("Sync script for <b>Sales</b> to Sales_Test"), QStringLiteral("Note & more"), Script);
    EXPECT_EQ(window.windowTitle(), "Sync script for <b>Sales</b> to Sales_Test");
    auto* heading = window.findChild<QLabel*>("Heading");
    EXPECT_EQ(heading->text(), window.windowTitle());
    EXPECT_EQ(heading->textFormat(), Qt::PlainText);
    EXPECT_EQ(window.findChild<QLabel*>("Note")->text(), "Note & more");
    EXPECT_EQ(window.findChild<QLabel*>("Copied")->text(), "");
    EXPECT_EQ(window.size(), QSize(980, 680));
    EXPECT_EQ(window.minimumSize(), QSize(600, 360));

    auto* view = window.findChild<ScriptLines*>("ScriptLines");
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isReadOnly());
    EXPECT_EQ(view->lineWrapMode(), QPlainTextEdit::NoWrap);
    EXPECT_EQ(view->font().pixelSize(), 12);
    EXPECT_EQ(view->font().styleHint(), QFont::Monospace);

    const QList<SqlLine> lines = SqlTokens::Lines(Script);
    ASSERT_EQ(view->document()->blockCount(), lines.size()) << "no character past a lone CR or separator opens a block";
    const QStringList shown = view->toPlainText().split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        QString text;
        for (const auto& piece : lines[n].Pieces)
            text += piece.first;
        EXPECT_EQ(view->document()->findBlockByNumber(n).length() - 1, text.size()) << "line " << n;
        EXPECT_EQ(shown[n].size(), text.size());
    }
    EXPECT_EQ(window.Script(), Script);
}

TEST_F(ScriptWindowTest, ColoursEveryPieceInTheThemeAndAgainWhenItChanges)
{
    const QList<SqlLine> lines = SqlTokens::Lines(Script);
    for (const bool dark : {false, true}) {
        ThemeSwitcher::Apply(qApp, dark ? ThemeVariant::Dark : ThemeVariant::Light);
        ScriptWindow window(QStringLiteral("t"), QStringLiteral("n"), Script);
        auto* view = window.findChild<ScriptLines*>("ScriptLines");
        EXPECT_EQ(Formats(*view), Expected(lines, dark)) << (dark ? "dark" : "light");
        EXPECT_FALSE(Expected(lines, dark).isEmpty());

        ThemeSwitcher::Apply(qApp, dark ? ThemeVariant::Light : ThemeVariant::Dark);
        QCoreApplication::processEvents();
        EXPECT_EQ(Formats(*view), Expected(lines, !dark)) << "after switching from " << (dark ? "dark" : "light");
    }
}

TEST_F(ScriptWindowTest, ClosesWithTheActionOfTheButtonAndCloseOtherwise)
{
    QWidget owner;
    owner.show();
    struct Case {
        const char* name;
        std::function<void(ScriptWindow&)> user;
        Services::ScriptAction action;
    };
    auto click = [](const char* name) {
        return [name](ScriptWindow& w) { QTest::mouseClick(w.findChild<QPushButton*>(name), Qt::LeftButton); };
    };
    const Case cases[] = {
        {"Save as...", click("OnSave"), Services::ScriptAction::Save},
        {"Sync target...", click("OnSync"), Services::ScriptAction::Sync},
        {"Close", click("OnClose"), Services::ScriptAction::Close},
        {"Escape", [](ScriptWindow& w) { QTest::keyClick(&w, Qt::Key_Escape); }, Services::ScriptAction::Close},
        {"Enter", [](ScriptWindow& w) { QTest::keyClick(&w, Qt::Key_Return); }, Services::ScriptAction::Close},
        {"Enter in the script",
         [](ScriptWindow& w) {
             auto* view = w.findChild<ScriptLines*>("ScriptLines");
             view->setFocus();
             QTest::keyClick(view, Qt::Key_Return);
         },
         Services::ScriptAction::Close},
        {"Enter on a focused Sync target...",
         [](ScriptWindow& w) {
             auto* sync = w.findChild<QPushButton*>("OnSync");
             sync->setFocus();
             QTest::keyClick(sync, Qt::Key_Return);
         },
         Services::ScriptAction::Close},
        {"title bar", [](ScriptWindow& w) { w.close(); }, Services::ScriptAction::Close},
    };
    for (const Case& c : cases) {
        ScriptWindow window(QStringLiteral("t"), QStringLiteral("n"), Script, &owner);
        QSignalSpy finished(&window, &QDialog::finished);
        window.open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        c.user(window);
        ASSERT_EQ(finished.count(), 1) << c.name;
        EXPECT_EQ(finished.first().first().toInt(), int(c.action)) << c.name;
    }
}

TEST_F(ScriptWindowTest, CopyPutsTheWholeScriptOnTheClipboardAndReportsAFailure)
{
    const QString longScript = Script.repeated(2000);
    {
        ScriptWindow window(QStringLiteral("t"), QStringLiteral("n"), longScript);
        window.show();
        QTest::mouseClick(window.findChild<QPushButton*>("OnCopy"), Qt::LeftButton);
        EXPECT_EQ(window.findChild<QLabel*>("Copied")->text(), "Copied.");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), longScript) << "the whole script, not what is shown";
    }
    ScriptWindow::UseClipboard([](const QString&) {
        throw Tessary::Platform::Core::InvalidOperationException(QStringLiteral("The clipboard is in use by another application."));
    });
    ScriptWindow window(QStringLiteral("t"), QStringLiteral("n"), Script);
    QSignalSpy finished(&window, &QDialog::finished);
    window.show();
    QTest::mouseClick(window.findChild<QPushButton*>("OnCopy"), Qt::LeftButton);
    EXPECT_EQ(window.findChild<QLabel*>("Copied")->text(), "The clipboard is in use by another application.");
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(finished.count(), 0);
}

TEST_F(ScriptWindowTest, WithoutArgumentsShowsOneEmptyLine)
{
    ScriptWindow window;
    EXPECT_EQ(window.windowTitle(), "");
    EXPECT_EQ(window.findChild<ScriptLines*>("ScriptLines")->document()->blockCount(), 1);
    EXPECT_EQ(window.Script(), "");
}
