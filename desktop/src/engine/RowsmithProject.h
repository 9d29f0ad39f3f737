#pragma once

#include "engine/CompareOptions.h"
#include "engine/MatchOptions.h"
#include "platform/core/Cancellation.h"
#include "sql-access/SqlTarget.h"

#include <QString>
#include <QStringList>

namespace Tessary::Rowsmith {

// A project's per-table entries, names as written. Look them up with NameLookup::FindValue
// (ignoring case, the exact spelling first): dbo.Orders and dbo.ORDERS of a case-sensitive
// database each keep their own entry.
using ProjectKeys = KeyChoices;
using ProjectFilters = RowFilters;

// A comparison kept in a "*.rowsmith.json" file: both databases (never a password), the table
// patterns, chosen keys and row filters. Keys and Where hold each table once as spelled.
struct RowsmithProject {
    QString Path{};
    Sql::SqlTarget Source{};
    Sql::SqlTarget Target{};
    QStringList Include{};
    QStringList Exclude{};
    ProjectKeys Keys{};
    ProjectFilters Where{};

    Rowsmith::MatchOptions MatchOptions() const;
    // The row filters as the compare and sync options take them.
    RowFilters Filters() const;

    // Reads and checks the file; RowsmithProjectException for wrong content, IOException when it
    // is missing or can not be read.
    static RowsmithProject LoadAsync(const QString& path, Platform::Core::CancellationToken token);
    static RowsmithProject Parse(const QString& json, const QString& path);
    // Writes the file through a temporary file moved over it, once its text has read back, so a
    // failed save leaves an earlier project whole; gives the full path.
    static QString SaveAsync(const QString& path, const Sql::SqlTarget& source, const Sql::SqlTarget& target,
                             const Rowsmith::MatchOptions& options, const RowFilters& where, Platform::Core::CancellationToken token);
    // The file's text: two-space indents, CR LF, one CR LF at the end.
    static QString ToJson(const Sql::SqlTarget& source, const Sql::SqlTarget& target, const Rowsmith::MatchOptions& options,
                          const RowFilters& where);
    static QString WithSuffix(const QString& name);

    friend bool operator==(const RowsmithProject&, const RowsmithProject&) = default;
};

} // namespace Tessary::Rowsmith
