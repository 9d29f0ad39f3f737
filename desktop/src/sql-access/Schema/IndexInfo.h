#pragma once

#include <QList>
#include <QString>
#include <optional>

namespace Tessary::Sql::Schema {

// Graph tables' internal columns appear as "$node_id", "$edge_id", "$from_id" and "$to_id".
struct IndexColumn {
    QString Name{};
    bool IsDescending = false;
    bool IsIncluded = false;

    friend bool operator==(const IndexColumn&, const IndexColumn&) = default;
    QString ToString() const;
};

struct IndexInfo {
    QString Name{};
    QString Type{}; // CLUSTERED, NONCLUSTERED, CLUSTERED COLUMNSTORE, XML, SPATIAL, ...
    bool IsUnique = false;
    bool IsPrimaryKey = false;
    bool IsUniqueConstraint = false;
    bool IsDisabled = false;
    std::optional<QString> Filter{};
    QList<IndexColumn> Columns{}; // key columns in key order, then the included ones

    // The key (not included) columns, in the order of Columns.
    QList<IndexColumn> KeyColumns() const;
    QList<IndexColumn> IncludedColumns() const;
    // Type begins with "CLUSTERED": a clustered columnstore counts, NONCLUSTERED does not.
    bool IsClustered() const;

    friend bool operator==(const IndexInfo&, const IndexInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
