#include "support/engine/ScriptedRows.h"

#include "engine/DataValues.h"
#include "platform/sqlclient/SqlException.h"


namespace Tessary::Rowsmith::Testing {

namespace {

using Platform::Core::CancellationToken;
using Platform::SqlClient::InvalidCastException;

Platform::SqlClient::SqlException ServerError(int number, const QString& message)
{
    Platform::SqlClient::SqlError error;
    error.Number = number;
    error.Class = 16;
    error.Message = message;
    return Platform::SqlClient::SqlException({error});
}

class ScriptedReader : public RowReader {
public:
    ScriptedReader(QString side, RowScript script, std::shared_ptr<ScriptLog> log)
        : m_side(std::move(side)), m_script(std::move(script)), m_log(std::move(log)) {}
    ~ScriptedReader() override { m_log->Add(m_side + QStringLiteral(" reader disposed")); }

    bool ReadAsync(const CancellationToken& token) override
    {
        // The scripted failure comes first, as a server's "cancelled" error races our own check.
        if (m_script.FailAfter && m_next == *m_script.FailAfter)
            throw ServerError(245, m_script.ErrorMessage);
        Platform::Core::ThrowIfCancellationRequested(token);
        if (m_next >= m_script.Rows.size())
            return false;
        m_current = m_script.Rows[m_next++];
        m_raw.clear();
        return true;
    }
    int FieldCount() const override { return m_current.isEmpty() ? 0 : static_cast<int>(m_current.size()); }
    bool IsDBNull(int i) const override { return IsNull(m_current.at(i)); }

    qint64 GetInt64(int i) const override
    {
        const DataValue& v = Decoded(i);
        if (const auto* n = std::get_if<qint64>(&v))
            return *n;
        if (const auto* n = std::get_if<qint32>(&v))
            return *n;
        throw InvalidCastException(QStringLiteral("Not an integer."));
    }
    double GetDouble(int i) const override
    {
        const DataValue& v = Decoded(i);
        if (const auto* f = std::get_if<float>(&v))
            return *f;
        return Get<double>(i);
    }
    bool GetBoolean(int i) const override { return Get<bool>(i); }
    QString GetString(int i) const override { return Get<QString>(i); }
    QByteArray GetBytes(int i) const override { return Get<QByteArray>(i); }
    DateTimeValue GetDateTime(int i) const override { return Get<DateTimeValue>(i); }
    TimeValue GetTimeSpan(int i) const override { return Get<TimeValue>(i); }
    DateTimeOffsetValue GetDateTimeOffset(int i) const override { return Get<DateTimeOffsetValue>(i); }
    GuidValue GetGuid(int i) const override { return Get<GuidValue>(i); }
    ExactDecimal GetDecimal(int i) const override { return Get<ExactDecimal>(i); }
    DataValue GetVariant(int i) const override { return Decoded(i); }

    std::span<const std::byte> RawValue(int i) const override
    {
        if (m_raw.isEmpty())
            for (const DataValue& v : m_current)
                m_raw.append((QString::number(v.index()) + u':' + DataValues::Display(v)).toUtf8());
        if (IsNull(m_current.at(i)))
            return {};
        const QByteArray& bytes = m_raw.at(i);
        return {reinterpret_cast<const std::byte*>(bytes.constData()), static_cast<std::size_t>(bytes.size())};
    }
    QByteArray ColumnLayout(int i) const override { return m_script.Layouts.value(i); }

private:
    const DataValue& Decoded(int i) const
    {
        ++m_log->Decodes;
        return m_current.at(i);
    }
    template <class T>
    const T& Get(int i) const
    {
        if (const T* held = std::get_if<T>(&Decoded(i)))
            return *held;
        throw InvalidCastException(QStringLiteral("The column holds another type."));
    }

    QString m_side;
    RowScript m_script;
    std::shared_ptr<ScriptLog> m_log;
    qsizetype m_next = 0;
    DataRow m_current;
    mutable QList<QByteArray> m_raw;
};

class ScriptedCommand : public RowCommand {
public:
    ScriptedCommand(QString side, RowScript script, std::shared_ptr<ScriptLog> log)
        : m_side(std::move(side)), m_script(std::move(script)), m_log(std::move(log)) {}
    ~ScriptedCommand() override { m_log->Add(m_side + QStringLiteral(" command disposed")); }

    std::unique_ptr<RowReader> ExecuteReaderAsync(CancellationToken token) override
    {
        Platform::Core::ThrowIfCancellationRequested(token);
        m_log->Add(m_side + QStringLiteral(" execute"));
        if (m_script.FailOnExecute)
            throw ServerError(207, m_script.ErrorMessage);
        return std::make_unique<ScriptedReader>(m_side, m_script, m_log);
    }
    void Cancel() override { m_log->Add(m_side + QStringLiteral(" cancel")); }

private:
    QString m_side;
    RowScript m_script;
    std::shared_ptr<ScriptLog> m_log;
};

} // namespace

std::unique_ptr<RowCommand> ScriptedConnection::CreateCommand(const QString& text)
{
    m_log->Statements.append(m_side + QStringLiteral(": ") + text);
    RowScript script = m_scripts.isEmpty() ? RowScript{} : m_scripts.takeFirst();
    return std::make_unique<ScriptedCommand>(m_side, std::move(script), m_log);
}

DataRow Row(std::initializer_list<DataValue> values) { return DataRow(values); }

RowScript Failing(QList<DataRow> rows, int after, QString message)
{
    RowScript script;
    script.Rows = std::move(rows);
    script.FailAfter = after;
    script.ErrorMessage = std::move(message);
    return script;
}

RowScript WithLayouts(QList<DataRow> rows, QList<QByteArray> layouts)
{
    RowScript script;
    script.Rows = std::move(rows);
    script.Layouts = std::move(layouts);
    return script;
}

} // namespace Tessary::Rowsmith::Testing
