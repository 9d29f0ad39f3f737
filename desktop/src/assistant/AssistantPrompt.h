#pragma once

#include "assistant/AssistantContext.h"

#include <QString>

#include <optional>

namespace Tessary::Assistant {

// The CONTEXT block of a request, within a fixed budget of characters.
class AssistantPrompt {
public:
    // The whole block counts at most this many characters (before line ends are normalised),
    // unless its head and task alone do.
    static constexpr qsizetype Budget = 32768;
    // The most that one later section keeps free for itself.
    static constexpr qsizetype ReserveCap = 2048;
    // A section that does not fit is left out when its room is this or less.
    static constexpr qsizetype SmallestRoom = 135;

    static const QString& TrimmingNote();

    static QString ContextBlock(const AssistantContext& context, const QString& task);
    // Tool always a text (empty when none); the other fields none when blank, else scrubbed.
    static AssistantContext Scrub(const AssistantContext& context);
    // Appends "name: value" and CRLF when the value is not blank.
    static void Line(QString& builder, const QString& name, const std::optional<QString>& value);
    // The text cut to its room at a line end, with the trimming note.
    static QString Fit(const QString& text, qsizetype room);
};

} // namespace Tessary::Assistant
