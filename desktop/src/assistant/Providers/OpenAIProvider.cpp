/*
 * Builds the Chat Completions requests and turns the answers into the program's own types. An ask
 * checks the key, sends the JSON body and feeds each event to an OpenAIStream until the end
 * marker, passing text to the callback as it comes. WriteTurn holds the mapping from the program's
 * turns to this API's messages, which may be one or several for a turn. The model list is filtered
 * by IsChatModel, because the service lists models of every kind together, and is then sorted.
 */
#include "assistant/Providers/OpenAIProvider.h"

#include "assistant/Providers/ModelOrder.h"
#include "assistant/Providers/OpenAIStream.h"
#include "assistant/Providers/ProviderHttp.h"
#include "assistant/Providers/SseReader.h"
#include "platform/core/JsonPath.h"
#include "platform/core/JsonRead.h"

namespace Tessary::Assistant::Providers {

using namespace Platform::Core;
using namespace Platform::Http;

namespace {

const QString ProviderName = QStringLiteral("OpenAI");
constexpr int MaxCompletionTokens = 16000;
// IsChatModel looks for these anywhere in an id it has put in lower case, so an entry with a
// capital letter would never match.
constexpr char16_t const* ExcludedWords[] = {u"audio",  u"realtime",  u"transcribe", u"tts",     u"embedding",
                                             u"image",  u"moderation", u"search",    u"instruct", u"whisper",
                                             u"dall-e", u"sora",      u"codex",      u"computer-use"};

// As the path is simply appended to the endpoint, it must start with a slash. The method is not
// set here; AskAsync sets POST afterwards.
HttpRequest Request(const AssistantSettings& settings, const char* path, const QString& key)
{
    HttpRequest request;
    request.Url = QUrl(settings.EndpointOrDefault() + QString::fromLatin1(path));
    request.Headers.append(HttpHeader{"Authorization", "Bearer " + key.toUtf8()});
    return request;
}

// Writes one turn, which must not be empty, as one or more elements of the open "messages" array.
// A user or assistant turn gives one message from its first entry, a Result turn gives one message
// for each result, and a turn of calls gives a single assistant message holding them all.
void WriteTurn(JsonWriter& w, const QList<AssistantMessage>& turn)
{
    const AssistantRole role = turn.first().Role;
    if (role == AssistantRole::User || role == AssistantRole::Assistant) {
        w.StartObject();
        w.Name(QStringLiteral("role"));
        w.String(role == AssistantRole::User ? QStringLiteral("user") : QStringLiteral("assistant"));
        w.Name(QStringLiteral("content"));
        w.String(turn.first().Text);
        w.EndObject();
        return;
    }
    if (role == AssistantRole::Result) {
        // The API wants a separate "tool" message for each call id, so results are not gathered
        // into one message as they are for Anthropic.
        for (const AssistantMessage& result : turn) {
            w.StartObject();
            w.Name(QStringLiteral("role"));
            w.String(QStringLiteral("tool"));
            w.Name(QStringLiteral("tool_call_id"));
            w.String(result.CallId.value_or(QString()));
            w.Name(QStringLiteral("content"));
            w.String(result.Text);
            w.EndObject();
        }
        return;
    }
    // The calls share one message with one "content", so their texts are collected first. Texts
    // "Looking", " " and "Done" give "Looking" and "Done" on two lines, as the blank one is
    // skipped.
    QList<QString> texts;
    for (const AssistantMessage& call : turn)
        if (!call.Text.trimmed().isEmpty())
            texts.append(call.Text);
    w.StartObject();
    w.Name(QStringLiteral("role"));
    w.String(QStringLiteral("assistant"));
    w.Name(QStringLiteral("content"));
    // The API accepts null content in an assistant message that carries tool calls.
    if (texts.isEmpty())
        w.Null();
    else
        w.String(texts.join(u'\n'));
    w.Name(QStringLiteral("tool_calls"));
    w.StartArray();
    for (const AssistantMessage& call : turn) {
        w.StartObject();
        w.Name(QStringLiteral("id"));
        w.String(call.CallId.value_or(QString()));
        w.Name(QStringLiteral("type"));
        w.String(QStringLiteral("function"));
        w.Name(QStringLiteral("function"));
        w.StartObject();
        w.Name(QStringLiteral("name"));
        w.String(call.Action.value_or(QString()));
        w.Name(QStringLiteral("arguments"));
        const QString arguments = call.Arguments.value_or(QString());
        // Here the arguments are a string that holds JSON. Blank arguments are sent as "{}" so
        // that the string still parses as an object; others go out exactly as stored.
        w.String(arguments.trimmed().isEmpty() ? QStringLiteral("{}") : arguments);
        w.EndObject();
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
}

} // namespace

// "o3-mini" passes, as a digit follows the "o". "omni-moderation" already fails the family test
// because of its "m", and "gpt-4o-audio-preview" passes that test but is turned down for "audio".
// The size is tested first so that lower[1] is not read from a shorter id.
bool OpenAIProvider::IsChatModel(const QString& id)
{
    const QString lower = id.toLower();
    const bool family = lower.startsWith(QStringLiteral("gpt-")) ||
                        (lower.size() >= 2 && lower[0] == u'o' && lower[1] >= u'0' && lower[1] <= u'9');
    if (!family)
        return false;
    for (const char16_t* word : ExcludedWords)
        if (lower.contains(QStringView(word)))
            return false;
    return true;
}

// Works from its arguments alone and sends nothing. The system prompt goes in as the first
// message, ahead of the conversation.
QByteArray OpenAIProvider::AskBody(const AssistantSettings& settings, const QString& system,
                                   const QList<AssistantMessage>& messages, const QList<AssistantAction>& actions)
{
    return ProviderHttp::Json([&](JsonWriter& w) {
        w.StartObject();
        w.Name(QStringLiteral("model"));
        w.String(settings.Model);
        w.Name(QStringLiteral("stream"));
        w.Bool(true);
        // A streamed answer carries token counts only when they are asked for. Without this option
        // the counts in the reply would stay at 0.
        w.Name(QStringLiteral("stream_options"));
        w.StartObject();
        w.Name(QStringLiteral("include_usage"));
        w.Bool(true);
        w.EndObject();
        w.Name(QStringLiteral("max_completion_tokens"));
        w.Number(MaxCompletionTokens);
        w.Name(QStringLiteral("messages"));
        w.StartArray();
        w.StartObject();
        w.Name(QStringLiteral("role"));
        w.String(QStringLiteral("system"));
        w.Name(QStringLiteral("content"));
        w.String(system);
        w.EndObject();
        for (const QList<AssistantMessage>& turn : ProviderHttp::Turns(messages))
            WriteTurn(w, turn);
        w.EndArray();
        // With no actions the "tools" member is omitted rather than sent empty.
        if (!actions.isEmpty()) {
            w.Name(QStringLiteral("tools"));
            w.StartArray();
            for (const AssistantAction& action : actions) {
                w.StartObject();
                w.Name(QStringLiteral("type"));
                w.String(QStringLiteral("function"));
                w.Name(QStringLiteral("function"));
                w.StartObject();
                w.Name(QStringLiteral("name"));
                w.String(action.Name);
                w.Name(QStringLiteral("description"));
                w.String(action.Description);
                w.Name(QStringLiteral("parameters"));
                ProviderHttp::WriteJson(w, action.Parameters);
                w.EndObject();
                w.EndObject();
            }
            w.EndArray();
        }
        w.EndObject();
    });
}

// Takes its parameters by value so that they live in the coroutine while it is suspended; the
// caller's own objects may be gone before it resumes.
QCoro::Task<AssistantReply> OpenAIProvider::AskAsync(AssistantSettings settings, QString key, QString system,
                                                     AssistantMessageList messages, AssistantActionList actions,
                                                     AssistantTextCallback onText, CancellationToken cancellation)
{
    ProviderHttp::CheckKey(ProviderName, key);
    HttpRequest request = Request(settings, "/v1/chat/completions", key);
    request.Method = "POST";
    request.Headers.append(HttpHeader{"accept", "text/event-stream"});
    request.Headers.append(HttpHeader{"Content-Type", ProviderHttp::JsonContentType.toByteArray()});
    request.Body = AskBody(settings, system, messages ? *messages : QList<AssistantMessage>{},
                           actions ? *actions : QList<AssistantAction>{});

    HttpResponse response = co_await ProviderHttp::SendAsync(std::move(request), ProviderName, key, cancellation);
    SseReader events = ProviderHttp::Events(response, cancellation);
    OpenAIStream stream(settings.Model, key);
    while (std::optional<SseEvent> event = events.Next()) {
        // The stream closes with a marker that is not JSON. It has to be caught before Apply,
        // which would fail to parse it.
        if (OpenAIStream::IsDone(*event))
            break;
        const std::optional<QString> piece = stream.Apply(*event);
        // Chunks with only a role, usage or call fragments bring no text, so the callback is
        // skipped for them. Awaiting it keeps the pieces in order.
        if (piece && !piece->isEmpty() && onText)
            co_await onText(*piece);
    }
    co_return stream.Reply();
}

QCoro::Task<QList<AssistantModel>> OpenAIProvider::ListModelsAsync(AssistantSettings settings, QString key,
                                                                   CancellationToken cancellation)
{
    ProviderHttp::CheckKey(ProviderName, key);
    HttpRequest request = Request(settings, "/v1/models", key);
    const HttpResponse response = co_await ProviderHttp::SendAsync(std::move(request), ProviderName, key, cancellation);

    QList<AssistantModel> models;
    ProviderHttp::ForEachModel(response.Body, [&models](const JsonValue& item, const QString& path, const QString& id) {
        if (!IsChatModel(id))
            return;
        std::optional<AssistantTime> released;
        const JsonValue* created = item.Member(QStringLiteral("created"));
        // The date arrives as Unix seconds, so 86400 would be 1970-01-02 00:00 UTC. A value that
        // is not a number, or one beyond the supported years, leaves the model undated.
        if (created && created->IsNumber())
            released = AssistantTime::FromUnixSeconds(
                JsonRead::Int64(*created, JsonPath::Member(path, QStringLiteral("created"))));
        // The id doubles as the name, since no separate display name is read from this list.
        models.append(AssistantModel{id, id, released});
    });
    ModelOrder::Sort(models);
    co_return models;
}

} // namespace Tessary::Assistant::Providers
