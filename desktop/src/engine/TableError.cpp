#include "engine/TableError.h"

#include "foundation/Diagnostics/SecretScrubber.h"

namespace Tessary::Rowsmith {

QString TableErrorText(const QString& message)
{
    return Core::Diagnostics::SecretScrubber::WithoutSqlValues(message);
}

} // namespace Tessary::Rowsmith
