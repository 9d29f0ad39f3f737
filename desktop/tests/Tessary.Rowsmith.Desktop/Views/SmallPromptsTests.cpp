// The three small prompts, driven as a user would: keys into the focused control, clicks on the
// buttons, the title bar's close.
#include "Tessary.Rowsmith.Desktop/Views/ColumnsWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/PasswordWindow.h"
#include "Tessary.Rowsmith.Desktop/Views/TextWindow.h"

#include "Tessary.Rowsmith.Desktop/ViewModels/ColumnChoiceViewModel.h"
#include "platform/ui/PasswordBox.h"
#include "platform/ui/StyleClass.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>
#include <functional>

using namespace Tessary::Rowsmith::Desktop;
using namespace Tessary::Rowsmith::Desktop::Views;
using Services::ColumnChoice;

namespace {

// Opens the prompt as the window service does and waits until it has the keyboard.
void Open(QDialog& window)
{
    window.open();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

void Key(Qt::Key key)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key);
}

void Type(const QString& text)
{
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClicks(focus, text);
}

void Click(QDialog& window, const char* button)
{
    auto* found = window.findChild<QPushButton*>(button);
    ASSERT_NE(found, nullptr) << button;
    QTest::mouseClick(found, Qt::LeftButton);
}

QString Label(const QDialog& window, const char* name)
{
    const auto* label = window.findChild<QLabel*>(name);
    EXPECT_NE(label, nullptr) << name;
    EXPECT_EQ(label ? label->textFormat() : Qt::RichText, Qt::PlainText) << name << " shows outside text";
    return label ? label->text() : QString();
}

QLineEdit* PasswordEdit(const PasswordWindow& window)
{
    return window.Box()->LineEdit();
}

} // namespace

TEST(PasswordWindow, NamesTheLoginAndShowsAReasonOnlyWhenThereIsOne)
{
    struct Case {
        std::optional<QString> reason;
        bool shown;
    };
    const Case cases[] = {{std::nullopt, false}, {QStringLiteral("  "), false},
                          {QStringLiteral("Login failed for user '<b>reader</b>'."), true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason.value_or("(none)").toStdString());
        PasswordWindow window(QStringLiteral("srv1"), QStringLiteral("reader"), c.reason);
        window.show();
        EXPECT_EQ(window.windowTitle(), "SQL login password");
        EXPECT_EQ(Label(window, "Heading"), "Password for reader on srv1");
        auto* reason = window.findChild<QLabel*>("Reason");
        EXPECT_EQ(reason->isVisible(), c.shown);
        if (c.shown) {
            EXPECT_EQ(reason->text(), *c.reason);
            EXPECT_TRUE(Tessary::Platform::Ui::StyleClass::Has(reason, "error"));
        }
        EXPECT_EQ(PasswordEdit(window)->placeholderText(), "Password");
        EXPECT_FALSE(window.findChild<QCheckBox*>("RememberBox")->isChecked());
    }
}

TEST(PasswordWindow, EnterWithAnEmptyBoxKeepsItOpenAndATypedPasswordAnswersAndLeavesTheBoxEmpty)
{
    PasswordWindow window(QStringLiteral("srv1"), QStringLiteral("reader"), std::nullopt);
    Open(window);
    EXPECT_EQ(QApplication::focusWidget(), PasswordEdit(window)) << "the box has the keyboard on opening";
    Key(Qt::Key_Return);
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.Answer().has_value());
    EXPECT_EQ(QApplication::focusWidget(), PasswordEdit(window));

    Type(QStringLiteral("s3 cret"));
    EXPECT_EQ(PasswordEdit(window)->displayText(), QString(7, QChar(0x2022)));
    QTest::mouseClick(window.findChild<QCheckBox*>("RememberBox"), Qt::LeftButton);
    PasswordEdit(window)->setFocus();
    Key(Qt::Key_Return);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.result(), QDialog::Accepted);
    ASSERT_TRUE(window.Answer().has_value());
    EXPECT_EQ(window.Answer()->Password, "s3 cret");
    EXPECT_TRUE(window.Answer()->Remember);
    EXPECT_EQ(PasswordEdit(window)->text(), "");
}

