#pragma once

#include "sql-access/Schema/ExtendedProperty.h"
#include "sql-access/Schema/SchemaDateTime.h"

#include <QList>
#include <QString>
#include <QtGlobal>
#include <optional>

namespace Tessary::Sql::Schema {

// Value is "ON" or "OFF" for an on/off option, else the option's value as text.
struct DatabaseOption {
    QString Name{};
    QString Value{};

    friend bool operator==(const DatabaseOption&, const DatabaseOption&) = default;
    QString ToString() const;
};

struct DatabaseFile {
    QString Name{};
    QString Type{}; // ROWS, LOG, ...
    std::optional<QString> FileGroup{}; // none for the log
    qint64 SizeMb = 0;
    std::optional<qint64> MaxSizeMb{}; // none for unlimited growth
    qint64 Growth = 0;               // megabytes, or percent when GrowthIsPercent
    bool GrowthIsPercent = false;

    friend bool operator==(const DatabaseFile&, const DatabaseFile&) = default;
    QString ToString() const;
};

struct DatabaseProperties {
    QString Collation{};
    qint32 CompatibilityLevel = 0;
    QString RecoveryModel{};
    SchemaDateTime Created{};
    std::optional<QString> Edition{};
    std::optional<QString> ServiceObjective{};
    std::optional<QString> Description{};
    QList<DatabaseFile> Files{}; // by file id
    QList<ExtendedProperty> ExtendedProperties{};
    QList<DatabaseOption> Options{}; // up to 27, in a fixed order

    friend bool operator==(const DatabaseProperties&, const DatabaseProperties&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
