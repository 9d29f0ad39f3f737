#include "engine/RowsmithProject.h"

#include "engine/RowFilter.h"
#include "engine/RowsmithProjectException.h"
#include "engine/RowsmithProjectFile.h"
#include "platform/core/AtomicFile.h"
#include "platform/core/Exceptions.h"
#include "platform/core/JsonReader.h"
#include "platform/core/OrdinalText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>

#include <algorithm>

namespace Tessary::Rowsmith {

namespace {

namespace Ordinal = Platform::Core::OrdinalText;
using Sql::SqlSignIn;
using Sql::SqlTarget;

const QString Suffix = QStringLiteral(".rowsmith.json");

QString FullPath(const QString& path) { return QDir::cleanPath(QFileInfo(path).absoluteFilePath()); }

bool Blank(const std::optional<QString>& text) { return !text || text->trimmed().isEmpty(); }

QString Quoted(const char* name) { return u'"' + QString::fromLatin1(name) + u'"'; }

SqlTarget ReadTarget(const QString& path, const std::optional<RowsmithProjectDatabase>& database, const char* name,
                     const char* role)
{
    const QString side = QString::fromLatin1(name);
    if (!database)
        throw RowsmithProjectException(path, QStringLiteral("give the ") + Quoted(name) + QStringLiteral(": ") +
                                                 QString::fromLatin1(role) + QStringLiteral(", with its \"server\" and \"database\"."));
    if (Blank(database->Server) || Blank(database->Database))
        throw RowsmithProjectException(path, QStringLiteral("the ") + side + QStringLiteral(" needs a \"server\" and a \"database\"."));
    const QString signIn = database->SignIn.value_or(QStringLiteral("entra")).trimmed().toLower();
    SqlTarget target{database->Server->trimmed(), database->Database->trimmed(), SqlSignIn::Entra,
                     database->TrustServerCertificate, std::nullopt};
    if (signIn == u"windows") {
        target.SignIn = SqlSignIn::Windows;
    } else if (signIn == u"sql") {
        target.SignIn = SqlSignIn::SqlLogin;
        if (Blank(database->User))
            throw RowsmithProjectException(path, QStringLiteral("the ") + side +
                                                     QStringLiteral(" signs in with sql, so it needs a \"user\". The password is never kept in a project file."));
        target.UserName = database->User->trimmed();
    } else if (signIn != u"entra") {
        throw RowsmithProjectException(path, QStringLiteral("signIn for the ") + side + QStringLiteral(" must be entra, windows or sql."));
    }
    return target;
}

template <class Map>
QString TableName(const QString& path, const QString& name, const Map& seen, const char* section)
{
    if (name.trimmed().isEmpty())
        throw RowsmithProjectException(path, QStringLiteral("every table under ") + Quoted(section) +
                                                 QStringLiteral(" needs its two-part name, such as dbo.Customer."));
    const QString trimmed = name.trimmed();
    // Exact spelling: names that differ only in case are two tables of a case-sensitive database.
    if (seen.Contains(trimmed))
        throw RowsmithProjectException(path, trimmed + QStringLiteral(" is under ") + Quoted(section) + QStringLiteral(" twice."));
    return trimmed;
}

QStringList Patterns(const RowsmithProjectFile::Texts& items)
{
    QStringList patterns;
    if (items)
        for (const auto& item : *items)
            if (!Blank(item))
                patterns.append(item->trimmed());
    return patterns;
}

RowsmithProjectDatabase ToFile(const SqlTarget& target)
{
    RowsmithProjectDatabase database;
    database.Server = target.Server;
    database.Database = target.Database;
    switch (target.SignIn) {
    case SqlSignIn::Windows: database.SignIn = QStringLiteral("windows"); break;
    case SqlSignIn::SqlLogin:
        database.SignIn = QStringLiteral("sql");
        database.User = target.UserName;
        break;
    default: database.SignIn = QStringLiteral("entra"); break;
    }
    database.TrustServerCertificate = target.TrustServerCertificate;
    return database;
}

template <class Map>
QList<typename Map::Entry> SortedByName(const Map& map)
{
    QList<typename Map::Entry> entries(map.begin(), map.end());
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return Ordinal::CompareIgnoreCase(a.first, b.first) < 0; });
    return entries;
}

// A byte-order mark selects the encoding and is dropped; without one the text is UTF-8.
QString Decode(const QByteArray& bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8), QStringConverter::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

Rowsmith::MatchOptions RowsmithProject::MatchOptions() const
{
    Rowsmith::MatchOptions options{{}, Include, Exclude};
    for (const auto& [table, columns] : Keys)
        options.Keys.Set(table, columns);
    return options;
}

RowFilters RowsmithProject::Filters() const
{
    RowFilters filters;
    for (const auto& [table, condition] : Where)
        filters.Set(table, condition);
    return filters;
}

RowsmithProject RowsmithProject::LoadAsync(const QString& path, Platform::Core::CancellationToken token)
{
    const QString full = FullPath(path);
    if (!QFileInfo(full).isFile())
        throw Platform::Core::IOException(QStringLiteral("Project file not found: ") + full);
    Platform::Core::ThrowIfCancellationRequested(token);
    QFile file(full);
    if (!file.open(QIODevice::ReadOnly))
        throw Platform::Core::IOException(QStringLiteral("The project file ") + full + QStringLiteral(" can not be read: ") +
                                          file.errorString() + u'.');
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw Platform::Core::IOException(QStringLiteral("The project file ") + full + QStringLiteral(" can not be read: ") +
                                          file.errorString() + u'.');
    Platform::Core::ThrowIfCancellationRequested(token);
    return Parse(Decode(bytes), full);
}

