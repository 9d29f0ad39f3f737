#pragma once

#include "platform/core/Cancellation.h"
#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/client/Session.h"

#include <QList>

#include <optional>

namespace Tessary::Platform::SqlClient::Detail {

// Makes one public call's deadline and cancellation reach the session's blocking reads.
class StopScope {
public:
    StopScope(Session& session, const Core::CancellationToken& token, int timeoutSeconds);

private:
    struct Forward {
        Session* Target;
        void operator()() const { Target->RequestStop(StopReason::Token); }
    };
    std::optional<std::stop_callback<Forward>> m_registration;
};

// The same for one Read: armed only once the read has to wait on the network.
class LazyStopScope {
public:
    LazyStopScope(Session& session, const Core::CancellationToken& token, int timeoutSeconds) : m_session(session)
    {
        session.BeginLazyCall(token, timeoutSeconds);
    }
    ~LazyStopScope() { m_session.EndLazyCall(); }
    LazyStopScope(const LazyStopScope&) = delete;
    LazyStopScope& operator=(const LazyStopScope&) = delete;

private:
    Session& m_session;
};

// Runs a call on the session, turning transport, TLS and protocol failures into a SqlException
// (class 20, cause inside) and marking the session broken. Cancellation passes unchanged.
template <class F>
auto Guarded(Session& session, F&& f) -> decltype(f());

// The token stream of one response: result sets in order, rows one at a time. ERROR tokens of
// class 11 and more are collected and thrown, all together, at the first point the caller would
// see a boundary (end of a result set, the next result set, the end), after the whole response
// has been read; so a failed statement never looks like a short result set.
class ResponseReader {
public:
    ResponseReader(Session& session, int timeoutSeconds);
    ~ResponseReader();
    ResponseReader(const ResponseReader&) = delete;
    ResponseReader& operator=(const ResponseReader&) = delete;

    // Reads up to the first result set or the end.
    void Start(const Core::CancellationToken& token);
    bool Read(const Core::CancellationToken& token);
    bool NextResult(const Core::CancellationToken& token);
    // Reads the rest of the response (rows skipped), then throws its errors.
    void ReadToEnd(const Core::CancellationToken& token);
    // Leaves the response: ATTENTION when it is not finished, drained to the acknowledgement.
    // Never throws; a failed drain breaks the connection.
    void Close() noexcept;

    bool IsClosed() const { return m_closed; }
    bool InResultSet() const { return m_state == State::InSet || m_state == State::AfterSet; }
    bool OnRow() const { return m_onRow; }
    bool HasRows() const { return m_hasRows; }
    std::int64_t RecordsAffected() const { return m_recordsAffected; }
    const std::vector<Codec::ColumnMetaData>& Columns() const { return m_session.Tokens.Columns; }
    const Codec::RowBuffer& Row() const { return m_session.Tokens.Row; }
    int FieldCount() const { return m_state == State::BeforeFirst ? 0 : int(Columns().size()); }

private:
    enum class Step { Row, MetaData, SetEnd, End };
    enum class State { BeforeFirst, InSet, AfterSet, Finished };
    Step Advance();
    void Finish();
    void ThrowIfErrors();
    void SkipToEnd();
    // Guarded, and when the stream breaks after server errors arrived (a fatal error, then the
    // server hangs up), the failure carries those errors rather than the transport's words.
    template <class F>
    auto Guard(F&& f) -> decltype(f())
    {
        try {
            return Guarded(m_session, std::forward<F>(f));
        } catch (const SqlException& e) {
            if (m_errors.isEmpty() || !m_session.Broken || !e.Inner())
                throw;
            QList<SqlError> errors;
            errors.swap(m_errors);
            const SqlException failure(std::move(errors), std::current_exception());
            m_session.BreakWith(std::make_exception_ptr(failure), true);
            throw failure;
        }
    }

    Session& m_session;
    int m_timeoutSeconds;
    State m_state = State::BeforeFirst;
    bool m_pendingMetaData = false;
    bool m_onRow = false;
    bool m_hasRows = false;
    bool m_closed = false;
    bool m_fatal = false;
    std::int64_t m_recordsAffected = -1;
    QList<SqlError> m_errors;
    Codec::Token m_token;
};

} // namespace Tessary::Platform::SqlClient::Detail

#include "platform/sqlclient/client/Guarded.h"
