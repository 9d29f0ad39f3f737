#pragma once

#include "sql-access/Schema/DatabaseSchema.h"

#include <QList>
#include <QString>

#include <optional>

namespace Tessary::Assistant {

// The schema text the assistant reads: one entry per table, view and routine, the selection and
// what links to it first, cut to a limit of characters with a note of how many were left out.
class SchemaObjects {
public:
    static QString Describe(const Sql::Schema::DatabaseSchema& schema, const std::optional<QString>& selection,
                            qsizetype limit);
    // The entries' texts in the order they are listed.
    static QList<QString> Order(const Sql::Schema::DatabaseSchema& schema, const std::optional<QString>& selection);
    // The full name is the selection: equal, ending in "." + selection, or equal to it without
    // brackets; all ignoring case.
    static bool Matches(const QString& name, const QString& selection);

    static QString Table(const Sql::Schema::TableInfo& table);
    static QString Column(const Sql::Schema::ColumnInfo& column);
    static QString View(const Sql::Schema::ViewInfo& view);
    static QString Routine(const Sql::Schema::RoutineInfo& routine);
    // "" for a blank description, else ": " and the trimmed description in double quotes.
    static QString Describe(const std::optional<QString>& description);
};

} // namespace Tessary::Assistant
