#pragma once

#include "platform/core/OrderedMap.h"

#include <QString>

#include <functional>

namespace Tessary::Rowsmith {

// Table full name to row filter (a T-SQL condition); looked up ignoring case, the exact spelling
// first, else the first entry.
using RowFilters = Platform::Core::OrderedMap<QString, QString>;

struct CompareOptions {
    int RowLimit = 1000; // the most differing rows kept per table
    RowFilters Where{};

    friend bool operator==(const CompareOptions&, const CompareOptions&) = default;
};

// Reported before each table of a compare.
struct CompareProgress {
    QString Table{}; // the source full name of the table about to be compared
    int Done = 0;    // tables of this compare already finished
    int Total = 0;   // pairs in this compare

    friend bool operator==(const CompareProgress&, const CompareProgress&) = default;
};

// Called on the comparing thread and waited for; it should only post elsewhere.
using CompareProgressCallback = std::function<void(const CompareProgress&)>;

} // namespace Tessary::Rowsmith
