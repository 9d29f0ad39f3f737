// The conversation's ask loop: one question, its rounds of actions, and what goes back to the model.
#include "shell/Assistant/ViewModels/AssistantViewModel.h"

#include "assistant/AssistantException.h"
#include "assistant/AssistantService.h"
#include "platform/core/Exceptions.h"
#include "platform/core/InvariantNumber.h"
#include "shell/Assistant/ViewModels/AssistantFailureText.h"
#include "shell/Assistant/ViewModels/AssistantMessageViewModel.h"

#include <QCoro/QCoroTimer>
#include <QElapsedTimer>
#include <QPointer>

#include <chrono>
#include <memory>
#include <utility>

namespace Tessary::Desktop::ViewModels {
namespace {

using Assistant::AssistantMessage;
using Assistant::AssistantRole;
using Platform::Core::CancellationToken;

constexpr int MaxRounds = 8;
// A reply asking for more calls than this runs none of them: each call is a message in every
// later request, and a model that asks for thousands is not doing what was asked.
constexpr qsizetype MaxCallsPerReply = 16;
// A buffered answer's pieces arrive all at once: they are gathered and shown this often, and the
// loop then gets its turn, so the window repaints and Stop is taken while an answer is shown.
constexpr std::chrono::milliseconds ShowEvery{30};
constexpr std::chrono::milliseconds Turn{0};

// The pieces not yet shown of the answer that streams in.
struct Streamed {
    QPointer<AssistantMessageViewModel> Answer;
    CancellationToken Cancellation;
    QString Pending{};
    QElapsedTimer SinceShown{};
};

// Parameters live in the frame, so the piece and the state outlast the caller's closure.
QCoro::Task<void> AppendPiece(std::shared_ptr<Streamed> streamed, QString piece)
{
    streamed->Pending += piece;
    if (streamed->SinceShown.isValid() && streamed->SinceShown.elapsed() < ShowEvery.count())
        co_return;
    if (streamed->Answer)
        streamed->Answer->AppendText(std::exchange(streamed->Pending, QString()));
    co_await QCoro::sleepFor(Turn);
    Platform::Core::ThrowIfCancellationRequested(streamed->Cancellation);
    streamed->SinceShown.start();
}

} // namespace

QList<AssistantMessage> AssistantViewModel::History() const
{
    QList<AssistantMessage> history;
    for (const AssistantMessageViewModel* message : *m_messages) {
        if (!message->IsAction()) {
            if (message->Text().isEmpty())
                continue;
            history.append(AssistantMessage{message->IsUser() ? AssistantRole::User : AssistantRole::Assistant,
                                            message->Text()});
            continue;
        }
        const Assistant::AssistantCall& call = *message->Call();
        history.append(AssistantMessage{AssistantRole::Action, message->Text(), call.Id, call.Name, call.Arguments});
        history.append(AssistantMessage{AssistantRole::Result, message->Result().value_or(QString()), call.Id});
    }
    return history;
}

QCoro::Task<> AssistantViewModel::AskAsync(CancellationToken cancellation)
{
    QPointer<AssistantViewModel> self(this);
    const QString question = m_input.trimmed();
    QList<AssistantMessage> history = History();

    auto* user = new AssistantMessageViewModel(true, question, this);
    auto* answer = new AssistantMessageViewModel(false, QString(), this);
    m_messages->Append(user);
    m_messages->Append(answer);
    OnPropertyChanged("IsEmpty");
    SetInput(QString());
    SetError(std::nullopt);
    SetIsBusy(true);
    QList<AssistantMessageViewModel*> added{user, answer};

    const auto streamed = std::make_shared<Streamed>(Streamed{answer, cancellation});
    const Assistant::AssistantTextCallback onText = [streamed](QString piece) { return AppendPiece(streamed, std::move(piece)); };
    const Assistant::AssistantActionList offered = m_actions ? m_actions->Offered : nullptr;
    Assistant::AssistantService* service = m_service;

    std::exception_ptr failure;
    bool cancelled = false;
    try {
        if (!service)
            throw Platform::Core::InvalidOperationException(QStringLiteral("The assistant is not set up."));
        int round = 0;
        QString task = question;
        for (;;) {
            Assistant::AssistantRequest request;
            request.Context = m_context ? m_context() : Assistant::AssistantContext();
            request.History = Assistant::MakeMessageList(history);
            request.Task = task;
            request.Actions = offered;
            const Assistant::AssistantReply reply = co_await service->AskAsync(std::move(request), onText, cancellation);
            if (!self)
                co_return;
            streamed->Pending.clear();
            streamed->SinceShown.invalidate();
            if (!reply.NeedsActions()) {
                answer->SetText(reply.Text);
                if (reply.Refused)
                    answer->SetNote(reply.Model + QStringLiteral(" would not answer this."));
                else if (reply.WasCut())
                    answer->SetNote(QStringLiteral("Cut short at the model's limit. Ask for the rest."));
                else
                    answer->SetNote(std::nullopt);
                break;
            }
            if (round + 1 >= MaxRounds)
                throw Assistant::AssistantException(QStringLiteral(
                    "The assistant asked for 8 rounds of actions without answering. Ask again, more narrowly."));
            if (reply.Calls->size() > MaxCallsPerReply)
                throw Assistant::AssistantException(
                    QStringLiteral("The assistant asked for ") + Platform::Core::InvariantNumber::WithThousands(reply.Calls->size()) +
                    QStringLiteral(" actions in one reply, more than the 16 that may run at a time. Ask again, more narrowly."));
            if (round == 0)
                history.append(AssistantMessage{AssistantRole::User, question});
            m_messages->Remove(answer);
            const QList<Assistant::AssistantCall> calls = *reply.Calls;
            for (const Assistant::AssistantCall& call : calls) {
                // Only the first reply's text is kept, on its first action; later rounds' text was
                // seen while it streamed and is neither shown again nor sent back.
                const QString text = round == 0 && call == calls.first() ? reply.Text : QString();
                auto* message = new AssistantMessageViewModel(call, text, this);
                m_messages->Append(message);
                added.append(message);
                co_await RunAsync(message, cancellation);
                if (!self)
                    co_return;
                history.append(AssistantMessage{AssistantRole::Action, message->Text(), call.Id, call.Name, call.Arguments});
                history.append(AssistantMessage{AssistantRole::Result, message->Result().value_or(QString()), call.Id});
            }
            answer->SetText(QString());
            m_messages->Append(answer);
            ++round;
            task = QString();
        }
    } catch (const Platform::Core::OperationCanceledException&) {
        cancelled = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (cancelled) {
        Undo(added, question);
        SetError(QStringLiteral("Stopped."));
    } else if (failure) {
        Undo(added, question);
        SetError(AssistantFailureText(failure));
    }
    SetIsBusy(false);
}

QCoro::Task<> AssistantViewModel::RunAsync(AssistantMessageViewModel* message, CancellationToken cancellation)
{
    QPointer<AssistantViewModel> self(this);
    QPointer<AssistantMessageViewModel> guarded(message);
    const Assistant::AssistantCall call = *message->Call();
    const Assistant::AssistantAction* action = nullptr;
    if (m_actions && m_actions->Offered)
        for (const Assistant::AssistantAction& offered : *m_actions->Offered)
            if (offered.Name == call.Name) {
                action = &offered;
                break;
            }
    if (!action) {
        message->SetResult(QStringLiteral("There is no action called ") + call.Name + u'.');
        co_return;
    }
    if (action->Changes) {
        SetPending(message);
        const AssistantMessageViewModel::Decision decision = co_await message->DecisionAsync(cancellation);
        if (!self || !guarded)
            co_return;
        SetPending(nullptr);
        if (!decision.Run) {
            const bool said = !decision.Text.isEmpty();
            message->SetResult(said ? QStringLiteral("The user did not run this and said: ") + decision.Text
                                    : QStringLiteral("The user said no, so this did not run."));
            message->SetNote(said ? QStringLiteral("Skipped. You said: ") + decision.Text : QStringLiteral("Skipped."));
            co_return;
        }
    }
    const Assistant::AssistantActions::RunFunction run = m_actions->Run;
    QString result;
    std::exception_ptr failure;
    try {
        result = co_await run(call, cancellation);
    } catch (const Platform::Core::OperationCanceledException&) {
        throw;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !guarded)
        co_return;
    if (failure) {
        message->SetResult(QStringLiteral("The action failed: ") + AssistantFailureText(failure));
        message->SetNote(QStringLiteral("Failed."));
        co_return;
    }
    message->SetResult(result);
}

} // namespace Tessary::Desktop::ViewModels
