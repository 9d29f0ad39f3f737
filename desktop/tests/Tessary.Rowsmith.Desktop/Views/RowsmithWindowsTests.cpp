#include "Tessary.Rowsmith.Desktop/Views/RowsmithWindows.h"

#include "Tessary.Rowsmith.Desktop/Views/PasswordWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/TextWindow.h"
#include "engine/QStringPrinting.h"
#include "platform/ui/PasswordBox.h"
#include "shell/Diagnostics/Launcher.h"
#include "support/qt/Pump.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace Tessary::Rowsmith::Desktop;
using Services::ScriptAction;
using Services::SqlPasswordAnswer;
using Tessary::Tests::PumpUntil;
using Views::RowsmithWindows;

// Starts a call, lets its window open, plays the user through act, and gives the answer.
template <class T, class Window>
std::optional<T> Answer(QCoro::Task<T> call, const std::function<void(Window*)>& act)
{
    std::optional<T> answer;
    bool done = false;
    // Named, so its captures outlive the suspended run.
    auto await = [&](QCoro::Task<T> task) -> QCoro::Task<> {
        answer = co_await std::move(task);
        done = true;
    };
    QCoro::Task<> running = await(std::move(call));
    Window* window = nullptr;
    EXPECT_TRUE(PumpUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<Window*>(w); found && found->isVisible())
                window = found;
        return window != nullptr;
    }));
    if (window)
        act(window);
    EXPECT_TRUE(PumpUntil([&] { return done; }));
    return answer;
}

class RowsmithWindowsTest : public ::testing::Test {
protected:
    RowsmithWindowsTest() { owner.show(); }
    ~RowsmithWindowsTest() override { Tessary::Desktop::Diagnostics::Launcher::UseOpener({}); }
    QWidget owner;
    RowsmithWindows windows{[this] { return &owner; }};
};

