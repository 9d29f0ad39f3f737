#pragma once

#include "foundation/Resources/IResourceGraphService.h"
#include "foundation/Resources/ResourceGraphJsonContext.h"
#include "platform/http/HttpClient.h"
#include "platform/identity/TokenCredential.h"

#include <memory>

namespace Tessary::Core::Resources {

// Where the queries go; tests point it at a loopback server.
struct ResourceGraphEndpoint {
    QUrl Address;
    std::shared_ptr<Platform::Http::HttpClient> Client;

    // The public cloud's Resource Graph address and the process-wide client (HTTP/1.1, so that a
    // failure's reason phrase can be read; 100-second time-out).
    static ResourceGraphEndpoint Default();
};

// Azure Resource Graph over HTTPS with a bearer token for the management scope, following the skip
// tokens to the last page.
class ResourceGraphService : public IResourceGraphService {
public:
    explicit ResourceGraphService(std::shared_ptr<Platform::Identity::TokenCredential> credential,
                                  ResourceGraphEndpoint endpoint = ResourceGraphEndpoint::Default());

    QList<Platform::Core::JsonValue> QueryAsync(const QString& query, const std::optional<QString>& tenantId,
                                                Platform::Core::CancellationToken cancellation) override;

    // "Resource Graph query failed (<status>): " + the detail from the error object, else the
    // reason phrase, else "Unknown error".
    static QString ReadError(const Platform::Http::HttpResponse& response);

private:
    ResourceGraphResponse GetPageAsync(const ResourceGraphRequest& body, const QString& token,
                                       Platform::Core::CancellationToken cancellation);

    std::shared_ptr<Platform::Identity::TokenCredential> m_credential;
    ResourceGraphEndpoint m_endpoint;
};

} // namespace Tessary::Core::Resources
