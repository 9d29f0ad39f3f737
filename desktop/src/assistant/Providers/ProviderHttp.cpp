#include "assistant/Providers/ProviderHttp.h"

#include "assistant/AssistantException.h"
#include "foundation/Diagnostics/SecretScrubber.h"
#include "foundation/Resources/DiagnosticHttp.h"
#include "platform/core/JsonPath.h"
#include "platform/core/JsonRead.h"
#include "platform/core/JsonReader.h"
#include "platform/mvvm/Background.h"

#include <QBuffer>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace Tessary::Assistant::Providers {

using namespace Platform::Core;
using namespace Platform::Http;

namespace {

constexpr qsizetype ErrorTextLimit = 400;
constexpr qsizetype ErrorBodyLimit = 8 * 1024;

struct SharedClient {
    std::mutex lock;
    HttpClientOptions options{.Timeout = std::chrono::seconds(600)};
    std::shared_ptr<HttpClient> client;
};

SharedClient& Shared()
{
    static SharedClient shared;
    return shared;
}

bool IsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

} // namespace

std::shared_ptr<HttpClient> ProviderHttp::Client()
{
    SharedClient& shared = Shared();
    std::lock_guard guard(shared.lock);
    if (!shared.client)
        shared.client = std::make_shared<HttpClient>(shared.options);
    return shared.client;
}

void ProviderHttp::UseClientOptions(HttpClientOptions options)
{
    SharedClient& shared = Shared();
    std::lock_guard guard(shared.lock);
    shared.options = std::move(options);
    shared.client.reset();
}

SseReader ProviderHttp::Events(HttpResponse& response, CancellationToken cancellation)
{
    auto body = std::make_unique<QBuffer>();
    body->setData(response.Body);
    response.Body.clear();
    return SseReader::ReadAsync(std::move(body), std::move(cancellation));
}

void ProviderHttp::ForEachModel(const QByteArray& body,
                                const std::function<void(const JsonValue& item, const QString& path, const QString& id)>& take)
{
    const JsonValue root = JsonReader::Parse(body);
    const QString rootPath = QString::fromUtf16(JsonPath::Root);
    JsonRead::Object(root, rootPath);
    const JsonValue* data = root.Member(QStringLiteral("data"));
    if (!data || !data->IsArray())
        return;
    const QString dataPath = JsonPath::Member(rootPath, QStringLiteral("data"));
    for (qsizetype i = 0; i < data->Items().size(); ++i) {
        const QString path = JsonPath::Index(dataPath, i);
        const JsonValue& item = JsonRead::Object(data->Items()[i], path);
        const std::optional<QString> id = JsonRead::OptionalString(item, QStringLiteral("id"), path);
        if (id && !id->isEmpty())
            take(item, path, *id);
    }
}

void ProviderHttp::CheckKey(const QString& provider, const QString& key)
{
    if (std::any_of(key.cbegin(), key.cend(), [](QChar c) { return c.category() == QChar::Other_Control; }))
        throw AssistantException(QStringLiteral("The ") + provider +
                                 QStringLiteral(" key holds a character that cannot be sent. Save it again."));
}

QCoro::Task<HttpResponse> ProviderHttp::SendAsync(HttpRequest request, QString provider, QString key,
                                                  CancellationToken cancellation)
{
    const std::shared_ptr<HttpClient> client = Client();
    // The work holds references only: the frame waits for it, and the pool may destroy the work
    // after the frame has resumed and gone.
    auto send = [&client, &request](CancellationToken token) {
        return Core::Resources::DiagnosticHttp::SendAsync(*client, request, token);
    };
    auto sending = Platform::Mvvm::Background::Run(send, cancellation);
    HttpResponse response = co_await sending;
    if (response.IsSuccessStatusCode())
        co_return response;
    const QString status = QString::number(response.StatusCode);
    if (response.StatusCode == 429)
        throw AssistantException(provider + QStringLiteral(" is rate limiting this key. Wait a moment and ask again."));
    const QString error = ErrorMessage(response.Body, key);
    if (response.StatusCode == 401)
        throw AssistantException(provider + QStringLiteral(" refused the key: ") + error +
                                 QStringLiteral(" Check it, and save it again."));
    if (response.StatusCode == 403)
        throw AssistantException(provider + QStringLiteral(" would not allow this with the key: ") + error +
                                 QStringLiteral(" Check the key's permissions, and save it again if you change them."));
    throw AssistantException(provider + QStringLiteral(" said ") + status + QStringLiteral(": ") + error);
}

QString ProviderHttp::ErrorMessage(const QByteArray& whole, const QString& key)
{
    // Only the start is ever read: the client keeps no more of an error body, and a caller's
    // longer one must not cost seconds of scrubbing for a 400-character sentence.
    const QByteArray body = whole.left(ErrorBodyLimit);
    QString message = QString::fromUtf8(body);
    try {
        const JsonValue root = JsonReader::Parse(body);
        const JsonValue* error = root.Member(QStringLiteral("error"));
        const JsonValue* text = error && error->IsObject() ? error->Member(QStringLiteral("message")) : nullptr;
        if (text && text->IsString())
            message = text->AsString();
    } catch (const JsonException&) {
        // Not JSON: the body itself is the message.
    }
    if (!key.isEmpty())
        message.replace(key, QStringLiteral("***"), Qt::CaseSensitive);
    message = Core::Diagnostics::SecretScrubber::Scrub(message).trimmed();
    if (message.size() > ErrorTextLimit)
        message = message.left(ErrorTextLimit) + QStringLiteral("...");
    return message;
}

void ProviderHttp::WriteJson(JsonWriter& writer, const std::optional<QString>& text)
{
    JsonValue value = JsonValue::Object();
    try {
        value = JsonReader::Parse(IsBlank(text) ? QByteArray("{}") : text->toUtf8());
    } catch (const JsonException&) {
        // A damaged argument text must never break the request.
    }
    writer.Value(value);
}

QList<QList<AssistantMessage>> ProviderHttp::Turns(const QList<AssistantMessage>& messages)
{
    QList<QList<AssistantMessage>> turns;
    for (const AssistantMessage& message : messages) {
        const bool ownTurn = message.Role == AssistantRole::User || message.Role == AssistantRole::Assistant;
        if (turns.isEmpty() || ownTurn || turns.last().first().Role != message.Role)
            turns.append(QList<AssistantMessage>{message});
        else
            turns.last().append(message);
    }
    return turns;
}

QByteArray ProviderHttp::Json(const std::function<void(JsonWriter&)>& write)
{
    JsonWriter writer;
    write(writer);
    return writer.Bytes();
}

} // namespace Tessary::Assistant::Providers
