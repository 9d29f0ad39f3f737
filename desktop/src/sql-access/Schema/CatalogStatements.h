#pragma once

// The statements of the two batches, in result-set order (internal to the catalog reader).
namespace Tessary::Sql::Schema::CatalogStatements {

// The server batch: properties, then configuration settings.
extern const char* const Server[2];
// Catalog sets 0 to 10: the database, its files and schemas, tables and what hangs off them.
extern const char* const Tables[11];
// Catalog sets 11 to 23: modules, types, security, dependencies, properties and space.
extern const char* const Modules[13];

} // namespace Tessary::Sql::Schema::CatalogStatements
