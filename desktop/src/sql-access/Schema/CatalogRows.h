#pragma once

// The raw rows of the catalog result sets that are not model records themselves. They carry no
// object ids: the ids travel beside them in the catalog.
#include "sql-access/Schema/CatalogModuleRows.h"
#include "sql-access/Schema/CatalogTableRows.h"
