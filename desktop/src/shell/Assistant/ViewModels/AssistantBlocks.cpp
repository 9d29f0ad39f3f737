#include "shell/Assistant/ViewModels/AssistantBlocks.h"

#include "assistant/OneLine.h"
#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"

#include <QStringList>

namespace Tessary::Desktop::ViewModels {
namespace {

const QString Fence = QStringLiteral("```");

void AddProse(QList<AssistantBlock>& blocks, QStringList& prose)
{
    const QString text = prose.join(u'\n').trimmed();
    if (!text.isEmpty())
        blocks.append(AssistantBlock{false, QString(), text});
    prose.clear();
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

QList<AssistantBlock> AssistantBlocks::Split(const QString& text)
{
    QString normalised = text;
    normalised.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    const QStringList lines = normalised.split(u'\n');

    QList<AssistantBlock> blocks;
    QStringList prose;
    std::optional<QStringList> code;
    QString language;
    for (const QString& line : lines) {
        if (code) {
            if (line.trimmed() == Fence) {
                blocks.append(AssistantBlock{true, language, code->join(u'\n')});
                code.reset();
            } else {
                code->append(line);
            }
        } else if (line.size() >= 3 && line.startsWith(Fence)) {
            AddProse(blocks, prose);
            code.emplace();
            language = line.mid(3).trimmed();
        } else {
            prose.append(line);
        }
    }
    if (code)
        blocks.append(AssistantBlock{true, language, code->join(u'\n')});
    AddProse(blocks, prose);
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
