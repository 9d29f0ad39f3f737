#pragma once

#include <QString>

namespace Tessary::Sql::Schema {

// The two command texts the catalog reader sends: plain T-SQL without parameters, statements
// separated by an empty line, CR LF line ends.
class CatalogBatches {
public:
    static constexpr int ServerResultSets = 2;
    static constexpr int CatalogResultSets = 24;

    // Server properties, then the selected configuration settings.
    static const QString& ServerBatch();
    // The 24 statements whose result sets describe the current database.
    static const QString& CatalogBatch();
};

} // namespace Tessary::Sql::Schema
