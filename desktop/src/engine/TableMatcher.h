#pragma once

#include "engine/MatchOptions.h"
#include "engine/TableMatch.h"
#include "sql-access/Schema/DatabaseSchema.h"

#include <QStringView>

#include <functional>
#include <optional>

namespace Tessary::Rowsmith {

// Pairs the tables and columns of two schemas and chooses each pair's row key. Pure and stateless.
class TableMatcher {
public:
    TableMatcher() = delete;

    // Everything that can not be compared becomes a skip with its reason. Names are matched
    // ignoring case, the exact spelling first (tables, columns, chosen keys).
    static TableMatch Match(const Sql::Schema::DatabaseSchema& source, const Sql::Schema::DatabaseSchema& target,
                            const MatchOptions& options);
    // The table-name filter of the options' include and exclude patterns.
    static std::function<bool(QStringView)> Keeps(const MatchOptions& options);

    struct PairResult {
        std::optional<TablePair> Pair;
        QString Reason;
    };
    struct KeyResult {
        std::optional<QList<ColumnPair>> Key;
        QString KeyFrom;
        QString Reason;
    };

    static PairResult Pair(const Sql::Schema::TableInfo& source, const Sql::Schema::TableInfo& target,
                           const std::optional<QStringList>& chosen);
    static KeyResult ChooseKey(const Sql::Schema::TableInfo& source, const Sql::Schema::TableInfo& target,
                               const QList<ColumnPair>& columns, const std::optional<QStringList>& chosen);
    static KeyResult ChosenKey(const QList<ColumnPair>& columns, const QStringList& chosen);
    static std::optional<QString> TableReason(const Sql::Schema::TableInfo& table);
    static std::optional<QString> ColumnReason(const Sql::Schema::ColumnInfo& column);
    static std::optional<QString> TypeReason(const Sql::Schema::ColumnInfo& source, const Sql::Schema::ColumnInfo& target);
    static QStringList Notes(const Sql::Schema::TableInfo& target, const QList<ColumnPair>& columns);
    static const ColumnPair* Find(const QList<ColumnPair>& columns, QStringView name);
};

} // namespace Tessary::Rowsmith
