#include "shell/Views/BusyNote.h"
#include "shell/Views/StatusBar.h"
#include "shell/Views/StatusHub.h"
#include "shell/Views/StatusNote.h"

#include "platform/ui/Binder.h"
#include "platform/ui/ElidingLabel.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace Tessary::Desktop::Views;

namespace {

struct Window {
    QWidget top;
    QVBoxLayout* layout = new QVBoxLayout(&top);
    template <class T>
    T* Add()
    {
        auto* w = new T(&top);
        layout->addWidget(w);
        return w;
    }
};

} // namespace

TEST(BusyNote, CountsWhileInAWindowAndNotHiddenAndTheBusyCursorFollowsTheCount)
{
    BusyNote loose;
    EXPECT_EQ(StatusHub::Of(&loose)->BusyNotes().size(), 0) << "a note outside any window counts nowhere";

    Window w;
    auto* a = w.Add<BusyNote>();
    auto* b = w.Add<BusyNote>();
    w.top.show();
    EXPECT_EQ(BusyNote::Showing(&w.top), 2);
    EXPECT_EQ(w.top.cursor().shape(), Qt::BusyCursor);
    a->hide();
    EXPECT_EQ(BusyNote::Showing(&w.top), 1);
    EXPECT_EQ(w.top.cursor().shape(), Qt::BusyCursor);
    b->hide();
    EXPECT_EQ(BusyNote::Showing(&w.top), 0);
    EXPECT_EQ(w.top.cursor().shape(), Qt::ArrowCursor) << "the normal cursor comes back";
    a->show();
    delete a;
    EXPECT_EQ(BusyNote::Showing(&w.top), 0) << "a deleted note stops counting";
}

TEST(StatusBar, ShowsTheLatestStartedNonBlankBusyTextAndNotesCollapseForIt)
{
    Window w;
    auto* first = w.Add<BusyNote>();
    auto* second = w.Add<BusyNote>();
    auto* blank = w.Add<BusyNote>();
    first->SetText(QStringLiteral("Reading tables"));
    second->SetText(QStringLiteral("Comparing dbo.A (1 of 3)"));
    w.top.show();
    EXPECT_FALSE(first->IsCollapsed());
    EXPECT_TRUE(first->Body()->isVisible()) << "without a bar a note shows itself";
    EXPECT_TRUE(first->Note()->isVisible());

    auto* bar = w.Add<StatusBar>();
    bar->show();
    EXPECT_TRUE(first->IsCollapsed() && second->IsCollapsed() && blank->IsCollapsed());
    EXPECT_FALSE(first->Body()->isVisible());
    EXPECT_TRUE(bar->Bar()->isVisible());
    EXPECT_EQ(bar->DoingText()->Text(), "Comparing dbo.A (1 of 3)") << "the blank latest note is skipped";
    second->hide();
    EXPECT_EQ(bar->DoingText()->Text(), "Reading tables");
    second->show();
    EXPECT_EQ(bar->DoingText()->Text(), "Comparing dbo.A (1 of 3)") << "shown again, it is the latest";
    first->SetText(std::nullopt);
    second->SetText(QStringLiteral("  "));
    EXPECT_EQ(bar->DoingText()->Text(), "Working...");
    first->hide();
    second->hide();
    blank->hide();
    EXPECT_FALSE(bar->Bar()->isVisible());
    EXPECT_EQ(bar->DoingText()->Text(), "");

    second->SetText(QStringLiteral("Writing the script"));
    second->show();
    EXPECT_TRUE(bar->Bar()->isVisible());
    delete second;
    EXPECT_FALSE(bar->Bar()->isVisible()) << "a busy note deleted while it counts stops the bar";
    EXPECT_EQ(bar->DoingText()->Text(), "");
}

TEST(StatusNote, TheMessageBelongsToTheLastSpeakerUntilItWithdrawsIt)
{
    Window w;
    auto* a = w.Add<StatusNote>();
    auto* b = w.Add<StatusNote>();
    w.top.show();
    StatusHub* hub = StatusHub::Of(&w.top);
    a->SetText("x");
    EXPECT_TRUE(a->isVisible()) << "no bar: the note shows itself";
    b->SetText("y");
    EXPECT_EQ(hub->Message(), "y");
    a->SetText("");
    EXPECT_EQ(hub->Message(), "y");
    b->SetText("");
    EXPECT_EQ(hub->Message(), std::nullopt);

    auto* bar = w.Add<StatusBar>();
    bar->show();
    a->SetText("<b>saved</b>");
    EXPECT_FALSE(a->isVisible()) << "the bar shows it instead";
    EXPECT_EQ(bar->MessageText()->Text(), "<b>saved</b>");
    EXPECT_TRUE(bar->MessageText()->toolTip().contains("&lt;b&gt;"));
    delete a;
    EXPECT_EQ(hub->Message(), std::nullopt) << "a note that goes takes its message along";
    EXPECT_EQ(bar->MessageText()->Text(), "");
}

TEST(StatusNote, ANoteBuiltBeforeItsViewJoinsAWindowReportsToThatWindow)
{
    // Views are usually built first and placed in the window afterwards; a blank note is hidden
    // then and sees no show of its own, yet its later text must reach the window's bar.
    Window w;
    auto* bar = w.Add<StatusBar>();
    auto* view = new QWidget;
    auto* note = new StatusNote(view);
    (new QVBoxLayout(view))->addWidget(note);
    w.layout->addWidget(view);
    w.top.show();
    note->SetText("Saved.");
    EXPECT_EQ(StatusHub::Of(&w.top)->Message(), "Saved.");
    EXPECT_EQ(bar->MessageText()->Text(), "Saved.");
    EXPECT_FALSE(note->isVisible()) << "the window has a bar";
    note->SetText("");
    EXPECT_EQ(bar->MessageText()->Text(), "");
}

TEST(StatusNote, ABoundNoteReportsEveryChangeOfItsPropertyToTheBar)
{
    class Saved : public Tessary::Platform::Mvvm::ViewModelBase {
    public:
        QString Message() const { return m_message; }
        void SetMessage(QString v) { SetProperty(m_message, std::move(v), "Message"); }

    private:
        QString m_message;
    };
    Saved model;
    model.SetMessage("Loaded.");
    Window w;
    auto* bar = w.Add<StatusBar>();
    auto* note = w.Add<StatusNote>();
    Tessary::Platform::Ui::Binder binder(&w.top);
    note->Bind(binder, model, "Message", [&] { return model.Message(); });
    w.top.show();
    EXPECT_EQ(bar->MessageText()->Text(), "Loaded.");
    model.SetMessage("Saved.");
    EXPECT_EQ(StatusHub::Of(&w.top)->Message(), "Saved.");
    EXPECT_EQ(bar->MessageText()->Text(), "Saved.");
    model.SetMessage("");
    EXPECT_EQ(StatusHub::Of(&w.top)->Message(), std::nullopt);
}
