#pragma once

#include "assistant/AssistantAction.h"
#include "assistant/AssistantMessage.h"
#include "assistant/Providers/ProviderHttp.h"
#include "support/common/AwaitTask.h"
#include "support/http/TestHttpServer.h"
#include "foundation/Secrets/ISecretStore.h"
#include "foundation/Secrets/SecureStoreUnavailableException.h"
#include "platform/core/Exception.h"

#include <QMap>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>

namespace Tessary::Tests::Assistant {

using Tests::Await;

// Runs the task and gives the message of the failure it ends with, with its type checked.
template <class Failure, class T>
QString FailureOf(QCoro::Task<T> task)
{
    try {
        Await(std::move(task));
    } catch (const Failure& failure) {
        return Platform::Core::MessageOf(failure);
    } catch (const std::exception& other) {
        return QStringLiteral("wrong failure: ") + Platform::Core::TypeNameOf(other) + u' ' +
               Platform::Core::MessageOf(other);
    }
    return QStringLiteral("no failure");
}

// A secret store in memory; Unreachable makes every write fail as the OS store would.
class MemorySecretStore : public Core::ISecretStore {
public:
    std::optional<QString> Get(const QString& key) override
    {
        std::lock_guard guard(m_lock);
        if (!m_values.contains(key))
            return std::nullopt;
        return m_values.value(key);
    }
    void Set(const QString& key, const QString& value) override
    {
        std::lock_guard guard(m_lock);
        if (Unreachable)
            throw Core::SecureStoreUnavailableException();
        m_values.insert(key, value);
    }
    bool Remove(const QString& key) override
    {
        std::lock_guard guard(m_lock);
        return m_values.remove(key) > 0;
    }

    bool Unreachable = false;

private:
    std::mutex m_lock;
    QMap<QString, QString> m_values;
};

// Points the shared provider client at a test CA (and a time-out) for one test.
class ProviderClientScope {
public:
    explicit ProviderClientScope(QString caFile, std::chrono::milliseconds timeout = std::chrono::seconds(30))
    {
        Tessary::Assistant::Providers::ProviderHttp::UseClientOptions({.Timeout = timeout, .CaFile = std::move(caFile)});
    }
    ~ProviderClientScope() { Tessary::Assistant::Providers::ProviderHttp::UseClientOptions({.Timeout = std::chrono::seconds(600)}); }
};

} // namespace Tessary::Tests::Assistant

namespace Tessary::Tests::Assistant {

// The history every provider test sends: a question, two calls (one with text, one with damaged
// arguments), their results, and the context block of the next question.
inline Tessary::Assistant::AssistantMessageList HistoryFixture()
{
    using namespace Tessary::Assistant;
    return MakeMessageList({
        AssistantMessage{AssistantRole::User, QStringLiteral("First?")},
        AssistantMessage{AssistantRole::Action, QStringLiteral("Looking."), QStringLiteral("c1"),
                         QStringLiteral("list_tables"), QStringLiteral("{}")},
        AssistantMessage{AssistantRole::Action, QString(), QStringLiteral("c2"), QStringLiteral("show_differences"),
                         QStringLiteral("{\"table\":\"dbo.A\"")},
        AssistantMessage{AssistantRole::Result, QStringLiteral("dbo.A: 1 same"), QStringLiteral("c1")},
        AssistantMessage{AssistantRole::Result, QStringLiteral("no rows"), QStringLiteral("c2")},
        AssistantMessage{AssistantRole::User, QStringLiteral("CONTEXT\nTask: Next\nEND CONTEXT")},
    });
}

inline Tessary::Assistant::AssistantActionList ActionsFixture()
{
    using namespace Tessary::Assistant;
    return MakeActionList({AssistantAction{QStringLiteral("list_tables"), QStringLiteral("Lists."),
                                           QStringLiteral(R"({"type":"object","properties":{}})"), false}});
}

// The names of the request's headers that the program chose, in order (those HTTP adds left out).
inline QList<QByteArray> ChosenHeaders(const Tessary::Test::Http::ReceivedRequest& request)
{
    QList<QByteArray> names;
    for (const auto& [name, value] : request.Headers)
        if (name.compare("Host", Qt::CaseInsensitive) != 0 && name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            names.append(name);
    return names;
}

// Cuts a body into pieces at the given offsets.
inline QList<QByteArray> Pieces(const QByteArray& body, QList<qsizetype> cuts)
{
    QList<QByteArray> pieces;
    qsizetype from = 0;
    for (qsizetype cut : cuts) {
        pieces.append(body.mid(from, cut - from));
        from = cut;
    }
    pieces.append(body.mid(from));
    return pieces;
}

} // namespace Tessary::Tests::Assistant
