#pragma once

#include "engine/RowConnection.h"
#include "engine/RowDifference.h"
#include "engine/Sync/RowValues.h"
#include "engine/Sync/ISyncWriter.h"
#include "engine/Sync/SyncStatement.h"
#include "engine/Sync/SyncOptions.h"
#include "engine/Sync/SyncSummary.h"
#include "engine/TablePair.h"
#include "engine/ValueKind.h"
#include "platform/core/Exception.h"
#include "sql-access/Schema/DatabaseSchema.h"

#include <QList>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace Tessary::Rowsmith {

// Plans a synchronisation in two phases. Reading: every pair is compared again and each allowed
// difference becomes one statement in a spool file; the writer sees nothing yet. Writing: the
// writer is begun, the foreign keys and triggers of the changing tables are switched off, the
// spool is replayed table by table, the switches go back on and the writer is ended. So a table
// that can not be compared stops the sync before anything reaches the target.
class DataSync {
public:
    DataSync() = delete;

    class SyncSpool;
    // Raised from inside a compare's row callback, so it is no RowsmithException (which the
    // compare would keep as the table's error); the spooling turns it into the sync's failure.
    class StatementSizeException : public Platform::Core::Exception {
    public:
        using Exception::Exception;
        TESSARY_EXCEPTION_TYPE_NAME("Tessary.Rowsmith.StatementSizeException")
    };

    // Plans the pairs and writes them, header to end, through the writer (the caller's, like the
    // connections).
    static SyncSummary WriteAsync(const QList<TablePair>& pairs, const Sql::Schema::DatabaseSchema& targetSchema,
                                  RowConnection& source, RowConnection& target, const SyncOptions& options,
                                  const SyncHeader& header, ISyncWriter& writer, Platform::Core::CancellationToken token);
    // The live run: the statements run on the target in one transaction, committed only at the
    // end; also written through the kept-script writer, first, when one is given. A commit whose
    // answer was lost returns with CommitUnconfirmed set.
    static SyncSummary RunAsync(const QList<TablePair>& pairs, const Sql::Schema::DatabaseSchema& targetSchema,
                                RowConnection& source, RowConnection& target, const SyncOptions& options,
                                const SyncHeader& header, ISyncWriter* keptScript, Platform::Core::CancellationToken token);

    // Reads one table and spools its comment and its DELETEs, UPDATEs and INSERTs, each in key order.
    // RowsmithException, before anything reaches the target, for a statement of more than
    // maxStatementBytes (0: no limit) as sent in UTF-16.
    static TableSync SpoolTableAsync(const TablePair& pair, RowConnection& source, RowConnection& target,
                                     const std::optional<QString>& where, const TableChoice& choice, SyncSpool& spool,
                                     QStringList& notes, qint64 maxStatementBytes, Platform::Core::CancellationToken token);
    // StatementSizeException naming the table, the row's largest value among `positions` and the
    // sizes, when the statement would take more than maxStatementBytes.
    static void CheckStatementSize(const TablePair& pair, const QList<ValueKind>& kinds, const RowValues& row,
                                   const QList<int>& positions, qint64 characters, qint64 maxStatementBytes);

    // The statements. With a row filter the row must match it too, so that a key that is only
    // unique among the filtered rows can not reach the rows outside them.
    static QString Delete(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& target,
                          const std::optional<QString>& where);
    static QString Insert(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& source);
    // The quoted names and column facts a table's statements repeat, made once a table rather
    // than once a row.
    struct StatementNames {
        QString Table{};
        QStringList Columns{};
        QStringList Keys{};       // the key columns' target names, in key order
        QList<int> KeyPositions{}; // and their positions among the columns
        QList<bool> Unicode{};     // whether each column's target type is a Unicode one
        QString UpdateHead{}; // UPDATE <table> CR LF SET
        QString InsertHead{}; // INSERT INTO <table> (<columns>) CR LF VALUES (
        static StatementNames Of(const TablePair& pair);
    };
    static QString DeleteStatement(const TablePair& pair, const QList<ValueKind>& kinds, const RowValues& target,
                                   const std::optional<QString>& where, const StatementNames& names);
    // Into `statement`, emptied first (its room stays for the next row).
    static void InsertStatement(SyncStatement& statement, const TablePair& pair, const QList<ValueKind>& kinds,
                                const RowValues& source, const StatementNames& names);
    // None when only identity columns differ; their names are added to identityNames.
    static std::optional<QString> Update(const TablePair& pair, const QList<ValueKind>& kinds, const RowDifference& difference,
                                         QStringList& identityNames, const std::optional<QString>& where);
    // Into `statement`, emptied first, the columns at the differing positions (in column order)
    // set to the source's values; false, and no statement, when only identity columns differ.
    static bool UpdateStatement(SyncStatement& statement, const TablePair& pair, const QList<ValueKind>& kinds,
                                const std::vector<int>& differing, const RowValues& source, const RowValues& target,
                                QStringList& identityNames, const std::optional<QString>& where, const StatementNames& names);
    static QString Condition(const TablePair& pair, const QList<ValueKind>& kinds, const DataRow& values);
    // The switch-off and switch-on statements of the changing tables' foreign keys and triggers.
    static std::pair<QStringList, QStringList> Switches(const QList<TablePair>& changing,
                                                        const Sql::Schema::DatabaseSchema& targetSchema,
                                                        const SyncOptions& options);

    static std::optional<QString> FindWhere(const SyncOptions& options, const QString& table);
    static TableChoice FindChoice(const SyncOptions& options, const QString& table);
    static int IndexOf(const TablePair& pair, const ColumnPair& key);
    // RowsmithException when two pairs would change one target table.
    static void CheckTargets(const QList<TablePair>& pairs);
};

} // namespace Tessary::Rowsmith
