#pragma once

#include "shell/Assistant/ViewModels/AssistantBlock.h"
#include "shell/Assistant/ViewModels/AssistantSpan.h"

#include <QList>
#include <QString>

namespace Tessary::Desktop::ViewModels {

// The text functions that cut a message into what the panel shows.
class AssistantBlocks {
public:
    // Prose and fenced code blocks; a fence opens only at a line's first character, an unclosed
    // one runs to the end, and blank lines never make blocks of their own. lastStart (when given)
    // receives where the line that began the last block starts: text appended later can change
    // only that block and add new ones, so splitting again from there gives the same blocks.
    static QList<AssistantBlock> Split(const QString& text, qsizetype* lastStart = nullptr);
    // Plain and inline-code spans of a prose block; "``" and a lone backtick stay plain.
    static QList<AssistantSpan> Spans(const QString& text);
    // One "name: value" line per argument, each value as the action reads it: strings decoded and
    // without quotes, array items joined with ", ", numbers and literals as written; a line break
    // inside a value is shown escaped. Arguments that are not a JSON object come back unchanged.
    static QString ArgumentLines(const QString& arguments);
};

} // namespace Tessary::Desktop::ViewModels
