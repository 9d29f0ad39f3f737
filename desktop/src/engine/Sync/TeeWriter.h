#pragma once

#include "engine/Sync/ISyncWriter.h"

#include <algorithm>

namespace Tessary::Rowsmith {

// Passes every call to the first writer, then to the second; a failure of the first ends the call
// before the second sees it.
class TeeWriter : public ISyncWriter {
public:
    TeeWriter(ISyncWriter& first, ISyncWriter& second) : m_first(first), m_second(second) {}

    void BeginAsync(const SyncHeader& header, Platform::Core::CancellationToken token) override
    {
        m_first.BeginAsync(header, token);
        m_second.BeginAsync(header, token);
    }
    void CommentAsync(const QString& text, Platform::Core::CancellationToken token) override
    {
        m_first.CommentAsync(text, token);
        m_second.CommentAsync(text, token);
    }
    void StatementAsync(const QString& sql, Platform::Core::CancellationToken token) override
    {
        m_first.StatementAsync(sql, token);
        m_second.StatementAsync(sql, token);
    }
    void StatementPartsAsync(const SyncStatement& statement, Platform::Core::CancellationToken token) override
    {
        m_first.StatementPartsAsync(statement, token);
        m_second.StatementPartsAsync(statement, token);
    }
    void StatementUtf8Async(QByteArrayView utf8, Platform::Core::CancellationToken token) override
    {
        m_first.StatementUtf8Async(utf8, token);
        m_second.StatementUtf8Async(utf8, token);
    }
    // The tighter of the two limits.
    qint64 MaxStatementBytes() const override
    {
        const qint64 a = m_first.MaxStatementBytes(), b = m_second.MaxStatementBytes();
        return a == 0 ? b : b == 0 ? a : std::min(a, b);
    }
    void EndAsync(Platform::Core::CancellationToken token) override
    {
        m_first.EndAsync(token);
        m_second.EndAsync(token);
    }

private:
    ISyncWriter& m_first;
    ISyncWriter& m_second;
};

} // namespace Tessary::Rowsmith
