#pragma once

#include "engine/CompareOptions.h"
#include "engine/DataMatch.h"
#include "engine/MatchOptions.h"
#include "engine/RowState.h"
#include "engine/RowsmithSql.h"
#include "engine/Sync/ScriptPreview.h"
#include "engine/Sync/SyncHeader.h"
#include "engine/Sync/SyncOptions.h"
#include "engine/Sync/SyncSummary.h"
#include "engine/TableComparison.h"
#include "sql-access/ISqlService.h"

#include <QSet>
#include <QStringList>

#include <memory>
#include <optional>

namespace Tessary::Rowsmith {

// The engine's one entry point. Each operation opens the connections it needs (source first,
// each awaited), works, and closes them in reverse order on every path; nothing is caught.
class RowsmithService {
public:
    explicit RowsmithService(std::shared_ptr<Sql::ISqlService> sql);
    explicit RowsmithService(std::shared_ptr<RowsmithSql> sql);

    // Reads the source schema, then the target schema, and pairs them.
    DataMatch MatchAsync(const Sql::SqlTarget& source, const Sql::SqlTarget& target, const MatchOptions& options,
                         Platform::Core::CancellationToken token);
    // Compares the named pairs (every pair when none), one after another.
    DataComparison CompareAsync(const DataMatch& match, const std::optional<QStringList>& tables, const CompareOptions& options,
                                const CompareProgressCallback& progress, Platform::Core::CancellationToken token);
    // One page of a table's merged rows; skip below 0 reads from the first row, take below 2 takes one.
    RowPage ReadRowsAsync(const DataMatch& match, const QString& table, const QSet<RowState>& states, int skip, int take,
                          const std::optional<QString>& where, Platform::Core::CancellationToken token);

    // Scripts, synchronisation and backup. A script file is written to a temporary file beside it
    // and moved into place only when complete; the preview keeps at most maximum characters.
    ScriptPreview PreviewScriptAsync(const DataMatch& match, const std::optional<QStringList>& tables, const SyncOptions& options,
                                     const QDateTime& made, qint32 maximum, Platform::Core::CancellationToken token);
    SyncSummary WriteScriptAsync(const DataMatch& match, const std::optional<QStringList>& tables, const SyncOptions& options,
                                 const QString& path, const QDateTime& made, Platform::Core::CancellationToken token);
    // The live run; with a keep path its script is kept there once the run has committed, or once
    // its commit was sent and no answer came (CommitUnconfirmed): that script is what may have run.
    SyncSummary RunAsync(const DataMatch& match, const std::optional<QStringList>& tables, const SyncOptions& options,
                         const QDateTime& made, const std::optional<QString>& keep, Platform::Core::CancellationToken token);
    static bool CanBackUp(const DataMatch& match);
    // A copy-only backup of the target; where it was written.
    QString BackUpTargetAsync(const DataMatch& match, const QDateTime& made, Platform::Core::CancellationToken token);
    static SyncHeader Header(const DataMatch& match, const QDateTime& made);

private:
    std::shared_ptr<RowsmithSql> m_sql;
};

} // namespace Tessary::Rowsmith
