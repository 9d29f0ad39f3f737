#pragma once

#include "engine/Sync/SyncHeader.h"
#include "platform/core/Cancellation.h"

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
    virtual void EndAsync(Platform::Core::CancellationToken token) = 0;
};

} // namespace Tessary::Rowsmith
