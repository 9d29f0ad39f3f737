#include "engine/TableError.h"

#include "sql-access/SqlErrors.h"

namespace Tessary::Rowsmith {

QString TableErrorText(const QString& message)
{
    return Sql::SqlErrors::WithoutValues(message);
}

} // namespace Tessary::Rowsmith
