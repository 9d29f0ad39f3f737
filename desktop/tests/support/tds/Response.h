#pragma once

#include "support/tds/Column.h"
#include "support/tds/Stall.h"

#include <QByteArray>
#include <QString>

#include <bit>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>
#include <vector>

namespace Tessary::Tests::Tds {

class WireWriter;

// DONE status bits (MS-TDS 2.2.7.6). The server sets or clears More itself: every DONE and DONEPROC
// but the last of a response carries it, and every DONEINPROC does.
namespace DoneStatus {
inline constexpr std::uint16_t Final = 0x00, More = 0x01, Error = 0x02, InXact = 0x04, Count = 0x10,
                               Attention = 0x20, ServerError = 0x100;
}

enum class DoneKind : std::uint8_t { Done = 0xFD, DoneProc = 0xFE, DoneInProc = 0xFF };

// An ERROR or INFO token's fields (MS-TDS 2.2.7.10).
struct Message {
    std::int32_t number = 0;
    QString text;
    std::uint8_t severity = 16;
    std::uint8_t state = 1;
    std::int32_t line = 1;
    QString procedure;
    QString server = QStringLiteral("TESTSRV");
};

// Writes one generated row straight into the outgoing stream, one call per column in order.
// Add() takes any Value; the typed calls skip the Value path where a benchmark needs speed: they
// gather the row's bytes in a small buffer and hand them over in one piece at End() (or before a
// call that takes the general path), so a large table costs no per-value appends.
class RowWriter {
public:
    // A token byte, when given, leads the row's bytes.
    RowWriter(WireWriter& out, const std::vector<Column>& columns, const PlpOptions& plp, int token = -1)
        : m_out(out), m_columns(columns), m_plp(plp)
    {
        if (token >= 0)
            m_stage[m_staged++] = static_cast<char>(token);
    }
    RowWriter(const RowWriter&) = delete;
    RowWriter& operator=(const RowWriter&) = delete;
    void Add(const Value& value);
    void Null();
    void Int(std::int64_t value);                         // integer and bit types
    void Text(const QString& value);                      // nvarchar, nchar
    void Bytes(const char* data, int size);               // binary types; varchar as code-page bytes
    void Decimal(std::int64_t unscaled);                  // decimal, numeric: the value times 10^scale
    void DateTime2(std::int64_t days, std::int64_t units); // days since 0001-01-01, 10^-scale s of the day
    int ColumnsWritten() const { return m_index; }
    // Hands the gathered bytes to the stream; the writer's owner calls it once the row is filled.
    void End();

private:
    const Column& Next()
    {
        if (m_index >= static_cast<int>(m_columns.size()))
            throw std::invalid_argument("generated row has more values than columns");
        return m_columns[m_index++];
    }
    void Put(const void* data, int size);
    // The low `bytes` (at most 8) of the value, little-endian.
    void Le(std::uint64_t value, int bytes)
    {
        if (m_staged + 8 > static_cast<int>(sizeof m_stage))
            End();
        if constexpr (std::endian::native == std::endian::little) {
            std::memcpy(m_stage + m_staged, &value, 8);
        } else {
            for (int i = 0; i < bytes; ++i)
                m_stage[m_staged + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
        }
        m_staged += bytes;
    }
    WireWriter& m_out;
    const std::vector<Column>& m_columns;
    const PlpOptions& m_plp;
    int m_index = 0;
    int m_staged = 0;
    char m_stage[512];
};

// Fills one row (index counts from 0); see RowWriter.
using RowGenerator = std::function<void(std::uint64_t index, RowWriter& row)>;

// What the server sends for one request: a token stream built in order. Values are encoded as they
// are added, so a value that does not fit its column fails in the test that wrote it
// (std::invalid_argument). A response without a final DONE gets one.
class Response {
public:
    // COLMETADATA, the rows, and DONE with the row count.
    Response& ResultSet(std::vector<Column> columns, const std::vector<Row>& rows = {});
    Response& Columns(std::vector<Column> columns);
    Response& Row(const Tds::Row& values);
    // NBCROW: the same row with NULLs in the null bitmap (MS-TDS 2.2.7.17).
    Response& NbcRow(const Tds::Row& values);
    Response& Rows(const std::vector<Tds::Row>& rows);
    // `count` rows produced on the fly while sending (for large tables); ends with DONE and the count.
    Response& GeneratedResultSet(std::vector<Column> columns, std::uint64_t count, RowGenerator generator);
    Response& Done(std::optional<std::uint64_t> rowCount = {}, std::uint16_t status = 0,
                   DoneKind kind = DoneKind::Done, std::uint16_t curCmd = 0xC1);
    Response& DoneInProc(std::optional<std::uint64_t> rowCount = {}, std::uint16_t status = 0);
    Response& DoneProc(std::uint16_t status = 0);
    Response& Error(std::int32_t number, QString text, std::uint8_t severity = 16, std::uint8_t state = 1);
    Response& Error(const Message& message);
    Response& Info(std::int32_t number, QString text, std::uint8_t severity = 0, std::uint8_t state = 1);
    Response& Info(const Message& message);
    Response& ReturnStatus(std::int32_t value);
    // ORDER: the 1-based column numbers the rows are sorted by.
    Response& Order(const std::vector<std::uint16_t>& columns);
    Response& EnvChange(std::uint8_t type, const QByteArray& newValue, const QByteArray& oldValue);
    Response& Database(const QString& newName, const QString& oldName);
    // Transaction changes with the session's descriptors: 8 begin, 9 commit, 10 rollback, 17 ended.
    Response& BeginTransaction();
    Response& CommitTransaction();
    Response& RollbackTransaction();
    Response& TransactionEnded();
    // Arbitrary token bytes, for malformed-server cases.
    Response& Raw(QByteArray tokens);
    // Stops sending for a while; an ATTENTION that arrives meanwhile is honoured at once.
    Response& Pause(int milliseconds);
    // Stops sending until the test releases the stall; what came before it is sent first.
    Response& Stall(std::shared_ptr<Tds::Stall> stall);
    // Drops the TCP connection at this point of the stream. Right after a DONE that ends the
    // response, the whole answer goes out first (a drop after the answer).
    Response& Disconnect();
    // How PLP values added after this call are chunked.
    Response& Plp(PlpOptions options);

