#pragma once

#include "engine/RowsmithSql.h"
#include "support/engine/ScriptedRows.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <mutex>

namespace Tessary::Rowsmith::Testing {

// Scripted databases behind the engine's SQL seam: schemas from a function (none: empty), each
// opened side answering from its scripted connection (the source database's from source, every
// other from target), and every schema read, open and close in the shared log.
class FakeSql : public RowsmithSql {
public:
    using SchemaFunction = std::function<Sql::Schema::DatabaseSchema(const Sql::SqlTarget&)>;
    // A connection of the test's own for this side, or null for the scripted one.
    using OpenFunction = std::function<std::unique_ptr<RowConnection>(const Sql::SqlTarget&)>;

    std::shared_ptr<ScriptLog> log = std::make_shared<ScriptLog>();
    ScriptedConnection source{QStringLiteral("source"), log};
    ScriptedConnection target{QStringLiteral("target"), log};
    QString sourceDatabase = QStringLiteral("src");
    QStringList failOpen; // databases whose open throws InvalidOperationException
    std::function<void(const Sql::SqlTarget&)> onSchema;
    SchemaFunction schema;
    OpenFunction open;

    Sql::Schema::DatabaseSchema ReadSchemaAsync(const Sql::SqlTarget& side, Platform::Core::CancellationToken token) override;
    std::unique_ptr<RowConnection> OpenAsync(const Sql::SqlTarget& side, Platform::Core::CancellationToken token) override;

private:
    // Compares run on worker threads; the log is read once they are done.
    std::mutex m_lock;
};

} // namespace Tessary::Rowsmith::Testing
