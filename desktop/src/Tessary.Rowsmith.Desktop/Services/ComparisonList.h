#pragma once

#include "Tessary.Rowsmith.Desktop/Services/SavedComparison.h"
#include "Tessary.Rowsmith.Desktop/Services/SyncDefaults.h"

#include <QList>
#include <optional>

namespace Tessary::Rowsmith::Desktop::Services {

// The content of "rowsmith-desktop.json".
struct ComparisonList {
    QList<SavedComparison> Comparisons{};
    std::optional<SyncDefaults> Sync{};

    friend bool operator==(const ComparisonList&, const ComparisonList&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::Services
