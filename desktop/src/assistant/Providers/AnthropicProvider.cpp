/*
 * Builds the Messages API requests and turns the answers into the program's own types. An ask
 * checks the key, puts together headers and body, sends them, then feeds each server-sent event to
 * an AnthropicStream, passing new text to the callback on the way and taking the reply from the
 * stream at the end. The model list goes through the same key check and request builder before it
 * is sorted. IsCurrent decides both the extra body members and the beta header, so the two go out
 * together or not at all.
 */
#include "assistant/Providers/AnthropicProvider.h"

#include "assistant/AssistantException.h"
#include "assistant/Providers/AnthropicStream.h"
#include "assistant/Providers/ModelOrder.h"
#include "assistant/Providers/ProviderHttp.h"
#include "assistant/Providers/SseReader.h"
#include "platform/core/OrdinalText.h"

namespace Tessary::Assistant::Providers {

using namespace Platform::Core;
using namespace Platform::Http;

namespace {

const QString ProviderName = QStringLiteral("Anthropic");
constexpr QByteArrayView ApiVersion = "2026-10-21";
constexpr QByteArrayView BetaFeature = "server-side-fallback-2026-07-01";
constexpr int MaxTokens = 16000;
// These are prefixes, so an id with a suffix such as "claude-opus-5-x" counts as well. A family
// added here also gets the extra members in AskBody and the beta header in AskAsync.
constexpr char16_t const* CurrentFamilies[] = {u"claude-opus-5", u"claude-sonnet-5", u"claude-haiku-5",
                                               u"claude-fable-5", u"claude-mythos-5"};

// Writes the "content" member of one message. The turn must not be empty, since its first message
// sets the role for the whole of it. A user or assistant turn becomes a plain string taken from
// that first message alone, so such a turn should hold just one message; the other roles become an
// array of blocks.
void WriteContent(JsonWriter& w, const QList<AssistantMessage>& turn)
{
    const AssistantRole role = turn.first().Role;
    w.Name(QStringLiteral("content"));
    if (role == AssistantRole::User || role == AssistantRole::Assistant) {
        w.String(turn.first().Text);
        return;
    }
    w.StartArray();
    for (const AssistantMessage& message : turn) {
        if (message.Role == AssistantRole::Action) {
            // Text that came with a call goes in a block of its own ahead of the call. Blank text
            // gets no block, because the API refuses empty text blocks.
            if (!message.Text.trimmed().isEmpty()) {
                w.StartObject();
                w.Name(QStringLiteral("type"));
                w.String(QStringLiteral("text"));
                w.Name(QStringLiteral("text"));
                w.String(message.Text);
                w.EndObject();
            }
            w.StartObject();
            w.Name(QStringLiteral("type"));
            w.String(QStringLiteral("tool_use"));
            w.Name(QStringLiteral("id"));
            w.String(message.CallId.value_or(QString()));
            w.Name(QStringLiteral("name"));
            w.String(message.Action.value_or(QString()));
            w.Name(QStringLiteral("input"));
            // The API takes the input as a JSON value, not as a string holding JSON, so the stored
            // arguments go through WriteJson rather than String.
            ProviderHttp::WriteJson(w, message.Arguments);
            w.EndObject();
        } else {
            w.StartObject();
            w.Name(QStringLiteral("type"));
            w.String(QStringLiteral("tool_result"));
            // Repeats the id written with the "tool_use" block; the API pairs a result with its
            // call by this id.
            w.Name(QStringLiteral("tool_use_id"));
            w.String(message.CallId.value_or(QString()));
            w.Name(QStringLiteral("content"));
            w.String(message.Text);
            w.EndObject();
        }
    }
    w.EndArray();
}

// Makes the part that both operations share. The path is joined to the endpoint as it stands, so
// it brings its own leading slash and any query. The method is left alone here: AskAsync sets
// POST, while ListModelsAsync keeps the default.
HttpRequest Request(const AssistantSettings& settings, const char* path, const QString& key)
{
    HttpRequest request;
    request.Url = QUrl(settings.EndpointOrDefault() + QString::fromLatin1(path));
    // The key is checked for characters a header cannot carry before anything is built.
    request.Headers.append(HttpHeader{"x-api-key", key.toUtf8()});
    request.Headers.append(HttpHeader{"anthropic-version", ApiVersion.toByteArray()});
    return request;
}

} // namespace

// Tries each prefix in turn. " Claude-Opus-5-x " is trimmed and matches the first one, while
// "claude-opus-4" matches none and gives false.
bool AnthropicProvider::IsCurrent(const QString& model)
{
    const QString trimmed = model.trimmed();
    for (const char16_t* family : CurrentFamilies)
        if (OrdinalText::StartsWithIgnoreCase(trimmed, QStringView(family)))
            return true;
    return false;
}

// Sends nothing and depends on its arguments alone. The system prompt is a top-level member here,
// not a message as it is for OpenAI.
QByteArray AnthropicProvider::AskBody(const AssistantSettings& settings, const QString& system,
                                      const QList<AssistantMessage>& messages, const QList<AssistantAction>& actions)
{
    const bool current = IsCurrent(settings.Model);
    return ProviderHttp::Json([&](JsonWriter& w) {
        w.StartObject();
        w.Name(QStringLiteral("model"));
        w.String(settings.Model);
        w.Name(QStringLiteral("max_tokens"));
        w.Number(MaxTokens);
        w.Name(QStringLiteral("stream"));
        w.Bool(true);
        w.Name(QStringLiteral("system"));
        w.String(system);
        // AskAsync makes the same IsCurrent test on the same model for the beta header. Change
        // both places together, or the body and the header will disagree.
        if (current) {
            w.Name(QStringLiteral("fallbacks"));
            w.String(QStringLiteral("default"));
            w.Name(QStringLiteral("output_config"));
            w.StartObject();
            w.Name(QStringLiteral("effort"));
            w.String(QStringLiteral("medium"));
            w.EndObject();
        }
        // With no actions the member is left out altogether instead of being sent as an empty
        // array.
        if (!actions.isEmpty()) {
            w.Name(QStringLiteral("tools"));
            w.StartArray();
            for (const AssistantAction& action : actions) {
                w.StartObject();
                w.Name(QStringLiteral("name"));
                w.String(action.Name);
                w.Name(QStringLiteral("description"));
                w.String(action.Description);
                w.Name(QStringLiteral("input_schema"));
                ProviderHttp::WriteJson(w, action.Parameters);
                w.EndObject();
            }
            w.EndArray();
        }
        w.Name(QStringLiteral("messages"));
        w.StartArray();
        // Each turn becomes one message, so the results grouped in a turn go back together in a
        // single message.
        for (const QList<AssistantMessage>& turn : ProviderHttp::Turns(messages)) {
            const AssistantRole role = turn.first().Role;
            w.StartObject();
            w.Name(QStringLiteral("role"));
            // The Messages API takes tool results from the user side, so Result maps to "user"; an
            // Action turn, which holds the model's own calls, maps to "assistant".
            w.String(role == AssistantRole::User || role == AssistantRole::Result ? QStringLiteral("user")
                                                                                  : QStringLiteral("assistant"));
            WriteContent(w, turn);
            w.EndObject();
        }
        w.EndArray();
        w.EndObject();
    });
}

// The parameters are taken by value because the coroutine is suspended while it waits, and
// references to the caller's objects could dangle by then.
QCoro::Task<AssistantReply> AnthropicProvider::AskAsync(AssistantSettings settings, QString key, QString system,
                                                        AssistantMessageList messages, AssistantActionList actions,
                                                        AssistantTextCallback onText, CancellationToken cancellation)
{
    ProviderHttp::CheckKey(ProviderName, key);
    HttpRequest request = Request(settings, "/v1/messages", key);
    request.Method = "POST";
    request.Headers.append(HttpHeader{"accept", "text/event-stream"});
    if (IsCurrent(settings.Model))
        request.Headers.append(HttpHeader{"anthropic-beta", BetaFeature.toByteArray()});
    request.Headers.append(HttpHeader{"Content-Type", ProviderHttp::JsonContentType.toByteArray()});
    // A null list pointer is read as an empty list, so the caller may leave out messages or
    // actions.
    request.Body = AskBody(settings, system, messages ? *messages : QList<AssistantMessage>{},
                           actions ? *actions : QList<AssistantAction>{});

    HttpResponse response = co_await ProviderHttp::SendAsync(std::move(request), ProviderName, key, cancellation);
    SseReader events = ProviderHttp::Events(response, cancellation);
    AnthropicStream stream(settings.Model, key);
    while (std::optional<SseEvent> event = events.Next()) {
        const std::optional<QString> piece = stream.Apply(*event);
        // Many events bring no text, and those do not reach the callback. The test of onText is
        // needed because calling an empty std::function throws.
        if (piece && !piece->isEmpty() && onText)
            co_await onText(*piece);
    }
    co_return stream.Reply();
}

QCoro::Task<QList<AssistantModel>> AnthropicProvider::ListModelsAsync(AssistantSettings settings, QString key,
                                                                      CancellationToken cancellation)
{
    ProviderHttp::CheckKey(ProviderName, key);
    // The API gives this list in pages, so the request asks for up to 1000 models in one.
    HttpRequest request = Request(settings, "/v1/models?limit=1000", key);
    const HttpResponse response = co_await ProviderHttp::SendAsync(std::move(request), ProviderName, key, cancellation);

    QList<AssistantModel> models;
    ProviderHttp::ForEachModel(response.Body, [&models](const JsonValue& item, const QString&, const QString& id) {
        // Neither member is required. Without a string name the id is shown instead, and a date
        // that is missing or does not parse leaves the model undated, which Sort puts last.
        const JsonValue* name = item.Member(QStringLiteral("display_name"));
        const JsonValue* created = item.Member(QStringLiteral("created_at"));
        models.append(AssistantModel{id, name && name->IsString() ? name->AsString() : id,
                                     created && created->IsString() ? AssistantTime::Parse(created->AsString())
                                                                    : std::nullopt});
    });
    ModelOrder::Sort(models);
    co_return models;
}

} // namespace Tessary::Assistant::Providers
