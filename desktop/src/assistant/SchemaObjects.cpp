#include "assistant/SchemaObjects.h"

#include "assistant/OneLine.h"
#include "platform/core/OrdinalText.h"

#include <QSet>

#include <algorithm>

namespace Tessary::Assistant {

using namespace Sql::Schema;
namespace Ordinal = Platform::Core::OrdinalText;

namespace {

// A note of this length stays free at the end so the count of left-out objects always fits.
constexpr qsizetype NoteRoom = 175;

struct Entry {
    QString Name;
    QString Text;
    int Rank = 2;
};

QString Joined(const QList<QString>& parts, QStringView separator)
{
    QString text;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

// Names and definitions come from the database, which anyone with DDL rights shapes: each is kept
// to one line so it cannot end an entry or the context.
QList<QString> OneLines(const QList<QString>& parts)
{
    QList<QString> lines;
    lines.reserve(parts.size());
    for (const QString& part : parts)
        lines.append(OneLine(part));
    return lines;
}

// The full names compared ignoring case, kept upper-cased.
class NameSet {
public:
    void Add(const QString& name) { m_names.insert(Ordinal::ToUpper(name)); }
    bool Contains(const QString& name) const { return m_names.contains(Ordinal::ToUpper(name)); }

private:
    QSet<QString> m_names;
};

} // namespace

QString SchemaObjects::Describe(const std::optional<QString>& description)
{
    if (!description || description->trimmed().isEmpty())
        return {};
    return QStringLiteral(": \"") + OneLine(description->trimmed()) + u'"';
}

QString SchemaObjects::Column(const ColumnInfo& column)
{
    QList<QString> parts{OneLine(column.Name) + u' ' + OneLine(column.Type) + u' ' +
                         (column.Nullable ? QStringLiteral("null") : QStringLiteral("not null"))};
    if (column.IsIdentity)
        parts.append(QStringLiteral("identity"));
    if (column.Computed)
        parts.append(QStringLiteral("computed as ") + OneLine(*column.Computed));
    if (column.Default)
        parts.append(QStringLiteral("default ") + OneLine(*column.Default));
    return Joined(parts, u", ") + Describe(column.Description);
}

QString SchemaObjects::Table(const TableInfo& table)
{
    QString text = OneLine(table.FullName()) + QStringLiteral(" (") + ToString(table.Kind).toLower() + u')' +
                   Describe(table.Description) + u'\n';
    for (const ColumnInfo& column : table.Columns)
        text += QStringLiteral("  ") + Column(column) + u'\n';
    for (const IndexInfo& index : table.Indexes) {
        if (!index.IsPrimaryKey && !index.IsUnique)
            continue;
        QList<QString> keys;
        for (const IndexColumn& key : index.KeyColumns())
            keys.append(key.Name);
        text += QStringLiteral("  ") + (index.IsPrimaryKey ? QStringLiteral("PK") : QStringLiteral("unique")) + u' ' +
                OneLine(index.Name) + QStringLiteral(" (") + Joined(OneLines(keys), u", ") + QStringLiteral(")\n");
    }
    for (const ForeignKeyInfo& key : table.ForeignKeys)
        text += QStringLiteral("  FK ") + OneLine(key.Name) + QStringLiteral(" (") + Joined(OneLines(key.Columns), u", ") +
                QStringLiteral(") -> ") + OneLine(key.ReferencedFullName()) + QStringLiteral(" (") +
                Joined(OneLines(key.ReferencedColumns), u", ") + QStringLiteral(")\n");
    for (const CheckConstraintInfo& check : table.CheckConstraints)
        text += QStringLiteral("  check ") + OneLine(check.Name) + QStringLiteral(": ") + OneLine(check.Definition) + u'\n';
    return text;
}

QString SchemaObjects::View(const ViewInfo& view)
{
    QString text = OneLine(view.FullName()) + QStringLiteral(" (view)") + Describe(view.Description) + u'\n';
    for (const ColumnInfo& column : view.Columns)
        text += QStringLiteral("  ") + Column(column) + u'\n';
    return text;
}

QString SchemaObjects::Routine(const RoutineInfo& routine)
{
    QString text = OneLine(routine.FullName()) + QStringLiteral(" (") +
                   (routine.IsProcedure() ? QStringLiteral("procedure") : QStringLiteral("function")) + u')';
    if (!routine.Parameters.isEmpty()) {
        QList<QString> parameters;
        for (const ParameterInfo& parameter : routine.Parameters)
            parameters.append(OneLine(parameter.Name) + u' ' + OneLine(parameter.Type) +
                              (parameter.IsOutput ? QStringLiteral(" output") : QString()));
        text += QStringLiteral(": ") + Joined(parameters, u", ");
    }
    if (routine.ReturnType)
        text += QStringLiteral(" returns ") + OneLine(*routine.ReturnType);
    return text + Describe(routine.Description) + u'\n';
}

bool SchemaObjects::Matches(const QString& name, const QString& selection)
{
    if (Ordinal::EqualsIgnoreCase(name, selection))
        return true;
    const QString dotted = u'.' + selection;
    if (name.size() >= dotted.size() && Ordinal::EqualsIgnoreCase(QStringView(name).right(dotted.size()), dotted))
        return true;
    QString bare = selection;
    bare.remove(u'[').remove(u']');
    return Ordinal::EqualsIgnoreCase(name, bare);
}

QList<QString> SchemaObjects::Order(const DatabaseSchema& schema, const std::optional<QString>& selection)
{
    QList<Entry> entries;
    for (const TableInfo& table : schema.Tables)
        entries.append({table.FullName(), Table(table)});
    for (const ViewInfo& view : schema.Views)
        entries.append({view.FullName(), View(view)});
    for (const RoutineInfo& routine : schema.Routines)
        entries.append({routine.FullName(), Routine(routine)});

    const QString picked = selection.value_or(QString()).trimmed();
    if (!picked.isEmpty()) {
        NameSet selected;
        for (const Entry& entry : entries)
            if (Matches(entry.Name, picked))
                selected.Add(entry.Name);
        NameSet linked;
        for (const TableInfo& table : schema.Tables) {
            for (const ForeignKeyInfo& key : table.ForeignKeys) {
                if (selected.Contains(table.FullName()))
                    linked.Add(key.ReferencedFullName());
                if (selected.Contains(key.ReferencedFullName()))
                    linked.Add(table.FullName());
            }
        }
        for (const DependencyInfo& dependency : schema.Dependencies) {
            const QString referenced =
                dependency.ReferencedSchema.value_or(QStringLiteral("dbo")) + u'.' + dependency.ReferencedName;
            if (selected.Contains(dependency.Referencing))
                linked.Add(referenced);
            if (selected.Contains(referenced))
                linked.Add(dependency.Referencing);
        }
        for (Entry& entry : entries)
            entry.Rank = selected.Contains(entry.Name) ? 0 : linked.Contains(entry.Name) ? 1 : 2;
        std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) { return a.Rank < b.Rank; });
    }

    QList<QString> texts;
    texts.reserve(entries.size());
    for (const Entry& entry : entries)
        texts.append(entry.Text);
    return texts;
}

QString SchemaObjects::Describe(const DatabaseSchema& schema, const std::optional<QString>& selection, qsizetype limit)
{
    const QList<QString> texts = Order(schema, selection);
    QString text;
    qsizetype written = 0;
    for (const QString& entry : texts) {
        if (text.size() + entry.size() > limit - NoteRoom)
            break;
        text += entry;
        ++written;
    }
    if (written < texts.size())
        text += u'(' + QString::number(texts.size() - written) +
                QStringLiteral(" more objects are not listed, as the list was too long; ask for the ones you need "
                               "rather than guess)\n");
    qsizetype end = text.size();
    while (end > 0 && text[end - 1].isSpace())
        --end;
    text.truncate(end);
    return text;
}

} // namespace Tessary::Assistant
