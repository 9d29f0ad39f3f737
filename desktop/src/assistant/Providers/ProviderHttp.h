#pragma once

#include "assistant/AssistantMessage.h"
#include "assistant/Providers/SseReader.h"
#include "platform/core/Cancellation.h"
#include "platform/core/JsonValue.h"
#include "platform/core/JsonWriter.h"
#include "platform/http/HttpClient.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace Tessary::Assistant::Providers {

// What both provider clients stand on: one shared HTTP client, sending with refusals turned into
// sentences, JSON request bodies, and the grouping of messages into turns.
class ProviderHttp {
public:
    // The media type of every request body.
    static constexpr QByteArrayView JsonContentType = "application/json; charset=utf-8";

    // The client of every provider request: made on first use with a 600-second time-out for a
    // whole exchange, never disposed.
    static std::shared_ptr<Platform::Http::HttpClient> Client();

    // Test seam: the next requests use a client with these options (a test CA file, a shorter
    // time-out). Requests already under way keep theirs.
    static void UseClientOptions(Platform::Http::HttpClientOptions options);

    // Sends on a background thread through the diagnostics log, which the caller's cancellation
    // wakes at once, and resumes on the caller's thread with a success response. Any other status
    // throws AssistantException with the sentence for it; provider is the display name, key is only
    // masked out of the error text.
    static QCoro::Task<Platform::Http::HttpResponse> SendAsync(Platform::Http::HttpRequest request, QString provider,
                                                               QString key,
                                                               Platform::Core::CancellationToken cancellation);

    // The server-sent events of a response's buffered body; the response gives its body up to them.
    static SseReader Events(Platform::Http::HttpResponse& response, Platform::Core::CancellationToken cancellation);

    // Each object of a model listing's "data" array that has a non-empty "id", in order, with its
    // JSON path; a body that is not such an object throws the JSON reader's error.
    static void ForEachModel(
        const QByteArray& body,
        const std::function<void(const Platform::Core::JsonValue& item, const QString& path, const QString& id)>& take);

    // Refuses, before anything is sent, a key that a request header cannot carry.
    static void CheckKey(const QString& provider, const QString& key);

    // The short, safe text of an error body: its error.message when it has one, key masked,
    // scrubbed, trimmed, and cut to 400 characters. Only the body's first 8 KB are read.
    static QString ErrorMessage(const QByteArray& body, const QString& key);

    // Writes a JSON value held as text at the writer's place; blank or broken text writes {}.
    static void WriteJson(Platform::Core::JsonWriter& writer, const std::optional<QString>& text);

    // Each user or assistant text a turn of its own; consecutive calls one turn, consecutive
    // results one turn.
    static QList<QList<AssistantMessage>> Turns(const QList<AssistantMessage>& messages);

    // One compact JSON value as a request body (UTF-8).
    static QByteArray Json(const std::function<void(Platform::Core::JsonWriter&)>& write);
};

} // namespace Tessary::Assistant::Providers
