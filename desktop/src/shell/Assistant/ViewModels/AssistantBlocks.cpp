#include "shell/Assistant/ViewModels/AssistantBlocks.h"

#include "assistant/OneLine.h"
#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"

#include <QStringList>

namespace Tessary::Desktop::ViewModels {
namespace {

const QString Fence = QStringLiteral("```");

// Whether the lines made a block: blank lines alone make none.
bool AddProse(QList<AssistantBlock>& blocks, QStringList& prose)
{
    const QString text = prose.join(u'\n').trimmed();
    prose.clear();
    if (text.isEmpty())
        return false;
    blocks.append(AssistantBlock{false, QString(), text});
    return true;
}

// A value as an action reads it: strings decoded (so "\u0064bo" shows as the "dbo" that runs) and
// kept to one line, so one argument cannot pass for another; arrays and objects item by item;
// numbers and the literals as the model wrote them.
QString Shown(const Platform::Core::JsonValue& value, const QByteArray& utf8)
{
    if (value.IsString())
        return Assistant::OneLine(value.AsString());
    if (value.IsArray()) {
        QStringList items;
        for (const Platform::Core::JsonValue& item : value.Items())
            items.append(item.IsArray() ? u'[' + Shown(item, utf8) + u']' : Shown(item, utf8));
        return items.join(QStringLiteral(", "));
    }
    if (value.IsObject()) {
        QStringList members;
        for (const auto& [name, member] : value.Members())
            members.append(Assistant::OneLine(name) + QStringLiteral(": ") +
                           (member.IsArray() ? u'[' + Shown(member, utf8) + u']' : Shown(member, utf8)));
        return u'{' + members.join(QStringLiteral(", ")) + u'}';
    }
    return QString::fromUtf8(utf8.mid(value.SourceStart(), value.SourceEnd() - value.SourceStart())).trimmed();
}

} // namespace

QList<AssistantBlock> AssistantBlocks::Split(const QString& text, qsizetype* lastStart)
{
    QList<AssistantBlock> blocks;
    qsizetype last = 0;
    QStringList prose;
    qsizetype proseStart = 0;
    std::optional<QStringList> code;
    qsizetype codeStart = 0;
    QString language;
    const auto addProse = [&] {
        if (AddProse(blocks, prose))
            last = proseStart;
    };
    qsizetype start = 0;
    while (start <= text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        const bool complete = end >= 0;
        if (!complete)
            end = text.size();
        // A CR before the line feed is part of the line end (CRLF); a lone CR stays in the text.
        const qsizetype length = end - start - (complete && end > start && text.at(end - 1) == u'\r' ? 1 : 0);
        const QString line = text.mid(start, length);
        if (code) {
            if (line.trimmed() == Fence) {
                blocks.append(AssistantBlock{true, language, code->join(u'\n')});
                last = codeStart;
                code.reset();
            } else {
                code->append(line);
            }
        } else if (line.size() >= 3 && line.startsWith(Fence)) {
            addProse();
            code.emplace();
            codeStart = start;
            language = line.mid(3).trimmed();
        } else {
            if (prose.isEmpty())
                proseStart = start;
            prose.append(line);
        }
        start = end + 1;
    }
    if (code) {
        blocks.append(AssistantBlock{true, language, code->join(u'\n')});
        last = codeStart;
    }
    addProse();
    if (lastStart)
        *lastStart = last;
    return blocks;
}

QList<AssistantSpan> AssistantBlocks::Spans(const QString& text)
{
    QList<AssistantSpan> spans;
    qsizetype position = 0;
    while (position < text.size()) {
        const qsizetype open = text.indexOf(u'`', position);
        const qsizetype close = open < 0 ? -1 : text.indexOf(u'`', open + 1);
        if (close < 0) {
            spans.append(AssistantSpan{false, text.mid(position)});
            break;
        }
        if (open > position)
            spans.append(AssistantSpan{false, text.mid(position, open - position)});
        if (close == open + 1)
            spans.append(AssistantSpan{false, QStringLiteral("``")});
        else
            spans.append(AssistantSpan{true, text.mid(open + 1, close - open - 1)});
        position = close + 1;
    }
    return spans;
}

QString AssistantBlocks::ArgumentLines(const QString& arguments)
{
    const QByteArray utf8 = arguments.trimmed().isEmpty() ? QByteArray("{}") : arguments.toUtf8();
    Platform::Core::JsonValue root;
    try {
        root = Platform::Core::JsonReader::Parse(utf8);
    } catch (const Platform::Core::JsonException&) {
        return arguments;
    }
    if (!root.IsObject())
        return arguments;
    QStringList lines;
    for (const auto& [name, value] : root.Members())
        lines.append(Assistant::OneLine(name) + QStringLiteral(": ") + Shown(value, utf8));
    return lines.join(u'\n');
}

} // namespace Tessary::Desktop::ViewModels