    // Encoded tokens and where each ends, so a send can stop between two tokens for an ATTENTION.
    struct Tokens { QByteArray bytes; std::vector<int> ends; };
    struct TransactionChange { std::uint8_t type; };
    struct Generated {
        std::vector<Column> columns;
        std::uint64_t count;
        RowGenerator generator;
        PlpOptions plp;
        // Appends row `index` as a ROW token; throws std::invalid_argument when it misses values.
        void WriteRow(std::uint64_t index, WireWriter& out) const;
    };
    struct DoneToken { DoneKind kind; std::uint16_t status; std::uint16_t curCmd; std::uint64_t count; };
    struct PauseFor { int milliseconds; };
    struct Drop {};
    struct StallAt { std::shared_ptr<Tds::Stall> stall; };
    using Item = std::variant<Tokens, DoneToken, TransactionChange, Generated, PauseFor, Drop, StallAt>;
    const std::vector<Item>& Items() const { return m_items; }
    // Whether an ERROR came after the last DONE: the DONE the server adds then carries DONE_ERROR.
    bool EndsInError() const { return m_errorPending; }

private:
    void Append(const QByteArray& tokens);
    std::vector<Item> m_items;
    std::vector<Column> m_columns;
    PlpOptions m_plp;
    bool m_errorPending = false;
};

namespace TokenWriter {
void WriteMessage(WireWriter& out, std::uint8_t token, const Message& message);
void WriteDone(WireWriter& out, const Response::DoneToken& done);
void WriteEnvChange(WireWriter& out, std::uint8_t type, const QByteArray& newValue, const QByteArray& oldValue);
void WriteColMetadata(WireWriter& out, const std::vector<Column>& columns);
} // namespace TokenWriter

} // namespace Tessary::Tests::Tds
