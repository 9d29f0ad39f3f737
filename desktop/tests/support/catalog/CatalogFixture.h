#pragma once

#include "support/tds/Response.h"

#include <vector>

// The server and catalog batch replies of a small but varied database "Shop", as SQL Server's
// catalog views would give them: tables of every kind, columns of many types, keys, indexes,
// constraints, modules, triggers, types, principals, permissions, dependencies, properties, space.
namespace CatalogFixture {

using Tessary::Tests::Tds::Response;

// The two result sets of the server batch.
Response ServerBatch();

// The rows of each of the 24 catalog result sets; tests change them before building the reply.
struct CatalogSets {
    std::vector<Tessary::Tests::Tds::Row> Rows[24];
};
CatalogSets Shop();

// The catalog batch's reply: every set in order, each with the columns the reader expects.
// count: how many of the 24 to send; pauseMs: how long the server waits before the first.
Response CatalogBatch(const CatalogSets& sets, int count = 24, int pauseMs = 0);

} // namespace CatalogFixture
