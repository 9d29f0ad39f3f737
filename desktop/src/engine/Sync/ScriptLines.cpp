#include "engine/Sync/ScriptLines.h"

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

bool ScriptLines::IsBreak(QChar c) noexcept
{
    return c == u'\r' || c == u'\n' || c == QChar(0x85) || c == QChar(0x2028) || c == QChar(0x2029);
}

QList<QStringView> ScriptLines::Split(QStringView text)
{
    QList<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (IsBreak(text[i])) {
            lines.append(text.sliced(start, i - start));
            start = i + 1;
        }
    }
    lines.append(text.sliced(start));
    return lines;
}

bool ScriptLines::IsBatchSeparator(QStringView line)
{
    QStringView rest = TrimStart(line);
    if (rest.size() < 2 || rest.first(2).compare(u"GO", Qt::CaseInsensitive) != 0)
        return false;
    rest = TrimStart(rest.sliced(2));
    qsizetype i = 0;
    while (i < rest.size() && rest[i].isDigit())
        ++i;
    return TrimStart(rest.sliced(i)).isEmpty();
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