RowsmithProject RowsmithProject::Parse(const QString& json, const QString& path)
{
    if (json.trimmed().isEmpty())
        throw RowsmithProjectException(path, QStringLiteral("the file is empty. A project file is JSON that starts with {."), 1, 1);
    RowsmithProjectFile file;
    try {
        Platform::Core::JsonReadOptions options;
        options.AllowComments = true;
        options.AllowTrailingCommas = true;
        file = RowsmithProjectFile::FromJson(Platform::Core::JsonReader::Parse(json.toUtf8(), options));
    } catch (const Platform::Core::JsonException& e) {
        const qint64 line = e.LineNumber().value_or(0);
        const qint64 position = e.BytePositionInLine().value_or(0);
        if (line == 0 && position == 0) {
            const QString start = json.trimmed().section(u'\n', 0, 0).trimmed().left(40);
            throw RowsmithProjectException(path, QStringLiteral("a project file is JSON that starts with {, but this one starts with \"") +
                                                     start + QStringLiteral("\"."),
                                           1, 1, std::current_exception());
        }
        const QString where = e.Path().isEmpty() ? QStringLiteral("the start of the file") : e.Path();
        throw RowsmithProjectException(path, QStringLiteral("not valid project JSON at ") + where + u'.', static_cast<int>(line + 1),
                                       static_cast<int>(position + 1), std::current_exception());
    }

    RowsmithProject project;
    project.Path = path;
    project.Source = ReadTarget(path, file.Source, "source", "the database to copy rows from");
    project.Target = ReadTarget(path, file.Target, "target", "the database to change to match the source");
    if (Ordinal::EqualsIgnoreCase(project.Source.Server, project.Target.Server) &&
        Ordinal::EqualsIgnoreCase(project.Source.Database, project.Target.Database))
        throw RowsmithProjectException(path, QStringLiteral("the source and target are both ") + project.Source.Database +
                                                 QStringLiteral(" on ") + project.Source.Server +
                                                 QStringLiteral(". Use two different databases."));
    if (file.Keys)
        for (const auto& [name, columns] : *file.Keys) {
            const QString table = TableName(path, name, project.Keys, "keys");
            const QStringList kept = Patterns(columns);
            if (kept.isEmpty())
                throw RowsmithProjectException(path, QStringLiteral("list at least one column for ") + table +
                                                         QStringLiteral(" under \"keys\", or leave it out."));
            project.Keys.Set(table, kept);
        }
    if (file.Where)
        for (const auto& [name, condition] : *file.Where) {
            const QString table = TableName(path, name, project.Where, "where");
            if (Blank(condition))
                throw RowsmithProjectException(path, QStringLiteral("give a SQL condition for ") + table +
                                                         QStringLiteral(" under \"where\", or leave it out."));
            const QString trimmed = condition->trimmed();
            if (const auto problem = RowFilter::Problem(trimmed))
                throw RowsmithProjectException(path, QStringLiteral("the condition for ") + table +
                                                         QStringLiteral(" under \"where\" can not be used: ") + *problem);
            project.Where.Set(table, trimmed);
        }
    project.Include = Patterns(file.Include);
    project.Exclude = Patterns(file.Exclude);
    return project;
}

QString RowsmithProject::ToJson(const SqlTarget& source, const SqlTarget& target, const Rowsmith::MatchOptions& options,
                                const RowFilters& where)
{
    RowsmithProjectFile file;
    file.Source = ToFile(source);
    file.Target = ToFile(target);
    const auto texts = [](const QStringList& list) {
        QList<std::optional<QString>> items(list.begin(), list.end());
        return items;
    };
    if (!options.Include.isEmpty())
        file.Include = texts(options.Include);
    if (!options.Exclude.isEmpty())
        file.Exclude = texts(options.Exclude);
    if (!options.Keys.empty()) {
        file.Keys.emplace();
        for (const auto& [name, columns] : SortedByName(options.Keys))
            file.Keys->append({name, texts(columns)});
    }
    if (!where.empty()) {
        file.Where.emplace();
        for (const auto& [name, condition] : SortedByName(where))
            file.Where->append({name, condition});
    }
    return QString::fromUtf8(file.ToJson()) + QStringLiteral("\r\n");
}

QString RowsmithProject::SaveAsync(const QString& path, const SqlTarget& source, const SqlTarget& target,
                                   const Rowsmith::MatchOptions& options, const RowFilters& where,
                                   Platform::Core::CancellationToken token)
{
    const QString full = FullPath(path);
    const QString text = ToJson(source, target, options, where);
    // Data that would not read back is refused before anything is written.
    Parse(text, full);
    Platform::Core::ThrowIfCancellationRequested(token);
    // Through a temporary file beside it: a save that fails or is cut off leaves the earlier
    // project whole.
    Platform::Core::AtomicFile::WriteAllBytes(full, text.toUtf8());
    return full;
}

QString RowsmithProject::WithSuffix(const QString& name)
{
    if (name.size() >= Suffix.size() && Ordinal::EqualsIgnoreCase(QStringView(name).right(Suffix.size()), Suffix))
        return name;
    QString base = name;
    if (base.size() >= 5 && Ordinal::EqualsIgnoreCase(QStringView(base).right(5), u".json"))
        base.chop(5);
    return base + Suffix;
}

} // namespace Tessary::Rowsmith
