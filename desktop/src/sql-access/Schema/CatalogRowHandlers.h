#pragma once

#include "platform/sqlclient/SqlDataReader.h"
#include "sql-access/Schema/Catalog.h"

namespace Tessary::Sql::Schema {

// Files the current row of one catalog result set into the catalog.
using CatalogRowHandler = void (*)(const Platform::SqlClient::SqlDataReader& row, Catalog& catalog);

// One handler per catalog result set, by position.
extern const CatalogRowHandler CatalogRowHandlers[24];

} // namespace Tessary::Sql::Schema
