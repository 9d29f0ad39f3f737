#pragma once

#include <QChar>
#include <QList>
#include <QString>
#include <QStringView>

namespace Tessary::Rowsmith {

// The lines of script text as T-SQL script tools may see them: a line ends at CR, LF, U+0085,
// U+2028 or U+2029, whichever a tool or editor takes for a line break.
class ScriptLines {
public:
    ScriptLines() = delete;

    static bool IsBreak(QChar c) noexcept
    {
        const char16_t u = c.unicode();
        // Most characters lie between CR and U+0085: one comparison pair settles them.
        if (u > u'\r' && u < 0x85) [[likely]]
            return false;
        return u == u'\r' || u == u'\n' || u == 0x85 || u == 0x2028 || u == 0x2029;
    }
    static QList<QStringView> Split(QStringView text);
    // Split without the list: each line to the visitor, in order, until it answers false.
    template <class Visitor>
    static void ForEach(QStringView text, Visitor&& visit)
    {
        qsizetype start = 0;
        const QChar* const data = text.data();
        for (qsizetype i = 0; i < text.size(); ++i)
            if (IsBreak(data[i])) [[unlikely]] {
                if (!visit(text.sliced(start, i - start)))
                    return;
                start = i + 1;
            }
        visit(text.sliced(start));
    }
    // A line whose first word is GO in any case (followed by its end, white space, a digit, -, / or ;).
    static bool IsBatchSeparator(QStringView line);
    // A line that a script tool runs as a command of its own rather than passing it on as T-SQL:
    // one starting with ":" or "!!", or with the word exit, quit, reset or ed.
    static bool IsToolCommand(QStringView line);
};

} // namespace Tessary::Rowsmith
