#pragma once

#include <QString>
#include <optional>

namespace Tessary::Rowsmith::Desktop::ViewModels {

// How the last sync of an open comparison ended, so callers need not read its texts.
struct SyncOutcome {
    enum class Kind {
        NotConfirmed, // the sync dialog closed without Sync
        NoPassword,   // a password prompt was cancelled
        Failed,       // nothing was changed; Error says why
        Synced,       // Message says what changed; CompareError when the compare after it failed
    };

    Kind What = Kind::NotConfirmed;
    std::optional<QString> Error{};
    std::optional<QString> Message{};
    std::optional<QString> CompareError{};

    friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
