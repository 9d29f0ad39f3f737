#pragma once

#include "assistant/IAssistantProvider.h"
#include "platform/mvvm/TaskCompletionSource.h"

#include <QList>
#include <QStringList>

#include <exception>
#include <functional>
#include <optional>

namespace Tessary::Tests::ShellAssistant {

// A provider that answers each ask with the next scripted step: it streams the step's pieces,
// optionally waits (cancellably) until the test releases it, then gives the reply or throws.
class ScriptedProvider : public Tessary::Assistant::IAssistantProvider {
public:
    struct Step {
        QStringList Pieces;
        Tessary::Assistant::AssistantReply Reply;
        std::exception_ptr Failure;
        bool Hold = false;
    };
    struct Asked {
        Tessary::Assistant::AssistantSettings Settings;
        QString Key;
        Tessary::Assistant::AssistantMessageList Messages;
        Tessary::Assistant::AssistantActionList Actions;
    };

    QCoro::Task<Tessary::Assistant::AssistantReply> AskAsync(Tessary::Assistant::AssistantSettings settings, QString key,
                                                             QString, Tessary::Assistant::AssistantMessageList messages,
                                                             Tessary::Assistant::AssistantActionList actions,
                                                             Tessary::Assistant::AssistantTextCallback onText,
                                                             Tessary::Platform::Core::CancellationToken cancellation) override
    {
        Asks.append(Asked{settings, key, messages, actions});
        const Step step = Steps.isEmpty() ? Step{} : Steps.takeFirst();
        if (onText)
            for (const QString& piece : step.Pieces) {
                co_await onText(piece);
                if (AfterPiece)
                    AfterPiece();
            }
        if (step.Hold)
            co_await Hold(cancellation);
        if (step.Failure)
            std::rethrow_exception(step.Failure);
        co_return Tessary::Assistant::AssistantReply(step.Reply);
    }

    QCoro::Task<QList<Tessary::Assistant::AssistantModel>> ListModelsAsync(Tessary::Assistant::AssistantSettings settings,
                                                                          QString key,
                                                                          Tessary::Platform::Core::CancellationToken cancellation) override
    {
        Asks.append(Asked{settings, key, {}, {}});
        if (HoldListing)
            co_await Hold(cancellation);
        if (ListFailure)
            std::rethrow_exception(ListFailure);
        co_return QList<Tessary::Assistant::AssistantModel>(Models);
    }

    // Lets a held ask or listing go on.
    void Release() { m_gate.SetResult(); }
    bool IsHolding() const { return m_holding; }

    QList<Step> Steps;
    QList<Asked> Asks;
    QList<Tessary::Assistant::AssistantModel> Models;
    std::exception_ptr ListFailure;
    bool HoldListing = false;
    std::function<void()> AfterPiece;

private:
    QCoro::Task<> Hold(Tessary::Platform::Core::CancellationToken cancellation)
    {
        m_gate = {};
        m_holding = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_holding};
        co_await m_gate.Task(cancellation);
    }

    Tessary::Platform::Mvvm::TaskCompletionSource<> m_gate;
    bool m_holding = false;
};

} // namespace Tessary::Tests::ShellAssistant
