#pragma once

#include "engine/Sync/SyncSummary.h"

#include <QString>

namespace Tessary::Rowsmith {

// A script made for the screen: the summary of every change, the kept start of the script and
// whether the script went on beyond it.
struct ScriptPreview {
    SyncSummary Summary{};
    QString Text{};
    bool Cut = false;

    friend bool operator==(const ScriptPreview&, const ScriptPreview&) = default;
    QString ToString() const;
};

} // namespace Tessary::Rowsmith
