#pragma once

#include "engine/RowConnection.h"
#include "engine/RowReader.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <mutex>
#include <optional>

// Scripted sides for merge tests: each command a connection makes answers with the next script,
// and every step (execute, cancel, dispose) lands in one shared log.
namespace Tessary::Rowsmith::Testing {

struct RowScript {
    QList<DataRow> Rows;
    // After this many rows the next read fails with a SQL Server error carrying ErrorMessage.
    std::optional<int> FailAfter;
    QString ErrorMessage = QStringLiteral("A server error.");
    bool FailOnExecute = false;
    // When set, the reader gives these column layouts and raw bytes made from the values.
    QList<QByteArray> Layouts;
};

struct ScriptLog {
    // Workers add events while a test may be waiting for one: both go through the lock.
    void Add(const QString& event)
    {
        std::lock_guard lock(m_lock);
        Events.append(event);
    }
    QStringList Seen() const
    {
        std::lock_guard lock(m_lock);
        return Events;
    }

    QStringList Events;
    QStringList Statements;
    int Decodes = 0; // typed reads of non-NULL values

private:
    mutable std::mutex m_lock;
};

class ScriptedConnection : public RowConnection {
public:
    ScriptedConnection(QString side, std::shared_ptr<ScriptLog> log) : m_side(std::move(side)), m_log(std::move(log)) {}

    void Answer(RowScript script) { m_scripts.append(std::move(script)); }
    void Answer(QList<DataRow> rows)
    {
        RowScript script;
        script.Rows = std::move(rows);
        Answer(std::move(script));
    }
    std::unique_ptr<RowCommand> CreateCommand(const QString& text) override;

private:
    QString m_side;
    std::shared_ptr<ScriptLog> m_log;
    QList<RowScript> m_scripts;
};

// A script whose reads fail with a server error after the given number of rows.
RowScript Failing(QList<DataRow> rows, int after, QString message);
// A script whose reader gives column layouts and raw bytes.
RowScript WithLayouts(QList<DataRow> rows, QList<QByteArray> layouts);

// Values of one row, one per column.
DataRow Row(std::initializer_list<DataValue> values);

} // namespace Tessary::Rowsmith::Testing
