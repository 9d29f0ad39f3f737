#pragma once

#include "engine/Sync/ScriptPreview.h"
#include "engine/Sync/SyncSummary.h"

#include <QString>
#include <optional>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// What the thread-pool part of a script or sync operation hands back to the UI thread.
struct WriteOutcome {
    std::optional<ScriptPreview> Preview{};
    std::optional<SyncSummary> Summary{};
    // Where the backup taken before a sync went.
    std::optional<QString> BackUp{};
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
