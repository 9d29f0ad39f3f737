#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

namespace Tessary::Tests::Tds {

// The server side of an integrated sign-in: one Accept per SSPI token the client sends
// (LOGIN7's SSPI data, then each SSPI message), answered by a token while the exchange goes on.
class SspiAcceptor {
public:
    struct Step {
        QByteArray reply;     // the token to send back (may be empty once complete)
        bool complete = false;
        bool accepted = false; // with complete: whether the client signed in
        QString userName;     // the client principal, once accepted
    };
    virtual ~SspiAcceptor() = default;
    virtual Step Accept(const QByteArray& token) = 0;
};

// GSSAPI (Kerberos or SPNEGO) with the service keys of a keytab file.
std::unique_ptr<SspiAcceptor> MakeKerberosAcceptor(const QString& keytab);

} // namespace Tessary::Tests::Tds
