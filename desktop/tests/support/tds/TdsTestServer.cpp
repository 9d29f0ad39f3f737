#include "support/tds/TdsTestServer.h"

#include "support/tds/ServerState.h"

namespace Tessary::Tests::Tds {

TdsTestServer::TdsTestServer(ServerOptions options) : m_state(std::make_unique<ServerState>(std::move(options))) {}

TdsTestServer::~TdsTestServer() = default;

std::uint16_t TdsTestServer::Port() const { return m_state->port; }

const ServerOptions& TdsTestServer::Options() const { return m_state->options; }

QString TdsTestServer::CaFile() const { return m_state->tls ? m_state->tls->CaFile() : QString(); }

void TdsTestServer::On(const QString& text, Response response)
{
    On([text = text.trimmed()](const Request& r) {
        return r.kind != Request::Kind::Attention && r.text.trimmed() == text;
    }, std::move(response));
}

void TdsTestServer::On(std::function<bool(const Request&)> matches, Response response)
{
    m_state->AddHandler([matches = std::move(matches), response = std::move(response)](const Request& r)
                            -> std::optional<Response> {
        if (matches(r))
            return response;
        return std::nullopt;
    });
}

void TdsTestServer::On(Handler handler) { m_state->AddHandler(std::move(handler)); }

void TdsTestServer::AddLogin(const QString& userName, const QString& password) { m_state->AddLogin(userName, password); }

std::vector<Request> TdsTestServer::Requests() const { return m_state->Requests(); }

std::vector<LoginRecord> TdsTestServer::Logins() const { return m_state->Logins(); }

int TdsTestServer::Connections() const { return m_state->Connections(); }

bool TdsTestServer::WaitForClosedConnections(int count, int timeoutMs) const
{
    return m_state->WaitForClosed(count, timeoutMs);
}

bool TdsTestServer::WaitForRequests(std::size_t count, int timeoutMs) const
{
    return m_state->WaitForRequests(count, timeoutMs);
}

} // namespace Tessary::Tests::Tds
