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
        Cancelled,    // cancelled before the commit was sent, so nothing was changed; Message says so
        // The commit was sent and the connection was lost before its answer: Error is
        // UnconfirmedText(), Message the whole report (it begins with that sentence),
        // CompareError as for Synced.
        Unconfirmed,
    };

    static QString UnconfirmedText()
    {
        return QStringLiteral("The connection was lost while the commit was under way, so the target may hold every "
                              "change of this sync: compare again to see.");
    }

    Kind What = Kind::NotConfirmed;
    std::optional<QString> Error{};
    std::optional<QString> Message{};
    std::optional<QString> CompareError{};

    friend bool operator==(const SyncOutcome&, const SyncOutcome&) = default;
};

} // namespace Tessary::Rowsmith::Desktop::ViewModels
