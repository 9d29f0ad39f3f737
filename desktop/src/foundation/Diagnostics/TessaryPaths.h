#pragma once

#include <QString>

namespace Tessary::Core {

// Where the program keeps its state files.
class TessaryPaths {
public:
    // The user's local application-data folder joined with "Tessary": on Linux $XDG_DATA_HOME when it
    // is an absolute path, else ~/.local/share. Computed on each call; nothing is created.
    static QString AppDataFolder();
};

} // namespace Tessary::Core
