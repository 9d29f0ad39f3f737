#pragma once

#include <QByteArray>
#include <QString>

namespace Tessary::Platform::Core {

// Whole-file writes that never leave a half-written target behind.
class AtomicFile {
public:
    // Writes the bytes to "<file>.<32 lower-case hex digits>.tmp" in the target's folder, flushes
    // them to disk and moves that file over the target, replacing it; a replaced file keeps its
    // permission bits. A path that is a symbolic link writes the file the link leads to and the
    // link stays. On any failure the temporary file is deleted, the target is left as it was,
    // and an IOException (UnauthorizedAccessException when access is refused) says what failed.
    static void WriteAllBytes(const QString& path, const QByteArray& bytes);

    // The temporary name WriteAllBytes uses for a target path; a fresh random name each call.
    static QString TemporaryPathFor(const QString& path);

    // Deletes the temporary files that interrupted writes of this path left behind: plain files
    // named exactly as TemporaryPathFor names them, beside the path and beside the file its link
    // leads to. Nothing else is touched; failures are ignored.
    static void RemoveLeftovers(const QString& path);
};

} // namespace Tessary::Platform::Core
