#pragma once

#include "support/sample/SampleDatabase.h"
#include "support/tds/Response.h"

namespace Sample {

// The replies of the schema reader's two batches for a sample database.
Tessary::Tests::Tds::Response ServerBatchReply();
Tessary::Tests::Tds::Response CatalogBatchReply(const SampleDatabase& database);

} // namespace Sample
