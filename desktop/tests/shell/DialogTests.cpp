#include "shell/Dialogs/DialogService.h"
#include "shell/Views/AboutWindow.h"
#include "shell/Views/ConfirmWindow.h"

#include "platform/mvvm/UiThread.h"
#include "shell/Diagnostics/Launcher.h"
#include "support/qt/Pump.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace Tessary;
using namespace Tessary::Desktop;

namespace {

Views::ConfirmWindow* OpenConfirm()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* c = qobject_cast<Views::ConfirmWindow*>(w); c && c->isVisible())
            return c;
    return nullptr;
}

// Asks once and answers with what the user does to the window.
std::optional<bool> Ask(QWidget* owner, const std::function<void(Views::ConfirmWindow*)>& user)
{
    Dialogs::DialogService service([owner] { return owner; });
    std::optional<bool> answer;
    auto ask = [&]() -> QCoro::Task<> { answer = co_await service.ConfirmAsync("Remove it?", ""); };
    auto task = ask();
    if (!answer) {
        Views::ConfirmWindow* window = OpenConfirm();
        if (!window)
            return std::nullopt;
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window));
        user(window);
        Tests::PumpUntil([&] { return answer.has_value(); });
    }
    return answer;
}

} // namespace

TEST(DialogService, AnswersByWhatTheUserDoes)
{
    QWidget owner;
    owner.show();
    struct Case {
        const char* name;
        std::function<void(Views::ConfirmWindow*)> user;
        bool expected;
    };
    const Case cases[] = {
        {"Yes clicked", [](auto* w) { QTest::mouseClick(w->template findChild<QPushButton*>("YesButton"), Qt::LeftButton); }, true},
        {"No clicked", [](auto* w) { QTest::mouseClick(w->template findChild<QPushButton*>("NoButton"), Qt::LeftButton); }, false},
        {"Escape", [](auto* w) { QTest::keyClick(w, Qt::Key_Escape); }, false},
        {"Enter answers No", [](auto* w) { QTest::keyClick(w, Qt::Key_Return); }, false},
        {"Enter with the focus on Yes",
         [](auto* w) {
             auto* yes = w->template findChild<QPushButton*>("YesButton");
             yes->setFocus();
             QTest::keyClick(yes, Qt::Key_Return);
         },
         true},
        {"closed from the title bar", [](auto* w) { w->close(); }, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Ask(&owner, c.user), c.expected) << c.name;
}

TEST(DialogService, WithoutAnOwnerAnswersNoAndShowsNothing)
{
    EXPECT_EQ(Ask(nullptr, [](auto*) {}), false);
    EXPECT_EQ(OpenConfirm(), nullptr);
}

TEST(ConfirmWindow, ShowsQuestionAndDetailAsPlainTextAtItsWidth)
{
    Views::ConfirmWindow window;
    window.SetQuestion("Overwrite <i>a</i>?");
    window.SetDetail("");
    window.show();
    EXPECT_EQ(window.windowTitle(), "Tessary");
    EXPECT_EQ(window.width(), 480);
    auto* question = window.findChild<QLabel*>("QuestionText");
    EXPECT_EQ(question->textFormat(), Qt::PlainText);
    EXPECT_EQ(question->text(), "Overwrite <i>a</i>?");
    auto* detail = window.findChild<QLabel*>("DetailText");
    EXPECT_TRUE(detail->isVisible());
    EXPECT_GT(detail->height(), 0) << "an empty detail keeps its line";
}

TEST(AboutWindow, ShowsNameVersionNoteAndLinksAndCloses)
{
    QList<QUrl> opened;
    Diagnostics::Launcher::UseOpener([&](const QUrl& u) { opened << u; return true; });
    for (const QString& version : {QStringLiteral("3.1.4"), QString()}) {
        QCoreApplication::setApplicationVersion(version);
        Views::AboutWindow window("Tessary Rowsmith", "Compares data.");
        window.show();
        EXPECT_EQ(window.windowTitle(), "About Tessary Rowsmith");
        EXPECT_EQ(window.findChild<QLabel*>("NameText")->text(), "Tessary Rowsmith");
        EXPECT_EQ(window.findChild<QLabel*>("VersionText")->text(),
                  version.isEmpty() ? "Version unknown" : "Version 3.1.4");
        EXPECT_EQ(window.findChild<QLabel*>("NoteText")->text(), "Compares data.");
        QTest::mouseClick(window.findChild<QPushButton*>("SupportLink"), Qt::LeftButton);
        QTest::mouseClick(window.findChild<QPushButton*>("WebsiteLink"), Qt::LeftButton);
        QTest::keyClick(&window, Qt::Key_Escape);
        EXPECT_FALSE(window.isVisible());
    }
    ASSERT_EQ(opened.size(), 4);
    EXPECT_EQ(opened[0].toString(QUrl::FullyDecoded), "mailto:support@tessary.com?subject=Tessary Rowsmith 3.1.4");
    EXPECT_EQ(opened[1].toString(), "https://tessary.com");
    EXPECT_EQ(opened[2].toString(QUrl::FullyDecoded), "mailto:support@tessary.com?subject=Tessary Rowsmith");
    Diagnostics::Launcher::UseOpener({});
    QCoreApplication::setApplicationVersion(QString());
}
