#include "platform/ui/Dialogs.h"

#include "platform/mvvm/UiThread.h"
#include "support/qt/Pump.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Tessary::Platform;
using Tessary::Tests::PumpUntil;

TEST(Dialogs, ShowModalAsyncOpensWithoutANestedLoopAndGivesTheResult)
{
    QWidget owner;
    owner.show();
    auto* dialog = new QDialog(&owner);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    new QVBoxLayout(dialog);
    dialog->layout()->addWidget(buttons);

    std::optional<int> result;
    auto show = [&]() -> QCoro::Task<> { result = co_await Ui::Dialogs::ShowModalAsync(dialog); };
    auto task = show();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(dialog->isModal());
    EXPECT_FALSE(result.has_value());
    buttons->button(QDialogButtonBox::Ok)->click();
    EXPECT_TRUE(PumpUntil([&] { return result.has_value(); }));
    EXPECT_EQ(result, QDialog::Accepted);

    auto* doomed = new QDialog(&owner);
    std::optional<int> second;
    auto showDoomed = [&]() -> QCoro::Task<> { second = co_await Ui::Dialogs::ShowModalAsync(doomed); };
    auto task2 = showDoomed();
    delete doomed;
    EXPECT_TRUE(PumpUntil([&] { return second.has_value(); }));
    EXPECT_EQ(second, QDialog::Rejected);
}

TEST(Dialogs, FittedHeightFollowsWrappedContentAtAFixedWidth)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(QStringLiteral("short"), &dialog);
    text->setWordWrap(true);
    layout->addWidget(text);
    Ui::Dialogs::FitHeightToContent(&dialog, 300);
    dialog.show();
    EXPECT_TRUE(PumpUntil([&] { return dialog.width() == 300; }));
    const int shortHeight = dialog.height();
    text->setText(QString("a long line of words ").repeated(30));
    EXPECT_TRUE(PumpUntil([&] { return dialog.height() > shortHeight * 3; }));
    EXPECT_EQ(dialog.width(), 300);
    EXPECT_EQ(dialog.minimumHeight(), dialog.maximumHeight()) << "not resizable";
}

TEST(Dialogs, FittedHeightStopsAtItsMaximumAndFollowsContentBelowIt)
{
    QDialog dialog;
    auto* layout = new QVBoxLayout(&dialog);
    auto* text = new QLabel(QStringLiteral("short"), &dialog);
    text->setWordWrap(true);
    text->setMinimumHeight(0);
    layout->addWidget(text);
    Ui::Dialogs::FitHeightToContent(&dialog, 300, 200);
    dialog.show();
    EXPECT_TRUE(PumpUntil([&] { return dialog.width() == 300; }));
    const int shortHeight = dialog.height();
    EXPECT_LT(shortHeight, 200);
    text->setText(QString("a long line of words ").repeated(60));
    EXPECT_TRUE(PumpUntil([&] { return dialog.height() == 200; }));
    text->setText(QStringLiteral("short"));
    EXPECT_TRUE(PumpUntil([&] { return dialog.height() == shortHeight; })) << "shrinks back under the maximum";
}
