#pragma once

#include "platform/sqlclient/codec/ByteWriter.h"

#include <QString>

#include <memory>
#include <span>

namespace Tessary::Platform::SqlClient::Detail {

// Integrated security through GSSAPI with SPNEGO (what Windows SSPI "Negotiate" answers) for the
// service principal MSSQLSvc/<fqdn>:<port>, using the current user's Kerberos credentials.
class GssContext {
public:
    explicit GssContext(const QString& servicePrincipal);
    ~GssContext();
    GssContext(const GssContext&) = delete;
    GssContext& operator=(const GssContext&) = delete;

    // The next token to send, given the server's last one (empty at the start).
    Codec::Bytes Step(std::span<const std::uint8_t> serverToken);
    bool Complete() const { return m_complete; }

    // "MSSQLSvc/<fully qualified host>:<port>".
    static QString ServicePrincipalFor(const QString& host, std::uint16_t port);

private:
    struct State;
    std::unique_ptr<State> m_state;
    bool m_complete = false;
};

} // namespace Tessary::Platform::SqlClient::Detail
