#pragma once

#include <QStringView>

namespace Tessary::Rowsmith {

// Finds a line that script tools take for the end of a batch ("GO", "go 5", " Go -- x"), which
// would split a statement in two.
class BatchSeparator {
public:
    BatchSeparator() = delete;
    static bool Matches(QStringView statement);
};

} // namespace Tessary::Rowsmith
