#include "support/engine/FakeSql.h"

#include "platform/core/Exceptions.h"

namespace Tessary::Rowsmith::Testing {
namespace {

class Side : public RowConnection {
public:
    Side(ScriptedConnection& inner, std::shared_ptr<ScriptLog> log, QString name)
        : m_inner(inner), m_log(std::move(log)), m_name(std::move(name)) {}
    ~Side() override { m_log->Add(QStringLiteral("close ") + m_name); }
    std::unique_ptr<RowCommand> CreateCommand(const QString& text) override { return m_inner.CreateCommand(text); }

private:
    ScriptedConnection& m_inner;
    std::shared_ptr<ScriptLog> m_log;
    QString m_name;
};

} // namespace

Sql::Schema::DatabaseSchema FakeSql::ReadSchemaAsync(const Sql::SqlTarget& side, Platform::Core::CancellationToken token)
{
    {
        std::lock_guard lock(m_lock);
        log->Add(QStringLiteral("schema ") + side.Database);
    }
    if (onSchema)
        onSchema(side);
    Platform::Core::ThrowIfCancellationRequested(token);
    return schema ? schema(side) : Sql::Schema::DatabaseSchema{};
}

std::unique_ptr<RowConnection> FakeSql::OpenAsync(const Sql::SqlTarget& side, Platform::Core::CancellationToken)
{
    std::lock_guard lock(m_lock);
    log->Add(QStringLiteral("open ") + side.Database);
    if (failOpen.contains(side.Database))
        throw Platform::Core::InvalidOperationException(QStringLiteral("Can not open ") + side.Database + u'.');
    if (open)
        if (auto own = open(side))
            return own;
    return std::make_unique<Side>(side.Database == sourceDatabase ? source : target, log, side.Database);
}

} // namespace Tessary::Rowsmith::Testing
