#pragma once

#include "engine/Sync/SyncHeader.h"
#include "engine/Sync/SyncStatement.h"
#include "platform/core/Cancellation.h"

#include <QByteArrayView>
#include <QString>

namespace Tessary::Rowsmith {

// Where a synchronisation's statements go: a script, the live runner, a spool or two of them.
// Used once: BeginAsync, comments and statements in the order they take effect, EndAsync.
class ISyncWriter {
public:
    virtual ~ISyncWriter() = default;
    virtual void BeginAsync(const SyncHeader& header, Platform::Core::CancellationToken token) = 0;
    // A remark for people; writers that execute ignore it.
    virtual void CommentAsync(const QString& text, Platform::Core::CancellationToken token) = 0;
    // One complete statement; its lines are separated by CR LF.
    virtual void StatementAsync(const QString& sql, Platform::Core::CancellationToken token) = 0;
    // One complete statement in parts; writers that can stream its values override this, the
    // others take its whole text.
    virtual void StatementPartsAsync(const SyncStatement& statement, Platform::Core::CancellationToken token)
    {
        StatementAsync(statement.Text(), token);
    }
    // One complete statement as UTF-8, as a spool holds it; writers that can take the bytes as they
    // are override this, the others take its text.
    virtual void StatementUtf8Async(QByteArrayView utf8, Platform::Core::CancellationToken token)
    {
        StatementAsync(QString::fromUtf8(utf8), token);
    }
    // The most bytes one statement may take on its way to the server; 0 when nothing limits it.
    virtual qint64 MaxStatementBytes() const { return 0; }
    virtual void EndAsync(Platform::Core::CancellationToken token) = 0;
};

} // namespace Tessary::Rowsmith
