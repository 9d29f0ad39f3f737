#pragma once

#include "platform/sqlclient/SqlConnection.h"
#include "platform/sqlclient/SqlConnectionString.h"
#include "platform/sqlclient/client/Session.h"

#include <memory>

namespace Tessary::Platform::SqlClient::Detail {

struct ConnectRequest {
    SqlConnectionString Options;
    const SqlCredential* Credential = nullptr;
    SqlAccessTokenCallback TokenCallback;
    QString CaFile;
    ITransportFactory* Transports = nullptr;
};

// TCP (through the SQL Browser for a named instance without port), PRELOGIN, TLS, LOGIN7 with
// the chosen sign-in, routing, then the session options: all inside Connect Timeout.
std::unique_ptr<Session> Connect(const ConnectRequest& request, const Core::CancellationToken& token);

// The text of the session options sent after login.
extern const char16_t* const SessionOptionsBatch;

} // namespace Tessary::Platform::SqlClient::Detail
