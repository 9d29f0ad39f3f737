#pragma once

#include <QString>

namespace Tessary::Desktop::Settings {

// Small state files: written whole and atomically, and set aside when they cannot be read.
class StoreFile {
public:
    // Makes the file's folder, writes the text (UTF-8, no byte-order mark) to
    // "<path>.<32 hex digits>.tmp" beside it and moves that over path. On failure the temporary
    // file is gone and the IOException or UnauthorizedAccessException reaches the caller.
    static void Write(const QString& path, const QString& text);

    // Copies path to "<path>.damaged", replacing an older copy; failures are ignored.
    static void KeepDamaged(const QString& path);
};

} // namespace Tessary::Desktop::Settings
