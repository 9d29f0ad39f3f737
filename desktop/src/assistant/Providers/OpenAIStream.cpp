/*
 * Gathers the chunks of one streamed chat completion into a reply. Unlike the Anthropic events,
 * chunks have no type, so Apply looks in each one for every part it may carry: an error, the
 * model, usage, text, call fragments and the finish reason. One chunk may bring several of these,
 * and text is returned as well as stored. The end marker must be kept away from Apply, because it
 * parses whatever it is given as JSON.
 */
#include "assistant/Providers/OpenAIStream.h"

#include "assistant/AssistantException.h"
#include "assistant/Providers/ProviderHttp.h"
#include "platform/core/JsonPath.h"
#include "platform/core/JsonRead.h"
#include "platform/core/JsonReader.h"

namespace Tessary::Assistant::Providers {

using namespace Platform::Core;

namespace {

const QString Root = QString::fromUtf16(JsonPath::Root);

QString PathOf(const QString& parent, const char16_t* name) { return JsonPath::Member(parent, QString::fromUtf16(name)); }

// Treats a missing member, JSON null and any other kind alike as absent, so such a member does not
// overwrite a value from an earlier chunk.
std::optional<QString> TextIfString(const JsonValue* value)
{
    return value && value->IsString() ? std::optional<QString>(value->AsString()) : std::nullopt;
}

} // namespace

std::optional<QString> OpenAIStream::Apply(const SseEvent& event)
{
    const QByteArray data = event.Data.toUtf8();
    const JsonValue chunk = JsonReader::Parse(data);
    JsonRead::Object(chunk, Root);
    const JsonValue* error = chunk.Member(QStringLiteral("error"));
    // Checked before anything else, so a failed chunk changes no state. An "error" that is null
    // does not count.
    if (error && error->IsObject())
        throw AssistantException(QStringLiteral("OpenAI stopped the answer: ") + ProviderHttp::ErrorMessage(data, m_key));
    if (const std::optional<QString> model = TextIfString(chunk.Member(QStringLiteral("model"))))
        m_model = *model;
    const JsonValue* usage = chunk.Member(QStringLiteral("usage"));
    // Usage is read before the choices because the chunk with the totals has an empty "choices"
    // array and returns just below. Chunks where usage is null are passed over.
    if (usage && usage->IsObject()) {
        const QString usagePath = PathOf(Root, u"usage");
        if (const auto tokens = JsonRead::OptionalInt32(*usage, QStringLiteral("prompt_tokens"), usagePath))
            m_inputTokens = *tokens;
        if (const auto tokens = JsonRead::OptionalInt32(*usage, QStringLiteral("completion_tokens"), usagePath))
            m_outputTokens = *tokens;
    }
    const JsonValue* choices = chunk.Member(QStringLiteral("choices"));
    if (!choices || !choices->IsArray() || choices->Items().isEmpty())
        return std::nullopt;
    // Only the first choice is read; AskBody does not ask for more than one.
    const JsonValue& choice = choices->Items().first();
    const QString choicePath = JsonPath::Index(PathOf(Root, u"choices"), 0);
    std::optional<QString> piece;
    if (const JsonValue* delta = choice.Member(QStringLiteral("delta"))) {
        const QString deltaPath = PathOf(choicePath, u"delta");
        JsonRead::Object(*delta, deltaPath);
        piece = TextIfString(delta->Member(QStringLiteral("content")));
        if (piece)
            m_text += *piece;
        const JsonValue* toolCalls = delta->Member(QStringLiteral("tool_calls"));
        if (toolCalls && toolCalls->IsArray()) {
            const QString callsPath = PathOf(deltaPath, u"tool_calls");
            for (qsizetype i = 0; i < toolCalls->Items().size(); ++i) {
                const QString path = JsonPath::Index(callsPath, i);
                const JsonValue& element = JsonRead::Object(toolCalls->Items()[i], path);
                // The index ties a fragment to its call, as fragments of several calls may be
                // mixed. Without an index, the current count is used in its place.
                const qint32 index =
                    JsonRead::OptionalInt32(element, QStringLiteral("index"), path).value_or(m_calls.Count());
                StreamedCalls::Call& call = m_calls.At(index);
                // Id and name are replaced when present, while arguments are appended. A first
                // fragment may bring id, name and {"a" and a second only :1}, which leaves the id
                // and name as they were and the arguments as {"a":1}.
                if (const std::optional<QString> id = TextIfString(element.Member(QStringLiteral("id"))))
                    call.Id = *id;
                const JsonValue& function = element.MemberOr(QStringLiteral("function"));
                if (const std::optional<QString> name = TextIfString(function.Member(QStringLiteral("name"))))
                    call.Name = *name;
                if (const std::optional<QString> part = TextIfString(function.Member(QStringLiteral("arguments"))))
                    call.Arguments += *part;
            }
        }
    }
    // Most chunks have null here, which leaves the stored reason alone.
    if (const std::optional<QString> finish = TextIfString(choice.Member(QStringLiteral("finish_reason"))))
        m_finishReason = finish;
    return piece;
}

// The last flag before the calls is true only if the finish reason is "content_filter"; with no
// finish reason it is false.
AssistantReply OpenAIStream::Reply() const
{
    return AssistantReply{m_text,         m_model, m_inputTokens, m_outputTokens, m_finishReason,
                          m_finishReason == u"content_filter", m_calls.Calls()};
}

} // namespace Tessary::Assistant::Providers
