#pragma once

#include "assistant/IAssistantProvider.h"

#include <QStringList>

#include <exception>

namespace Tessary::Tests::Assistant {

// A provider that records what it is given, streams the reply's text in the given pieces, and
// then gives the reply or throws the failure set.
class FakeProvider : public Tessary::Assistant::IAssistantProvider {
public:
    struct Asked {
        Tessary::Assistant::AssistantSettings Settings;
        QString Key;
        QString System;
        Tessary::Assistant::AssistantMessageList Messages;
        Tessary::Assistant::AssistantActionList Actions;
    };

    QCoro::Task<Tessary::Assistant::AssistantReply> AskAsync(Tessary::Assistant::AssistantSettings settings, QString key,
                                                             QString system,
                                                             Tessary::Assistant::AssistantMessageList messages,
                                                             Tessary::Assistant::AssistantActionList actions,
                                                             Tessary::Assistant::AssistantTextCallback onText,
                                                             Tessary::Platform::Core::CancellationToken) override
    {
        Asks.append(Asked{settings, key, system, messages, actions});
        if (onText)
            for (const QString& piece : Pieces)
                co_await onText(piece);
        if (Failure)
            std::rethrow_exception(Failure);
        co_return Tessary::Assistant::AssistantReply(Reply); // a copy: the promise moves from what it is given
    }

    QCoro::Task<QList<Tessary::Assistant::AssistantModel>> ListModelsAsync(Tessary::Assistant::AssistantSettings settings,
                                                                          QString key,
                                                                          Tessary::Platform::Core::CancellationToken) override
    {
        Asks.append(Asked{settings, key, {}, {}, {}});
        if (Failure)
            std::rethrow_exception(Failure);
        co_return QList<Tessary::Assistant::AssistantModel>(Models);
    }

    QList<Asked> Asks;
    QStringList Pieces;
    Tessary::Assistant::AssistantReply Reply;
    QList<Tessary::Assistant::AssistantModel> Models;
    std::exception_ptr Failure;
};

} // namespace Tessary::Tests::Assistant