TEST(RowsmithWindowsWithoutOwner, EveryCallGivesItsEmptyAnswerAtOnce)
{
    RowsmithWindows windows{[] { return static_cast<QWidget*>(nullptr); }};
    bool opened = false;
    Tessary::Desktop::Diagnostics::Launcher::UseOpener([&](const QUrl&) { return opened = true; });
    EXPECT_EQ(QCoro::waitFor(windows.AskPasswordAsync(u"s"_qs, u"u"_qs, std::nullopt)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(windows.AskTextAsync(u"t"_qs, u"p"_qs, u"v"_qs)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(windows.ShowScriptAsync(u"t"_qs, u"n"_qs, u"s"_qs)), ScriptAction::Close);
    EXPECT_EQ(QCoro::waitFor(windows.PickColumnsAsync(u"t"_qs, {})), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(windows.PickSaveScriptAsync(u"a.sql"_qs)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(windows.PickFolderAsync(u"t"_qs, u"/"_qs)), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(windows.PickProjectAsync()), std::nullopt);
    EXPECT_EQ(QCoro::waitFor(windows.PickSaveProjectAsync(u"a"_qs)), std::nullopt);
    QCoro::waitFor(windows.ShowComparisonSettingsAsync(nullptr));
    QCoro::waitFor(windows.ShowSyncAsync(nullptr));
    QCoro::waitFor(windows.ShowPickDatabaseAsync(nullptr));
    QCoro::waitFor(windows.OpenFileAsync(u"/tmp/x.sql"_qs));
    EXPECT_FALSE(opened);
    Tessary::Desktop::Diagnostics::Launcher::UseOpener({});
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty() ||
                std::none_of(QApplication::topLevelWidgets().begin(), QApplication::topLevelWidgets().end(),
                             [](QWidget* w) { return w->isVisible(); }));
}

TEST_F(RowsmithWindowsTest, ThePasswordPromptAnswersOkAndNoneOnEscapeWithTheBoxCleared)
{
    const auto typed = Answer<std::optional<SqlPasswordAnswer>, Views::PasswordWindow>(
        windows.AskPasswordAsync(u"srv"_qs, u"sa"_qs, u"Refused."_qs), [&](Views::PasswordWindow* w) {
            EXPECT_EQ(w->parentWidget(), &owner);
            w->Box()->LineEdit()->setText(u"secret"_qs);
            w->findChild<QPushButton*>(u"OnOk"_qs)->click();
        });
    ASSERT_TRUE(typed && *typed);
    EXPECT_EQ((*typed)->Password, u"secret"_qs);

    QPointer<Views::PasswordWindow> seen;
    const auto escaped = Answer<std::optional<SqlPasswordAnswer>, Views::PasswordWindow>(
        windows.AskPasswordAsync(u"srv"_qs, u"sa"_qs, std::nullopt), [&](Views::PasswordWindow* w) {
            seen = w;
            w->Box()->LineEdit()->setText(u"half"_qs);
            QTest::keyClick(w, Qt::Key_Escape);
            EXPECT_TRUE(w->Box()->LineEdit()->text().isEmpty());
        });
    ASSERT_TRUE(escaped);
    EXPECT_EQ(*escaped, std::nullopt);
    EXPECT_TRUE(PumpUntil([&] { return seen.isNull(); })) << "the window is deleted once answered";
}

TEST_F(RowsmithWindowsTest, AnEmptiedFilterAnswersTheEmptyText)
{
    const auto text = Answer<std::optional<QString>, Views::TextWindow>(
        windows.AskTextAsync(u"Rows"_qs, u"A condition"_qs, u"Id > 1"_qs), [](Views::TextWindow* w) {
            w->findChild<QLineEdit*>(u"ValueBox"_qs)->clear();
            w->findChild<QPushButton*>(u"OnOk"_qs)->click();
        });
    ASSERT_TRUE(text && *text);
    EXPECT_EQ(**text, QString());
}

TEST_F(RowsmithWindowsTest, PickersOfferTheirFiltersInOrderAndCancelGivesNone)
{
    QStringList filters;
    QString title;
    const auto project = Answer<std::optional<QString>, QFileDialog>(windows.PickProjectAsync(), [&](QFileDialog* d) {
        filters = d->nameFilters();
        title = d->windowTitle();
        d->reject();
    });
    ASSERT_TRUE(project);
    EXPECT_EQ(*project, std::nullopt);
    EXPECT_EQ(title, u"Choose a Rowsmith project file"_qs);
    EXPECT_EQ(filters, QStringList({u"Rowsmith project (*.rowsmith.json)"_qs, u"JSON (*.json)"_qs}));

    QString suffix;
    bool confirms = false;
    const auto script = Answer<std::optional<QString>, QFileDialog>(windows.PickSaveScriptAsync(u"sync.sql"_qs), [&](QFileDialog* d) {
        suffix = d->defaultSuffix();
        title = d->windowTitle();
        confirms = !d->testOption(QFileDialog::DontConfirmOverwrite);
        d->reject();
    });
    ASSERT_TRUE(script);
    EXPECT_EQ(*script, std::nullopt);
    EXPECT_EQ(suffix, u"sql"_qs);
    EXPECT_EQ(title, u"Save the sync script"_qs);
    EXPECT_TRUE(confirms);
}

TEST_F(RowsmithWindowsTest, AFileOpensAsAFileAddressNeverAsACommand)
{
    QUrl opened;
    Tessary::Desktop::Diagnostics::Launcher::UseOpener([&](const QUrl& url) {
        opened = url;
        return true;
    });
    QCoro::waitFor(windows.OpenFileAsync(u"/tmp/a b;rm -rf x.sql"_qs));
    EXPECT_TRUE(opened.isLocalFile());
    EXPECT_EQ(opened.toLocalFile(), u"/tmp/a b;rm -rf x.sql"_qs);
}

} // namespace
