#pragma once

#include "engine/DataValue.h"
#include "engine/Sync/ISyncWriter.h"
#include "engine/ValueKind.h"

#include <QList>
#include <QString>

#include <optional>

// An in-memory table that executes exactly the statement shapes the sync planner writes, with
// SQL Server's rules where they matter to a plan: text compares ignore trailing spaces and, under
// the column's own collation, letter case; a DELETE or UPDATE must hit exactly one row; identity
// columns can not be updated and take explicit values only under IDENTITY_INSERT; a unique key
// refuses a second row with an equal key.
namespace Tessary::Rowsmith::Testing {

struct MemoryColumn {
    QString Name;
    ValueKind Kind = ValueKind::Integer; // Integer or Text
    bool Identity = false;
};

class MemoryTable : public ISyncWriter {
public:
    MemoryTable(QString name, QList<MemoryColumn> columns, QList<int> key, bool uniqueKey)
        : m_name(std::move(name)), m_columns(std::move(columns)), m_key(std::move(key)), m_uniqueKey(uniqueKey) {}

    QList<DataRow> Rows;
    // The row filter the planner may add, "[<column>] = <integer>", and the value it asks for.
    std::optional<std::pair<int, qint64>> Filter;

    // The rows the filter keeps, in the key order the merge expects.
    QList<DataRow> Ordered(bool filtered) const;
    bool Keeps(const DataRow& row) const;
    // Throws std::runtime_error when a row repeats a key that must be unique.
    void CheckUnique() const;

    void BeginAsync(const SyncHeader&, Platform::Core::CancellationToken) override {}
    void CommentAsync(const QString&, Platform::Core::CancellationToken) override {}
    // Throws std::runtime_error for a statement of another shape or one SQL Server would refuse.
    void StatementAsync(const QString& sql, Platform::Core::CancellationToken) override;
    void EndAsync(Platform::Core::CancellationToken) override {}

private:
    struct Term {
        int Column;
        std::optional<DataValue> Value; // none: IS NULL
        bool Binary = false;            // also compared under Latin1_General_BIN2
    };
    class Parser;

    int ColumnNamed(const QString& name) const;
    bool Matches(const DataRow& row, const QList<Term>& terms) const;
    int OnlyRow(const QList<Term>& terms, const QString& sql) const;

    QString m_name;
    QList<MemoryColumn> m_columns;
    QList<int> m_key;
    bool m_uniqueKey;
    bool m_identityInsert = false;
};

} // namespace Tessary::Rowsmith::Testing
