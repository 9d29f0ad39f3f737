// The last sync's outcome in the comparison pane: told by the view model, shown with its paths to
// select and copy, a failure's long server text shown once in a few lines, and kept until the
// next sync.
#include "Tessary.Rowsmith.Desktop/ViewModels/ComparisonWriteFixture.h"

#include "Tessary.Rowsmith.Desktop/Views/ComparisonView.h"
#include "Tessary.Rowsmith.Desktop/Views/ShortTextBox.h"

#include <QLabel>
#include <QScrollBar>

namespace Tessary::Tests::Comparison {
namespace {

using Rowsmith::Desktop::Views::ComparisonView;
using Rowsmith::Desktop::Views::ShortTextBox;

// Looks labels up by object name and tells whether the user would see them inside the pane.
class SyncOutcomeViewTest : public ComparisonWriteFixture {
protected:
    static QLabel* Text(QWidget& view, const char* name) { return view.findChild<QLabel*>(QString::fromLatin1(name)); }
    static bool Shown(QWidget& view, const char* name)
    {
        QLabel* label = Text(view, name);
        // The label lies in the viewport of its scrolling box, so the box is two parents up.
        // Visibility is asked relative to the view, so it does not depend on the view's own window
        // being shown. False is also the answer when there is no such label.
        return label && label->isVisibleTo(&view) && label->parentWidget()->parentWidget()->isVisibleTo(&view);
    }
};

TEST_F(SyncOutcomeViewTest, ASyncsOutcomeStaysInThePaneWithItsPathsToCopyUntilTheNextOne)
{
    auto vm = Compared();
    ComparisonView view(vm.get());
    view.resize(1000, 700);
    view.show();
    QWidget* outcome = view.findChild<QWidget*>(QStringLiteral("LastSync"));
    ASSERT_NE(outcome, nullptr);
    EXPECT_FALSE(outcome->isVisibleTo(&view)) << "no sync yet";

    // Set up before the sync, so that no signal is missed.
    QSignalSpy told(vm.get(), &ComparisonViewModel::PropertyChanged);
    const QString kept = folder.File(QStringLiteral("scripts"));
    Confirm([&](SyncChoicesViewModel& choices) {
        choices.SetBackUp(true);
        choices.SetKeepScript(true);
        choices.SetScriptFolder(kept);
        choices.SetScriptName(QStringLiteral("copy"));
    });
    Run(vm->SyncAsync({}));
    bool lastSync = false;
    // Other properties change during a sync too, so every recorded signal is looked at and one
    // LastSync is enough.
    for (const QList<QVariant>& signal : told)
        lastSync |= signal.at(0).value<std::string_view>() == "LastSync";
    EXPECT_TRUE(lastSync) << "the view model tells of the new outcome";
    EXPECT_TRUE(outcome->isVisibleTo(&view));
    QLabel* message = Text(view, "SyncMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->text(), vm->LastSync()->Message.value_or(QString()));
    // The name was given as "copy", and the path in the message ends in copy.sql, so the ending
    // has been added.
    EXPECT_TRUE(message->text().contains(kept + QStringLiteral("/copy.sql")));
    EXPECT_TRUE(message->text().contains(QStringLiteral("/var/opt/mssql/backup/")));
    EXPECT_TRUE(message->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    EXPECT_TRUE(message->textInteractionFlags().testFlag(Qt::TextSelectableByKeyboard));
    // Paths and server text must not be read as markup.
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    EXPECT_FALSE(Shown(view, "SyncError"));

    Run(vm->CompareAsync({}));
    EXPECT_TRUE(outcome->isVisibleTo(&view)) << "a compare leaves the last sync's outcome in place";
    // The user now leaves the question without confirming. That run has no outcome of its own, and
    // the former one has to go as well.
    windows.OnSync = [](SyncChoicesViewModel*) {};
    Run(vm->SyncAsync({}));
    EXPECT_FALSE(outcome->isVisibleTo(&view)) << "a sync not confirmed has nothing to say";
}

TEST_F(SyncOutcomeViewTest, AFailedSyncsLongErrorShowsOnceInAFewLinesAndStaysWhole)
{
    auto vm = Compared();
    ComparisonView view(vm.get());
    view.resize(1000, 700);
    view.show();
    QStringList batch;
    for (int line = 1; line <= 40; ++line)
        batch << QStringLiteral("UPDATE [dbo].[A] SET [Title] = N'line %1' WHERE [Id] = %1;").arg(line);
    const QString text = QStringLiteral("The UPDATE statement conflicted with the REFERENCE constraint.\n") + batch.join(u'\n');
    // Only requests that begin with UPDATE are answered with the error, so the compare and the
    // other steps run as usual.
    server.On([](const Tds::Request& r) { return r.text.startsWith(u"UPDATE"); },
              Tds::Response().Error(547, text, 16).Done(0, Tds::DoneStatus::Error));
    Confirm();
    Run(vm->SyncAsync({}));
    ASSERT_TRUE(vm->Error().has_value());
    PumpQueued();

    QLabel* error = Text(view, "SyncError");
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(Shown(view, "SyncError"));
    EXPECT_EQ(error->text(), vm->LastSync()->Error.value_or(QString()));
    // The last line of the batch proves that the label holds the full text and that only the box
    // around it is short.
    EXPECT_TRUE(error->text().contains(QStringLiteral("line 40"))) << "the whole text is there to select and copy";
    EXPECT_TRUE(error->textInteractionFlags().testFlag(Qt::TextSelectableByMouse));
    auto* box = qobject_cast<ShortTextBox*>(error->parentWidget()->parentWidget());
    ASSERT_NE(box, nullptr);
    // The limit is the default number of lines at the label's line height, plus the frame above
    // and below and 8 pixels to spare.
    EXPECT_LE(box->height(), ShortTextBox::DefaultLines * error->fontMetrics().lineSpacing() + 2 * box->frameWidth() + 8)
        << "a few lines, not the whole batch";
    EXPECT_GT(box->verticalScrollBar()->maximum(), 0) << "the rest scrolls";
    // The view model does have an error, as asserted above, but the general error label gives way
    // to the one in the sync outcome.
    EXPECT_FALSE(Shown(view, "Error")) << "the same failure is not shown twice";
}

TEST_F(SyncOutcomeViewTest, ACommitOfUnknownOutcomeIsSaidOnce)
{
    auto vm = Compared();
    ComparisonView view(vm.get());
    view.resize(1000, 700);
    view.show();
    // The connection drops exactly at the commit. The changes have been sent by then, but no reply
    // tells whether they were kept, so the outcome can be called neither a success nor a failure.
    server.On([](const Tds::Request& r) { return r.kind == Tds::Request::Kind::Transaction && r.text == u"COMMIT"; },
              Tds::Response().Disconnect());
    Confirm();
    Run(vm->SyncAsync({}));
    ASSERT_TRUE(vm->LastSync().has_value());
    // The checks below only make sense for this kind of outcome, so the test stops here if it is
    // another.
    ASSERT_EQ(vm->LastSync()->What, SyncOutcome::Kind::Unconfirmed);
    PumpQueued();

    QLabel* message = Text(view, "SyncMessage");
    ASSERT_NE(message, nullptr);
    EXPECT_TRUE(Shown(view, "SyncMessage"));
    // Only the beginning is compared, as the report may go on after the warning.
    EXPECT_TRUE(message->text().startsWith(SyncOutcome::UnconfirmedText()));
    EXPECT_FALSE(Shown(view, "SyncError")) << "the warning the report begins with is not shown twice";
}

} // namespace
} // namespace Tessary::Tests::Comparison
