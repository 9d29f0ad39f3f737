#pragma once

#include "assistant/AssistantSettingsFile.h"

#include <QByteArray>

#include <optional>

namespace Tessary::Assistant {

// How "assistant.json" is read and written: members "provider", "endpoint", "model" by exact name,
// others ignored; written indented with CRLF, default escaping, absent members left out.
class AssistantJsonContext {
public:
    // None for the JSON literal null; a text that is not JSON or does not fit the shape throws
    // JsonException.
    static std::optional<AssistantSettingsFile> Read(const QByteArray& utf8);

    // The whole file, ending with a CRLF after the closing brace.
    static QByteArray Write(const AssistantSettingsFile& file);
};

} // namespace Tessary::Assistant
