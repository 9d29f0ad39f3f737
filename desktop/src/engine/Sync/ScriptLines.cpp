#include "engine/Sync/ScriptLines.h"

#include "platform/core/OrdinalText.h"

namespace Tessary::Rowsmith {

namespace {

QStringView TrimStart(QStringView line)
{
    qsizetype i = 0;
    while (i < line.size() && line[i].isSpace())
        ++i;
    return line.sliced(i);
}

bool IsWordCharacter(QChar c) noexcept
{
    return c.isLetterOrNumber() || c == u'_';
}

// The word in any letter case at the start, not followed by more of a word.
bool StartsWithWord(QStringView text, QStringView word)
{
    if (text.size() < word.size() || text.first(word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    return text.size() == word.size() || !IsWordCharacter(text[word.size()]);
}

} // namespace

QList<QStringView> ScriptLines::Split(QStringView text)
{
    QList<QStringView> lines;
    ForEach(text, [&lines](QStringView line) {
        lines.append(line);
        return true;
    });
    return lines;
}

bool ScriptLines::IsBatchSeparator(QStringView line)
{
    // Tools differ in what they accept after GO (a count, a comment, more words) but all of them
    // end the batch there, so every line whose first word is GO counts, whatever follows it.
    const QStringView rest = TrimStart(line);
    if (!Platform::Core::OrdinalText::StartsWithIgnoreCase(rest, u"GO"))
        return false;
    if (rest.size() == 2)
        return true;
    const QChar next = rest[2];
    return next.isSpace() || next.isDigit() || next == u'-' || next == u'/' || next == u';';
}

bool ScriptLines::IsToolCommand(QStringView line)
{
    const QStringView rest = TrimStart(line);
    if (rest.startsWith(u':') || rest.startsWith(u"!!"))
        return true;
    for (QStringView word : {QStringView(u"exit"), QStringView(u"quit"), QStringView(u"reset"), QStringView(u"ed")})
        if (StartsWithWord(rest, word))
            return true;
    return false;
}

} // namespace Tessary::Rowsmith
