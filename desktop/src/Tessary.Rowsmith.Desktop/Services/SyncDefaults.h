#pragma once

#include <QString>
#include <optional>

namespace Tessary::Rowsmith::Desktop::Services {

// The sync dialog's choices as last confirmed.
struct SyncDefaults {
    bool BackUp = false;
    bool CompareAfter = true;
    bool KeepScript = false;
    std::optional<QString> ScriptFolder{};

    friend bool operator==(const SyncDefaults&, const SyncDefaults&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::Services
