#include "assistant/AssistantPrompt.h"

#include "assistant/OneLine.h"
#include "foundation/Diagnostics/SecretScrubber.h"

#include <QList>
#include <QStringList>

#include <algorithm>

namespace Tessary::Assistant {

using Core::Diagnostics::SecretScrubber;

namespace {

const QString Crlf = QStringLiteral("\r\n");

bool IsBlank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

std::optional<QString> Scrubbed(const std::optional<QString>& text)
{
    if (IsBlank(text))
        return std::nullopt;
    return SecretScrubber::Scrub(text);
}

struct Section {
    QString Name;
    QString Value;
};

} // namespace

const QString& AssistantPrompt::TrimmingNote()
{
    static const QString note = QStringLiteral(
        "(the list is trimmed here, as it was too long; it keeps the selection and what it links to; ask for a "
        "missing object rather than guess)");
    return note;
}

AssistantContext AssistantPrompt::Scrub(const AssistantContext& c)
{
    return AssistantContext{SecretScrubber::Scrub(c.Tool), Scrubbed(c.Platform), Scrubbed(c.Dialect),
                            Scrubbed(c.SignedInAs),        Scrubbed(c.Server),   Scrubbed(c.Database),
                            Scrubbed(c.Target),            Scrubbed(c.Selection), Scrubbed(c.Objects),
                            Scrubbed(c.Differences),       Scrubbed(c.Statistics), Scrubbed(c.Rules),
                            Scrubbed(c.Output)};
}

void AssistantPrompt::Line(QString& builder, const QString& name, const std::optional<QString>& value)
{
    if (IsBlank(value))
        return;
    // A name holding a line break could otherwise end the context or start a section of its own.
    builder += name + QStringLiteral(": ") + OneLine(value->trimmed()) + Crlf;
}

QString AssistantPrompt::Fit(const QString& text, qsizetype room)
{
    if (text.size() <= room)
        return text;
    const qsizetype cut = std::max<qsizetype>(0, room - (SmallestRoom + 1));
    const qsizetype limit = std::min(text.size() - 1, cut);
    const qsizetype lineEnd = text.lastIndexOf(u'\n', limit);
    if (lineEnd > 0)
        return text.left(lineEnd) + u'\n' + TrimmingNote();
    return TrimmingNote();
}

QString AssistantPrompt::ContextBlock(const AssistantContext& context, const QString& task)
{
    const AssistantContext c = Scrub(context);
    QString head = QStringLiteral("CONTEXT") + Crlf + QStringLiteral("Tool: ") + OneLine(c.Tool.value_or(QString())) + Crlf;
    Line(head, QStringLiteral("Platform"), c.Platform);
    Line(head, QStringLiteral("Dialect"), c.Dialect);
    Line(head, QStringLiteral("Signed in as"), c.SignedInAs);
    if (!IsBlank(c.Server) || !IsBlank(c.Database)) {
        QList<QString> parts;
        if (!IsBlank(c.Server))
            parts.append(QStringLiteral("server ") + OneLine(*c.Server));
        if (!IsBlank(c.Database))
            parts.append(QStringLiteral("database ") + OneLine(*c.Database));
        head += QStringLiteral("Connection: ") + parts.join(QStringLiteral(", ")) + Crlf;
    }
    Line(head, QStringLiteral("Target"), c.Target);
    Line(head, QStringLiteral("Selection"), c.Selection);
    const QString tail = QStringLiteral("Task: ") + SecretScrubber::Scrub(task).trimmed() + QStringLiteral("\nEND CONTEXT");

    QList<Section> sections;
    const std::pair<const char*, const std::optional<QString>*> named[] = {
        {"Objects", &c.Objects}, {"Differences", &c.Differences}, {"Statistics", &c.Statistics},
        {"Rules", &c.Rules},     {"Output", &c.Output}};
    for (const auto& [name, value] : named)
        if (!IsBlank(*value))
            sections.append(Section{QString::fromLatin1(name), (*value)->trimmed()});

    QString body;
    for (qsizetype i = 0; i < sections.size(); ++i) {
        const Section& section = sections[i];
        qsizetype reserve = 0;
        for (qsizetype later = i + 1; later < sections.size(); ++later)
            reserve += std::min(ReserveCap, sections[later].Name.size() + sections[later].Value.size() + 3);
        const qsizetype room =
            Budget - head.size() - tail.size() - body.size() - reserve - section.Name.size() - 3;
        if (section.Value.size() <= room)
            body += section.Name + QStringLiteral(":\n") + section.Value + u'\n';
        else if (room > SmallestRoom)
            body += section.Name + QStringLiteral(":\n") + Fit(section.Value, room) + u'\n';
    }
    QString block = head + body + tail;
    block.replace(Crlf, QStringLiteral("\n"));
    return block;
}

} // namespace Tessary::Assistant
