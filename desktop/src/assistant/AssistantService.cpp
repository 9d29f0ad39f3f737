#include "assistant/AssistantService.h"

#include "assistant/AssistantException.h"
#include "assistant/AssistantPrompt.h"
#include "assistant/Providers/AnthropicProvider.h"
#include "assistant/Providers/OpenAIProvider.h"
#include "foundation/Diagnostics/SecretScrubber.h"
#include "platform/core/Exceptions.h"
#include "platform/http/HttpResponseTooLargeException.h"

#include <QUrl>

namespace Tessary::Assistant {

using namespace Platform::Core;
using Core::Diagnostics::SecretScrubber;

namespace {

constexpr qsizetype HistoryWindow = 20;

bool IsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

AssistantException CouldNotReach(const AssistantSettings& settings, const Exception& failure)
{
    return AssistantException(QStringLiteral("Could not reach ") + settings.ProviderName() + QStringLiteral(" at ") +
                                  SecretScrubber::Scrub(settings.EndpointOrDefault()) + QStringLiteral(": ") +
                                  SecretScrubber::Scrub(failure.Message()),
                              std::current_exception());
}

AssistantException TooLarge(const AssistantSettings& settings, const QString& what,
                            const Platform::Http::HttpResponseTooLargeException& failure)
{
    return AssistantException(settings.ProviderName() + QStringLiteral(" sent ") + what + QStringLiteral(" larger than ") +
                                  QString::number(failure.Limit() / (1024 * 1024)) +
                                  QStringLiteral(" MB, so it was not read."),
                              std::current_exception());
}

AssistantException TookTooLong(const AssistantSettings& settings)
{
    return AssistantException(settings.ProviderName() + QStringLiteral(" took too long to answer."),
                              std::current_exception());
}

} // namespace

AssistantService::AssistantService(AssistantSettingsStore settings, AssistantSecrets secrets,
                                   std::shared_ptr<IAssistantProvider> fixedProvider)
    : m_settings(std::move(settings)), m_secrets(std::move(secrets)), m_fixed(std::move(fixedProvider))
{
}

AssistantSettings AssistantService::Ready() const
{
    const std::optional<AssistantSettings> settings = m_settings.Load();
    if (!settings)
        throw AssistantException(QStringLiteral(
            "The assistant is not set up. Pick a provider and a model, and save its key, in the assistant's settings."));
    return settings->Checked();
}

QString AssistantService::HostOf(const AssistantSettings& settings)
{
    return QUrl(settings.EndpointOrDefault(), QUrl::StrictMode).host().toLower();
}

QString AssistantService::KeyHost(AssistantProvider provider) const
{
    if (const std::optional<QString> host = m_secrets.SavedHost(provider))
        return *host;
    const std::optional<AssistantSettings> saved = m_settings.Load();
    if (saved && saved->Provider == provider)
        return HostOf(*saved);
    return HostOf(AssistantSettings{provider, std::nullopt, QString()});
}

std::optional<QString> AssistantService::SavedKeyFor(const AssistantSettings& settings, const QString& advice) const
{
    const std::optional<QString> key = m_secrets.Store().Get(AssistantSecrets::Key(settings.Provider));
    if (!key)
        return std::nullopt;
    // A key typed for one host must never travel to another typed or edited in later.
    const QString keyHost = KeyHost(settings.Provider);
    const QString host = HostOf(settings);
    if (host.isEmpty() || host != keyHost)
        throw AssistantException(QStringLiteral("The saved ") + settings.ProviderName() +
                                 QStringLiteral(" key goes only to ") + keyHost + QStringLiteral(", not to ") +
                                 (host.isEmpty() ? QStringLiteral("this endpoint") : host) + QStringLiteral(". ") + advice);
    return key;
}

std::shared_ptr<IAssistantProvider> AssistantService::ProviderFor(AssistantProvider provider)
{
    if (provider == AssistantProvider::OpenAI)
        return std::make_shared<Providers::OpenAIProvider>();
    return std::make_shared<Providers::AnthropicProvider>();
}

QList<AssistantMessage> AssistantService::Messages(const AssistantRequest& request)
{
    const QList<AssistantMessage> history = request.History ? *request.History : QList<AssistantMessage>{};
    // The last question stays in the window however many calls followed it: cutting it off would
    // leave the model the results without the question, or nothing at all.
    qsizetype start = std::max<qsizetype>(0, history.size() - HistoryWindow);
    for (qsizetype i = history.size() - 1; i >= 0; --i) {
        if (history[i].Role == AssistantRole::User && !history[i].Text.trimmed().isEmpty()) {
            start = std::min(start, i);
            break;
        }
    }
    QList<AssistantMessage> messages;
    for (qsizetype i = start; i < history.size(); ++i) {
        const AssistantMessage& message = history[i];
        const bool spoken = message.Role == AssistantRole::User || message.Role == AssistantRole::Assistant;
        if (spoken && message.Text.trimmed().isEmpty())
            continue;
        AssistantMessage copy = message;
        copy.Text = SecretScrubber::Scrub(message.Text);
        if (message.Arguments)
            copy.Arguments = SecretScrubber::Scrub(message.Arguments);
        messages.append(std::move(copy));
    }
    while (!messages.isEmpty() && messages.first().Role != AssistantRole::User)
        messages.removeFirst();
    while (messages.size() >= 2 && messages[1].Role == AssistantRole::Result)
        messages.removeAt(1);
    if (!messages.isEmpty() && messages.last().Role == AssistantRole::User)
        messages.removeLast();
    while (!messages.isEmpty() && messages.last().Role == AssistantRole::Action)
        messages.removeLast();

    QString task = request.Task;
    if (task.trimmed().isEmpty() && !messages.isEmpty() && messages.last().Role == AssistantRole::Result)
        task = QStringLiteral("Carry on with the results of the actions above.");
    messages.append(AssistantMessage{AssistantRole::User, AssistantPrompt::ContextBlock(request.Context, task)});
    return messages;
}

QCoro::Task<AssistantReply> AssistantService::AskAsync(AssistantRequest request, AssistantTextCallback onText,
                                                       CancellationToken cancellation) const
{
    const AssistantSettings settings = Ready();
    const std::optional<QString> key =
        SavedKeyFor(settings, QStringLiteral("Give the key for this endpoint in the assistant's settings."));
    if (!key)
        throw AssistantException(QStringLiteral("The ") + settings.ProviderName() +
                                 QStringLiteral(" key is not saved. Save it in the assistant's settings."));
    const AssistantMessageList messages = MakeMessageList(Messages(request));
    const AssistantActionList actions = request.Actions ? request.Actions : MakeActionList({});
    const std::shared_ptr<IAssistantProvider> provider = m_fixed ? m_fixed : ProviderFor(settings.Provider);
    try {
        co_return co_await provider->AskAsync(settings, *key, SystemPrompt(), messages, actions, std::move(onText),
                                              cancellation);
    } catch (const Platform::Http::HttpResponseTooLargeException& failure) {
        throw TooLarge(settings, QStringLiteral("an answer"), failure);
    } catch (const HttpRequestException& failure) {
        throw CouldNotReach(settings, failure);
    } catch (const TimeoutException&) {
        throw TookTooLong(settings);
    }
}

QCoro::Task<QList<AssistantModel>> AssistantService::ModelsAsync(AssistantProvider provider,
                                                                 std::optional<QString> endpoint,
                                                                 std::optional<QString> key,
                                                                 CancellationToken cancellation) const
{
    const AssistantSettings settings = AssistantSettings{provider, endpoint, QStringLiteral("list")}.Checked();
    QString useKey;
    if (IsBlank(key)) {
        const std::optional<QString> saved = SavedKeyFor(settings, QStringLiteral("Give the key to use there."));
        if (!saved)
            throw AssistantException(QStringLiteral("The ") + settings.ProviderName() +
                                     QStringLiteral(" key is not saved. Give it, or save it in the assistant's settings."));
        useKey = *saved;
    } else {
        useKey = key->trimmed();
    }
    const std::shared_ptr<IAssistantProvider> client = m_fixed ? m_fixed : ProviderFor(provider);
    try {
        co_return co_await client->ListModelsAsync(settings, useKey, cancellation);
    } catch (const Platform::Http::HttpResponseTooLargeException& failure) {
        throw TooLarge(settings, QStringLiteral("a model list"), failure);
    } catch (const HttpRequestException& failure) {
        throw CouldNotReach(settings, failure);
    } catch (const TimeoutException&) {
        throw TookTooLong(settings);
    }
}

QCoro::Task<AssistantReply> AssistantService::TestAsync(CancellationToken cancellation) const
{
    AssistantRequest request;
    request.Context.Tool = QStringLiteral("Tessary");
    request.History = MakeMessageList({});
    request.Task = QStringLiteral("Reply with the single word OK.");
    co_return co_await AskAsync(std::move(request), {}, cancellation);
}

} // namespace Tessary::Assistant
