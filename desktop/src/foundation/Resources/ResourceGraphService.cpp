#include "foundation/Resources/ResourceGraphService.h"

#include "foundation/Resources/DiagnosticHttp.h"
#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/identity/AzureCloud.h"

namespace Tessary::Core::Resources {

using namespace Platform::Core;
using namespace Platform::Http;
using namespace Platform::Identity;

ResourceGraphEndpoint ResourceGraphEndpoint::Default()
{
    static const std::shared_ptr<HttpClient> shared =
        std::make_shared<HttpClient>(HttpClientOptions{.Timeout = std::chrono::seconds(100), .Version = HttpVersion::Http11});
    return {QUrl(AzureCloud::ManagementEndpoint() +
                 QStringLiteral("/providers/Microsoft.ResourceGraph/resources?api-version=2022-10-01")),
            shared};
}

ResourceGraphService::ResourceGraphService(std::shared_ptr<TokenCredential> credential, ResourceGraphEndpoint endpoint)
    : m_credential(std::move(credential)), m_endpoint(std::move(endpoint))
{
    if (!m_credential)
        throw ArgumentException(QStringLiteral("Resource Graph needs a credential."), QStringLiteral("credential"));
    if (!m_endpoint.Client)
        m_endpoint.Client = ResourceGraphEndpoint::Default().Client;
}

QList<JsonValue> ResourceGraphService::QueryAsync(const QString& query, const std::optional<QString>& tenantId,
                                                  CancellationToken cancellation)
{
    const AccessToken token = m_credential->GetTokenAsync(
        {{AzureCloud::ManagementEndpoint() + QStringLiteral("/.default")}, tenantId}, cancellation);
    ResourceGraphRequest body{query, {}};
    QList<JsonValue> rows;
    for (;;) {
        ResourceGraphResponse page = GetPageAsync(body, token.Token, cancellation);
        rows.append(page.Data);
        body.Options.SkipToken = page.SkipToken;
        if (!page.SkipToken || page.SkipToken->isEmpty())
            return rows;
    }
}

ResourceGraphResponse ResourceGraphService::GetPageAsync(const ResourceGraphRequest& body, const QString& token,
                                                         CancellationToken cancellation)
{
    HttpRequest request = HttpRequest::Post(m_endpoint.Address, ResourceGraphJsonContext::Serialize(body),
                                            "application/json; charset=utf-8");
    request.Headers.append(HttpHeader{"Authorization", "Bearer " + token.toUtf8()});
    const HttpResponse response = DiagnosticHttp::SendAsync(*m_endpoint.Client, request, cancellation);
    if (!response.IsSuccessStatusCode())
        throw HttpRequestException(ReadError(response), response.StatusCode);
    std::optional<ResourceGraphResponse> reply = ResourceGraphJsonContext::DeserializeResponse(response.Body);
    if (!reply)
        throw InvalidOperationException(QStringLiteral("Resource Graph returned an empty response."));
    return std::move(*reply);
}

QString ResourceGraphService::ReadError(const HttpResponse& response)
{
    std::optional<QString> detail;
    try {
        const JsonValue document = JsonReader::Parse(response.Body);
        const JsonValue* error = document.Member(QStringLiteral("error"));
        if (error && error->IsObject()) {
            const JsonValue* code = error->Member(QStringLiteral("code"));
            const JsonValue* message = error->Member(QStringLiteral("message"));
            // A code or message of another kind reads like a body that is not JSON.
            if ((!code || code->IsString()) && (!message || message->IsString()))
                detail = (code ? code->AsString() : QString()) + QStringLiteral(": ") +
                         (message ? message->AsString() : QString());
        }
    } catch (const JsonException&) {
    }
    if (!detail)
        detail = response.ReasonPhrase.isEmpty() ? QStringLiteral("Unknown error") : response.ReasonPhrase;
    return QStringLiteral("Resource Graph query failed (") + QString::number(response.StatusCode) +
           QStringLiteral("): ") + *detail;
}

} // namespace Tessary::Core::Resources
