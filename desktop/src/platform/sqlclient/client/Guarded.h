#pragma once

#include "platform/core/Exceptions.h"
#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/client/Session.h"

namespace Tessary::Platform::SqlClient::Detail {

// I/O, TLS, protocol and write time-outs leave the stream at an unknown place.
[[noreturn]] inline void Break(Session& session, const Core::Exception& cause)
{
    const SqlException failure = SqlException::Client(
        QStringLiteral("A transport-level error occurred: %1").arg(cause.Message()), 0, std::current_exception(), 20);
    session.BreakWith(std::make_exception_ptr(failure));
    throw failure;
}

template <class F>
auto Guarded(Session& session, F&& f) -> decltype(f())
{
    try {
        return f();
    } catch (const SqlException&) {
        throw;
    } catch (const Core::OperationCanceledException&) {
        throw;
    } catch (const Core::IOException& e) {
        Break(session, e);
    } catch (const TdsProtocolException& e) {
        Break(session, e);
    } catch (const Core::TlsAuthenticationException& e) {
        Break(session, e);
    } catch (const Core::TimeoutException&) {
        // A write that timed out left part of a packet on the wire: the session is lost too.
        SqlException timeout = SqlException::Timeout();
        const SqlException failure(timeout.Errors(), std::current_exception());
        session.BreakWith(std::make_exception_ptr(failure));
        throw failure;
    }
}

} // namespace Tessary::Platform::SqlClient::Detail
