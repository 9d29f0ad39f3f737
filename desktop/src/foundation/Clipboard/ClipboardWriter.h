#pragma once

#include <QString>

namespace Tessary::Core::Clipboard {

// Puts text on the system clipboard marked as secret, so that clipboard managers and clipboard
// history leave it out.
class ClipboardWriter {
public:
    // True once the text and the marker are on the clipboard; throws InvalidOperationException
    // "Could not set the clipboard text." otherwise. Call it on the application's UI thread.
    static bool SetText(const QString& text);
};

} // namespace Tessary::Core::Clipboard
