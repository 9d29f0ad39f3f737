#pragma once

#include <QString>

namespace Tessary::Platform::Core {

// Folders for the user's own state, which may name servers, tables and accounts.
class PrivateFolder {
public:
    // Creates the folder and any missing parents, each new one readable by the user only (0700);
    // folders already there keep their mode. Throws IOException (UnauthorizedAccessException when
    // refused) naming the part that could not be made, such as a file standing where a folder must be.
    static void Create(const QString& folder);
};

} // namespace Tessary::Platform::Core
