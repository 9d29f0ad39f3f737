#pragma once

#include <QtGlobal>

namespace Tessary::Rowsmith::Desktop::Services {

// How the script window was closed.
enum class ScriptAction : qint32 {
    Close = 0,
    Save = 1,
    Sync = 2,
};

} // namespace Tessary::Rowsmith::Desktop::Services
