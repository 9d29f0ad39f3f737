#pragma once

#include <QList>
#include <QString>

namespace Tessary::Sql::Schema {

// One clause of an edge constraint: the node tables an edge may connect.
struct EdgeConnection {
    QString FromSchema{};
    QString FromTable{};
    QString ToSchema{};
    QString ToTable{};

    QString FromFullName() const;
    QString ToFullName() const;

    friend bool operator==(const EdgeConnection&, const EdgeConnection&) = default;
    QString ToString() const;
};

struct EdgeConstraintInfo {
    QString Name{};
    QList<EdgeConnection> Connections{}; // in clause order
    QString OnDelete{};
    bool IsDisabled = false;

    friend bool operator==(const EdgeConstraintInfo&, const EdgeConstraintInfo&) = default;
    QString ToString() const;
};

} // namespace Tessary::Sql::Schema
