/*
 * Turns the events of one streamed answer into pieces of text and a finished reply. Apply parses
 * an event and lets its type decide what changes: the opening event sets the model and input
 * tokens, text deltas lengthen the text, tool events fill m_calls, and the closing delta brings
 * the stop reason and output tokens. Text is both kept and returned, so the caller can show it at
 * once. Events must be applied in the order they arrive, and Reply is complete only after the last
 * one.
 */
#include "assistant/Providers/AnthropicStream.h"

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

const JsonValue* MemberOf(const JsonValue& object, const char16_t* name) { return object.Member(QString::fromUtf16(name)); }

// The member's text when it is a string, none otherwise (missing, null or another kind).
std::optional<QString> TextIfString(const JsonValue* value)
{
    return value && value->IsString() ? std::optional<QString>(value->AsString()) : std::nullopt;
}

// A member that must be there: a string, or JSON null read as the empty text.
QString RequiredText(const JsonValue& object, const char16_t* name, const QString& objectPath)
{
    const QString member = QString::fromUtf16(name);
    const JsonValue& value = JsonRead::Required(object, member, objectPath);
    return value.IsNull() ? QString() : JsonRead::String(value, JsonPath::Member(objectPath, member));
}

} // namespace

std::optional<QString> AnthropicStream::Apply(const SseEvent& event)
{
    const JsonValue root = JsonReader::Parse(event.Data.toUtf8());
    JsonRead::Object(root, Root);
    // The type inside the data wins, and the event's own name is used when the data has none. With
    // neither, the type is empty, no branch matches and the event changes nothing.
    const QString type = JsonRead::OptionalString(root, QStringLiteral("type"), Root).value_or(event.Name.value_or(QString()));
    const JsonValue& block = root.MemberOr(QStringLiteral("content_block"));
    const JsonValue& delta = root.MemberOr(QStringLiteral("delta"));
    // Both stay empty for events without these members. An empty optional never equals a string,
    // so the tests below fail without a separate check.
    const std::optional<QString> blockType = TextIfString(MemberOf(block, u"type"));
    const std::optional<QString> deltaType = TextIfString(MemberOf(delta, u"type"));

    if (type == u"content_block_start" && blockType == u"tool_use") {
        const qint32 index = JsonRead::Int32(JsonRead::Required(root, QStringLiteral("index"), Root), PathOf(Root, u"index"));
        const QString blockPath = PathOf(Root, u"content_block");
        // The index counts content blocks of every kind, so with text in block 0 the first call
        // may have index 1. The arguments start empty because they follow in "input_json_delta"
        // events.
        m_calls.Set(index, {RequiredText(block, u"id", blockPath), RequiredText(block, u"name", blockPath), QString()});
        return std::nullopt;
    }
    if (type == u"content_block_delta" && deltaType == u"input_json_delta") {
        const qint32 index = JsonRead::Int32(JsonRead::Required(root, QStringLiteral("index"), Root), PathOf(Root, u"index"));
        // A fragment for a block that was not opened as a tool call matches no later branch
        // either, and is dropped.
        if (m_calls.Has(index)) {
            const std::optional<QString> part =
                JsonRead::OptionalString(delta, QStringLiteral("partial_json"), PathOf(Root, u"delta"));
            // A fragment need not be valid JSON by itself: {"a" followed by :1} becomes {"a":1}
            // only once joined.
            m_calls.At(index).Arguments += part.value_or(QString());
            return std::nullopt;
        }
    }
    if (type == u"message_start") {
        const QString messagePath = PathOf(Root, u"message");
        const JsonValue& message = JsonRead::Object(JsonRead::Required(root, QStringLiteral("message"), Root), messagePath);
        // The model named by the service replaces the one given to the constructor, which stays if
        // none is named.
        if (const std::optional<QString> model = JsonRead::OptionalString(message, QStringLiteral("model"), messagePath))
            m_model = *model;
        const JsonValue* usage = MemberOf(message, u"usage");
        if (usage && usage->IsObject())
            if (const auto tokens = JsonRead::OptionalInt32(*usage, QStringLiteral("input_tokens"), PathOf(messagePath, u"usage")))
                m_inputTokens = *tokens;
        return std::nullopt;
    }
    if (type == u"content_block_delta" && deltaType == u"text_delta") {
        const QString piece = RequiredText(delta, u"text", PathOf(Root, u"delta"));
        m_text += piece;
        return piece;
    }
    if (type == u"message_delta") {
        if (const std::optional<QString> stop = TextIfString(MemberOf(delta, u"stop_reason")))
            m_stopReason = stop;
        const JsonValue* usage = MemberOf(root, u"usage");
        // The count is a running total, so it is assigned and not added: 12 followed by 40 leaves
        // 40.
        if (usage && usage->IsObject())
            if (const auto tokens = JsonRead::OptionalInt32(*usage, QStringLiteral("output_tokens"), PathOf(Root, u"usage")))
                m_outputTokens = *tokens;
        return std::nullopt;
    }
    // Throwing ends the ask, so text gathered before the error is not returned as a reply.
    if (type == u"error")
        throw AssistantException(QStringLiteral("Anthropic stopped the answer: ") +
                                 ProviderHttp::ErrorMessage(event.Data.toUtf8(), m_key));
    return std::nullopt;
}

// The refusal flag comes from the stop reason alone. If no stop reason arrived, the comparison is
// false and the answer does not count as refused.
AssistantReply AnthropicStream::Reply() const
{
    return AssistantReply{m_text,       m_model, m_inputTokens, m_outputTokens, m_stopReason,
                          m_stopReason == u"refusal", m_calls.Calls()};
}

} // namespace Tessary::Assistant::Providers
