#include "platform/sqlclient/client/ResponseReader.h"

namespace Tessary::Platform::SqlClient::Detail {

using namespace Codec;

StopScope::StopScope(Session& session, const Core::CancellationToken& token, int timeoutSeconds)
{
    session.SetDeadline(timeoutSeconds > 0 ? Deadline(Clock::now() + std::chrono::seconds(timeoutSeconds)) : Deadline());
    if (token.stop_possible())
        m_registration.emplace(token, Forward{&session});
}

ResponseReader::ResponseReader(Session& session, int timeoutSeconds)
    : m_session(session), m_timeoutSeconds(timeoutSeconds)
{
    m_session.ReaderOpen = true;
    m_session.InfoMessages.clear();
    // The last response's columns are not this one's: a response without a result set must
    // show none, or a caller would read it as an empty set of those columns.
    m_session.Tokens.ClearColumns();
    m_session.BeginResponse();
}

ResponseReader::~ResponseReader() { Close(); }

ResponseReader::Step ResponseReader::Advance()
{
    for (;;) {
        if (!m_session.NextToken(m_token)) {
            if (m_session.AttentionSent()) {
                // The acknowledgement may come in a message of its own.
                m_session.ContinueWithNextMessage();
                continue;
            }
            return Step::End;
        }
        const bool draining = m_session.AttentionSent();
        switch (m_token.Type) {
        case TokenType::ColMetaData:
            if (draining || m_session.Tokens.Columns.empty())
                continue;
            return Step::MetaData;
        case TokenType::Row:
        case TokenType::NbcRow:
            if (draining)
                continue;
            if (m_state != State::InSet)
                ThrowProtocol("a row arrived outside a result set");
            return Step::Row;
        case TokenType::Done:
        case TokenType::DoneProc:
        case TokenType::DoneInProc: {
            const DoneToken& done = m_token.Done;
            if (done.Has(DoneStatus::Attention) && draining) {
                const StopReason reason = m_session.AttentionReason();
                m_session.AttentionAcknowledged();
                // The rest of the message (if any) belongs to this response: skip it.
                while (m_session.NextToken(m_token)) {
                }
                m_state = State::Finished;
                if (m_closed)
                    return Step::End;
                if (auto failure = StopFailure(reason))
                    std::rethrow_exception(failure);
                return Step::End;
            }
            if (done.Has(DoneStatus::Count) && m_token.Type != TokenType::DoneProc)
                m_recordsAffected = (m_recordsAffected < 0 ? 0 : m_recordsAffected) + std::int64_t(done.RowCount);
            // The server's last word: nothing follows, so closing now needs no ATTENTION. While
            // draining, only the acknowledgement above ends the response.
            if (!done.Has(DoneStatus::More) && m_token.Type != TokenType::DoneInProc && !draining)
                return Step::End;
            if (m_state == State::InSet && !draining)
                return Step::SetEnd;
            continue;
        }
        case TokenType::Error:
            if (m_token.Message.Class <= 10) {
                m_session.InfoMessages.push_back(m_token.Message);
                continue;
            }
            m_errors.push_back(m_token.Message);
            if (m_token.Message.Class >= 20)
                m_fatal = true;
            continue;
        case TokenType::Info:
            m_session.InfoMessages.push_back(m_token.Message);
            continue;
        case TokenType::EnvChange:
            m_session.Apply(m_token.Env);
            continue;
        default:
            continue;
        }
    }
}

void ResponseReader::Finish()
{
    m_state = State::Finished;
    m_onRow = false;
    if (m_fatal)
        m_session.Broken = true;
}

void ResponseReader::SkipToEnd()
{
    while (m_state != State::Finished) {
        switch (Advance()) {
        case Step::MetaData: m_state = State::InSet; break;
        case Step::Row: break;
        case Step::SetEnd: m_state = State::AfterSet; break;
        case Step::End: Finish(); break;
        }
    }
}

void ResponseReader::ThrowIfErrors()
{
    if (m_errors.isEmpty())
        return;
    SkipToEnd();
    QList<SqlError> errors;
    errors.swap(m_errors);
    const SqlException failure(std::move(errors));
    if (m_fatal)
        m_session.BreakWith(std::make_exception_ptr(failure));
    throw failure;
}

void ResponseReader::Start(const Core::CancellationToken& token)
{
    Guard([&] {
        StopScope scope(m_session, token, m_timeoutSeconds);
        m_session.CheckStop();
        for (;;) {
            switch (Advance()) {
            case Step::MetaData:
                m_state = State::InSet;
                ThrowIfErrors();
                return;
            case Step::SetEnd:
            case Step::Row:
                continue;
            case Step::End:
                Finish();
                ThrowIfErrors();
                return;
            }
        }
    });
}

bool ResponseReader::Read(const Core::CancellationToken& token)
{
    m_onRow = false;
    if (m_state != State::InSet)
        return false;
    return Guard([&] {
        // Nearly every row comes from bytes already received: the time-out starts when this
        // read first waits on the network, not when it is called.
        LazyStopScope scope(m_session, token, m_timeoutSeconds);
        m_session.CheckStop();
        switch (Advance()) {
        case Step::Row:
            m_onRow = true;
            m_hasRows = true;
            return true;
        case Step::MetaData:
            m_pendingMetaData = true;
            m_state = State::AfterSet;
            break;
        case Step::SetEnd:
            m_state = State::AfterSet;
            break;
        case Step::End:
            Finish();
            break;
        }
        ThrowIfErrors();
        return false;
    });
}

bool ResponseReader::NextResult(const Core::CancellationToken& token)
{
    m_onRow = false;
    if (m_state == State::Finished || m_state == State::BeforeFirst) {
        ThrowIfErrors();
        return false;
    }
    return Guard([&] {
        StopScope scope(m_session, token, m_timeoutSeconds);
        m_session.CheckStop();
        while (m_state == State::InSet) {
            switch (Advance()) {
            case Step::Row: continue;
            case Step::MetaData: m_pendingMetaData = true; m_state = State::AfterSet; break;
            case Step::SetEnd: m_state = State::AfterSet; break;
            case Step::End: Finish(); break;
            }
        }
        ThrowIfErrors();
        m_hasRows = false;
        if (m_pendingMetaData) {
            m_pendingMetaData = false;
            m_state = State::InSet;
            return true;
        }
        while (m_state != State::Finished) {
            switch (Advance()) {
            case Step::MetaData:
                m_state = State::InSet;
                ThrowIfErrors();
                return true;
            case Step::Row:
            case Step::SetEnd:
                continue;
            case Step::End:
                Finish();
                break;
            }
        }
        ThrowIfErrors();
        return false;
    });
}

void ResponseReader::ReadToEnd(const Core::CancellationToken& token)
{
    Guard([&] {
        StopScope scope(m_session, token, m_timeoutSeconds);
        m_session.CheckStop();
        SkipToEnd();
        ThrowIfErrors();
    });
}

void ResponseReader::Close() noexcept
{
    if (m_closed)
        return;
    m_closed = true;
    m_onRow = false;
    try {
        if (m_state != State::Finished && !m_session.Broken) {
            m_session.SetDeadline({});
            m_session.SendAttention(StopReason::Close);
            SkipToEnd();
        }
    } catch (...) {
        m_session.Broken = true;
    }
    m_session.ReaderOpen = false;
    m_session.ActiveCommand = nullptr;
    m_session.ClearStop();
}

} // namespace Tessary::Platform::SqlClient::Detail