TEST(PasswordWindow, EveryWayOfClosingWithoutOkAnswersNoneAndClearsTheBox)
{
    const std::pair<const char*, std::function<void(PasswordWindow&)>> ways[] = {
        {"Escape", [](PasswordWindow&) { Key(Qt::Key_Escape); }},
        {"Cancel", [](PasswordWindow& w) { Click(w, "OnCancel"); }},
        {"title bar", [](PasswordWindow& w) { w.close(); }},
        {"hidden by its owner", [](PasswordWindow& w) { w.hide(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        PasswordWindow window(QStringLiteral("srv1"), QStringLiteral("reader"), std::nullopt);
        Open(window);
        Type(QStringLiteral("typed"));
        close(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_FALSE(window.Answer().has_value());
        EXPECT_EQ(PasswordEdit(window)->text(), "");
        PasswordEdit(window)->undo();
        EXPECT_EQ(PasswordEdit(window)->text(), "") << "undo does not bring it back";
    }
}

TEST(PasswordWindow, AnAnswerOfBlanksIsTakenAsItIs)
{
    PasswordWindow window(QStringLiteral("srv1"), QStringLiteral("reader"), std::nullopt);
    Open(window);
    Type(QStringLiteral("  "));
    Click(window, "OnOk");
    ASSERT_TRUE(window.Answer().has_value());
    EXPECT_EQ(window.Answer()->Password, "  ");
    EXPECT_FALSE(window.Answer()->Remember);
}

TEST(TextWindow, OpensWithTheValueSelectedSoTypingReplacesIt)
{
    TextWindow window(QStringLiteral("Row filter for dbo.<i>Orders</i>"), QStringLiteral("A condition & more"),
                      QStringLiteral("[Id] > 5"));
    Open(window);
    EXPECT_EQ(window.windowTitle(), "Row filter for dbo.<i>Orders</i>");
    EXPECT_EQ(Label(window, "Heading"), window.windowTitle());
    EXPECT_EQ(Label(window, "Prompt"), "A condition & more");
    auto* box = window.findChild<QLineEdit*>("ValueBox");
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(box->selectedText(), "[Id] > 5");
    Type(QStringLiteral("  [Total] < 10 "));
    Key(Qt::Key_Return);
    EXPECT_EQ(window.result(), QDialog::Accepted);
    EXPECT_EQ(window.Answer(), std::optional<QString>("  [Total] < 10 ")) << "not trimmed";
}

TEST(TextWindow, AnEmptiedBoxAnswersTheEmptyTextWhileCancelAnswersNone)
{
    const std::pair<const char*, std::function<void(TextWindow&)>> ways[] = {
        {"OK on an emptied box", [](TextWindow& w) { Key(Qt::Key_Delete); Click(w, "OnOk"); }},
        {"Escape", [](TextWindow&) { Key(Qt::Key_Escape); }},
        {"title bar", [](TextWindow& w) { w.close(); }},
    };
    for (const auto& [name, close] : ways) {
        SCOPED_TRACE(name);
        TextWindow window(QStringLiteral("Row filter"), QStringLiteral("A condition"), QStringLiteral("[Id] > 5"));
        Open(window);
        close(window);
        EXPECT_FALSE(window.isVisible());
        if (std::string_view(name) == "OK on an emptied box")
            EXPECT_EQ(window.Answer(), std::optional<QString>(QString()));
        else
            EXPECT_EQ(window.Answer(), std::nullopt);
    }
}

namespace {

QList<QCheckBox*> Ticks(const ColumnsWindow& window)
{
    return window.findChild<QWidget*>("ColumnList")->findChildren<QCheckBox*>();
}

} // namespace

TEST(ColumnsWindow, ShowsTheTicksAsGivenAndOkAnswersTheTickedNamesInListOrder)
{
    ColumnsWindow window(QStringLiteral("Key columns of dbo.Orders"),
                         {{"Region", "nvarchar(20)", true}, {"R&D", "int", false}, {"Id", "int", true}});
    Open(window);
    EXPECT_EQ(window.windowTitle(), "Key columns of dbo.Orders");
    EXPECT_EQ(Label(window, "Heading"), window.windowTitle());
    const QList<QCheckBox*> ticks = Ticks(window);
    ASSERT_EQ(ticks.size(), 3);
    EXPECT_EQ(ticks[1]->text(), "R&&D") << "a name's & is no shortcut mark";
    EXPECT_EQ((QList<bool>{ticks[0]->isChecked(), ticks[1]->isChecked(), ticks[2]->isChecked()}),
              (QList<bool>{true, false, true}));
    QTest::mouseClick(ticks[1], Qt::LeftButton);
    QTest::mouseClick(ticks[0], Qt::LeftButton);
    EXPECT_TRUE(window.Columns()[1]->IsChecked()) << "the tick is bound to the column's IsChecked";
    window.Columns()[0]->SetIsChecked(true);
    EXPECT_TRUE(ticks[0]->isChecked()) << "and back";
    Key(Qt::Key_Return);
    EXPECT_EQ(window.Answer(), std::optional<QStringList>({"Region", "R&D", "Id"}));
}

TEST(ColumnsWindow, NoTickAnswersAnEmptyListAndCancelAnswersNone)
{
    {
        ColumnsWindow window(QStringLiteral("Key"), {{"Id", "int", true}});
        Open(window);
        QTest::mouseClick(Ticks(window)[0], Qt::LeftButton);
        Click(window, "OnOk");
        EXPECT_EQ(window.Answer(), std::optional<QStringList>(QStringList()));
    }
    for (const auto& close : {std::function<void(ColumnsWindow&)>([](ColumnsWindow& w) { Click(w, "OnCancel"); }),
                              std::function<void(ColumnsWindow&)>([](ColumnsWindow&) { Key(Qt::Key_Escape); }),
                              std::function<void(ColumnsWindow&)>([](ColumnsWindow& w) { w.close(); })}) {
        ColumnsWindow window(QStringLiteral("Key"), {{"Id", "int", true}});
        Open(window);
        close(window);
        EXPECT_FALSE(window.isVisible());
        EXPECT_EQ(window.Answer(), std::nullopt);
    }
}

TEST(ColumnsWindow, ALongListScrollsInsideAndTheWindowStopsAt700)
{
    QList<ColumnChoice> many;
    for (int i = 0; i < 200; ++i)
        many.append({QStringLiteral("Column%1").arg(i), QStringLiteral("int"), false});
    ColumnsWindow window(QStringLiteral("Key"), many);
    Open(window);
    EXPECT_LE(window.height(), 700);
    EXPECT_EQ(window.width(), 460);
    auto* scroll = window.findChild<QScrollArea*>();
    EXPECT_LE(scroll->height(), 460);
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
    EXPECT_GT(scroll->verticalScrollBar()->maximum(), 0);

    ColumnsWindow empty;
    empty.show();
    EXPECT_TRUE(Ticks(empty).isEmpty());
    EXPECT_LT(empty.height(), 400) << "a short list keeps the window small";
}
