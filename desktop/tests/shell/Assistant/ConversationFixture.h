#pragma once

#include "assistant/AssistantException.h"
#include "shell/Assistant/AssistantFixture.h"
#include "platform/mvvm/RelayCommand.h"
#include "shell/Assistant/ViewModels/AssistantViewModel.h"

#include <QStringList>

#include <memory>

namespace Tessary::Tests::ShellAssistant {

// Actions offered to the model: "list_tables" and "fails" change nothing, "sync_target" changes
// data; running "fails" throws. Every run is recorded.
struct FakeActions {
    QStringList Ran;
    std::exception_ptr Failure = std::make_exception_ptr(Tessary::Assistant::AssistantException("No such table."));

    static QCoro::Task<QString> RunOne(FakeActions* self, Tessary::Assistant::AssistantCall call)
    {
        self->Ran.append(call.Name);
        if (call.Name == "fails")
            std::rethrow_exception(self->Failure);
        co_return "ran " + call.Name;
    }

    Tessary::Assistant::AssistantActions Make()
    {
        using Tessary::Assistant::AssistantAction;
        Tessary::Assistant::AssistantActions actions;
        actions.Offered = Tessary::Assistant::MakeActionList({AssistantAction{"list_tables", "Lists.", "{}", false},
                                                             AssistantAction{"sync_target", "Syncs.", "{}", true},
                                                             AssistantAction{"fails", "Fails.", "{}", false}});
        actions.Run = [this](Tessary::Assistant::AssistantCall call, Tessary::Platform::Core::CancellationToken) {
            return RunOne(this, std::move(call));
        };
        return actions;
    }
};

inline Tessary::Assistant::AssistantReply Answer(const QString& text)
{
    Tessary::Assistant::AssistantReply reply;
    reply.Text = text;
    reply.Model = "claude-x";
    return reply;
}

inline Tessary::Assistant::AssistantReply Calling(const QString& text, QList<Tessary::Assistant::AssistantCall> calls)
{
    Tessary::Assistant::AssistantReply reply = Answer(text);
    reply.Calls = Tessary::Assistant::MakeCallList(std::move(calls));
    return reply;
}

// A conversation over a set-up service with the scripted provider and the fake actions.
struct ConversationFixture : AssistantFixture {
    FakeActions Actions;
    QStringList Copied;
    std::unique_ptr<Tessary::Desktop::ViewModels::AssistantViewModel> Vm;

    explicit ConversationFixture(bool withActions = true, bool setUp = true)
    {
        if (setUp)
            SetUp(Tessary::Assistant::AssistantProvider::Anthropic, "claude-x");
        Vm = std::make_unique<Tessary::Desktop::ViewModels::AssistantViewModel>(
            &Service, [] { return Tessary::Assistant::AssistantContext{}; },
            [this](const QString& text) {
                Copied.append(text);
                return true;
            },
            withActions ? std::optional(Actions.Make()) : std::nullopt);
    }

    // Types the question, sends it and waits until the ask ends.
    void Ask(const QString& question)
    {
        Vm->SetInput(question);
        Vm->SendCommand()->Execute();
        if (!PumpUntil([&] { return !Vm->IsBusy(); }))
            throw std::runtime_error("the ask did not end");
    }
    bool PumpUntil(const std::function<bool()>& done) { return QTest::qWaitFor(done, 5000); }
};

} // namespace Tessary::Tests::ShellAssistant
