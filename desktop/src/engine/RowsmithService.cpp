#include "engine/RowsmithService.h"

#include "engine/RowComparer.h"
#include "engine/SqlServiceRows.h"
#include "engine/TableMatcher.h"

namespace Tessary::Rowsmith {

using Platform::Core::CancellationToken;

RowsmithService::RowsmithService(std::shared_ptr<Sql::ISqlService> sql)
    : m_sql(std::make_shared<SqlServiceRows>(std::move(sql)))
{
}

RowsmithService::RowsmithService(std::shared_ptr<RowsmithSql> sql) : m_sql(std::move(sql)) {}

DataMatch RowsmithService::MatchAsync(const Sql::SqlTarget& source, const Sql::SqlTarget& target, const MatchOptions& options,
                                      CancellationToken token)
{
    Sql::Schema::DatabaseSchema sourceSchema = m_sql->ReadSchemaAsync(source, token);
    Sql::Schema::DatabaseSchema targetSchema = m_sql->ReadSchemaAsync(target, token);
    TableMatch tables = TableMatcher::Match(sourceSchema, targetSchema, options);
    return DataMatch{source, target, std::move(sourceSchema), std::move(targetSchema), std::move(tables)};
}

DataComparison RowsmithService::CompareAsync(const DataMatch& match, const std::optional<QStringList>& tables,
                                             const CompareOptions& options, const CompareProgressCallback& progress,
                                             CancellationToken token)
{
    const QList<TablePair> pairs = match.Select(tables);
    // Declared in opening order, so the target closes first on every path.
    const std::unique_ptr<RowConnection> source = m_sql->OpenAsync(match.Source, token);
    const std::unique_ptr<RowConnection> target = m_sql->OpenAsync(match.Target, token);
    return RowComparer::CompareAsync(match.Tables, pairs, *source, *target, options, progress, token);
}

RowPage RowsmithService::ReadRowsAsync(const DataMatch& match, const QString& table, const QSet<RowState>& states, int skip,
                                       int take, const std::optional<QString>& where, CancellationToken token)
{
    const TablePair pair = match.Select(QStringList{table}).front();
    const std::unique_ptr<RowConnection> source = m_sql->OpenAsync(match.Source, token);
    const std::unique_ptr<RowConnection> target = m_sql->OpenAsync(match.Target, token);
    return RowComparer::ReadRowsAsync(pair, *source, *target, where, states, skip > 0 ? skip : 0, take > 1 ? take : 1, token);
}

} // namespace Tessary::Rowsmith
