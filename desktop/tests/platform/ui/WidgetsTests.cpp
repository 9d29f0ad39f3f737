#include "platform/mvvm/UnhandledFailure.h"
#include "platform/ui/ContentHost.h"
#include "platform/ui/ElidingLabel.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/PlainText.h"

#include "platform/core/Exceptions.h"
#include "support/qt/Pump.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Tessary::Platform;

TEST(PasswordBox, MasksWithBulletsAndRevealsOnlyWhileTheButtonIsHeld)
{
    Ui::PasswordBox box;
    box.SetPlaceholderText("Password");
    box.show();
    auto* reveal = box.findChild<QToolButton*>("revealPasswordButton");
    ASSERT_NE(reveal, nullptr);
    EXPECT_EQ(box.LineEdit()->placeholderText(), "Password");
    QTest::keyClicks(box.LineEdit(), "s3cret");
    EXPECT_EQ(box.LineEdit()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(box.LineEdit()->displayText(), QString(6, QChar(0x2022)));
    QTest::mousePress(reveal, Qt::LeftButton);
    EXPECT_TRUE(box.IsRevealed());
    EXPECT_EQ(box.LineEdit()->displayText(), "s3cret");
    QTest::mouseRelease(reveal, Qt::LeftButton);
    EXPECT_FALSE(box.IsRevealed());
    QTest::mouseClick(reveal, Qt::LeftButton);
    EXPECT_FALSE(box.IsRevealed()) << "a click does not leave it shown";
}

TEST(PasswordBox, KeepsItsBulletsUnderAnApplicationStyleSheet)
{
    // The themes set a sheet on the whole application, before or after the box is made.
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(QStringLiteral("QLabel { color: red; }"));
    Ui::PasswordBox early;
    early.show();
    qApp->setStyleSheet(QStringLiteral("QLineEdit { padding: 2px; }"));
    Ui::PasswordBox late;
    late.show();
    for (Ui::PasswordBox* box : {&early, &late}) {
        box->LineEdit()->setText(QStringLiteral("abc"));
        EXPECT_EQ(box->LineEdit()->displayText(), QString(3, QChar(0x2022))) << (box == &early ? "early" : "late");
    }
    qApp->setStyleSheet(before);
}

TEST(ElidingLabel, CutsWithAnEllipsisWhenNarrowAndKeepsTheWholeText)
{
    Ui::ElidingLabel label;
    const QString path = QStringLiteral("/home/someone/.local/share/Tessary/logs/and/more/folders");
    label.SetText(path);
    label.resize(60, 20);
    EXPECT_EQ(label.Text(), path);
    EXPECT_TRUE(label.ShownText().endsWith(QChar(0x2026)));
    label.resize(label.sizeHint().width() + 10, 20);
    EXPECT_EQ(label.ShownText(), path);
}

TEST(PlainText, ToolTipsShowMarkupLiterallyWithTheirSpacesAndLineBreaks)
{
    EXPECT_EQ(Ui::PlainText::ToolTip("C:\\plain"), "C:\\plain");
    const QString tip = Ui::PlainText::ToolTip("<b>x</b> & y");
    EXPECT_TRUE(tip.contains("&lt;b&gt;x&lt;/b&gt; &amp; y")) << tip.toStdString();
    // What the tool tip's document shows must be the text itself, character for character.
    for (const QString& text : {QStringLiteral("<b>x</b>   y"), QStringLiteral("  <i>lead</i> and trail  "),
                               QStringLiteral("<p>one\ntwo    three</p>"), QStringLiteral("<td>a\tb</td>"),
                               QStringLiteral("plain   spaced")}) {
        QTextDocument shown;
        const QString tipText = Ui::PlainText::ToolTip(text);
        if (Qt::mightBeRichText(tipText))
            shown.setHtml(tipText);
        else
            shown.setPlainText(tipText);
        EXPECT_EQ(shown.toPlainText(), text) << tipText.toStdString();
    }
}

TEST(ContentHost, ReplacingTheContentDeletesTheOldView)
{
    Ui::ContentHost host;
    QPointer<QWidget> first = new QWidget;
    host.SetContent(first);
    EXPECT_EQ(first->parentWidget(), &host);
    host.SetContent(new QWidget);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    host.SetContent(nullptr);
    EXPECT_EQ(host.Content(), nullptr);
}

namespace {
class Throwing : public QObject {
protected:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw Core::InvalidOperationException(QStringLiteral("Handler broke."));
        return QObject::event(e);
    }
};
} // namespace

TEST(GuardedApplication, AFailureEscapingAnEventHandlerReachesTheUnhandledRoad)
{
    QStringList seen;
    Mvvm::UnhandledFailure::SetHandler([&](std::exception_ptr f) {
        try { std::rethrow_exception(f); } catch (const std::exception& e) { seen << Core::MessageOf(e); }
    });
    Throwing target;
    QCoreApplication::postEvent(&target, new QEvent(QEvent::User));
    Tessary::Tests::PumpQueued();
    Mvvm::UnhandledFailure::SetHandler({});
    EXPECT_EQ(seen, QStringList{"Handler broke."});
}
