#include "platform/sqlclient/QtPrinting.h"
#include "platform/sqlclient/ServerFixture.h"

#include "platform/core/Exceptions.h"

#include <gtest/gtest.h>

using namespace Tessary::Tests::SqlClient;
namespace Tds = Tessary::Tests::Tds;
namespace Core = Tessary::Platform::Core;
using Tds::Column;
using Tds::Response;

namespace {

class Reader : public ::testing::Test {
protected:
    Tds::TdsTestServer server{EncryptedServer()};
    std::unique_ptr<SqlConnection> connection;

    SqlConnection& Open()
    {
        if (!connection)
            connection = OpenTo(server);
        return *connection;
    }
    std::unique_ptr<SqlDataReader> Run(const QString& text)
    {
        SqlCommand command(text, &Open());
        return command.ExecuteReader();
    }
};

} // namespace

TEST_F(Reader, ResultSetsInStatementOrderWithEmptyOnesCounted)
{
    server.On("three", Response()
                           .ResultSet({Column::Int("a")}, {{1}, {2}})
                           .Info(5701, QStringLiteral("Changed database context."))
                           .ResultSet({Column::NVarChar("b", 10)}, {})
                           .Done(4, Tds::DoneStatus::Count)
                           .ResultSet({Column::BigInt("c").Nullable()}, {{nullptr}, {7}}));
    auto reader = Run(QStringLiteral("three"));
    ASSERT_EQ(reader->FieldCount(), 1);
    EXPECT_EQ(reader->GetName(0), QStringLiteral("a"));
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), 1);
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), 2);
    EXPECT_FALSE(reader->Read());
    EXPECT_FALSE(reader->Read()) << "stays at the end of the set";

    ASSERT_TRUE(reader->NextResult());
    EXPECT_EQ(reader->GetName(0), QStringLiteral("b"));
    EXPECT_EQ(reader->GetDataTypeName(0), QStringLiteral("nvarchar"));
    EXPECT_FALSE(reader->Read()) << "the empty set is a set of its own";

    ASSERT_TRUE(reader->NextResult());
    EXPECT_EQ(reader->GetDataTypeName(0), QStringLiteral("bigint"));
    ASSERT_TRUE(reader->Read());
    EXPECT_TRUE(reader->IsDBNull(0));
    EXPECT_THROW(reader->GetInt64(0), SqlNullValueException);
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt64(0), 7);
    EXPECT_FALSE(reader->Read());
    EXPECT_FALSE(reader->NextResult());
    EXPECT_EQ(reader->RecordsAffected(), 2 + 0 + 4 + 2);
    ASSERT_EQ(connection->InfoMessages().size(), 1);
    EXPECT_EQ(connection->InfoMessages()[0].Number, 5701);
}

TEST_F(Reader, NextResultSkipsUnreadRows)
{
    server.On("two", Response().ResultSet({Column::Int("a")}, {{1}, {2}, {3}}).ResultSet({Column::Int("b")}, {{9}}));
    auto reader = Run(QStringLiteral("two"));
    ASSERT_TRUE(reader->Read());
    ASSERT_TRUE(reader->NextResult());
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), 9);
}

TEST_F(Reader, RowAndNbcRowMixedWithOrderAndReturnStatus)
{
    const std::vector<Column> columns = {Column::Int("k"), Column::NVarChar("n", 20).Nullable(),
                                         Column::Int("v").Nullable()};
    server.On("mixed", Response()
                           .Columns(columns)
                           .Order({1})
                           .Row({1, u"one", 10})
                           .NbcRow({2, nullptr, 20})
                           .NbcRow({3, u"three", nullptr})
                           .Row({4, nullptr, nullptr})
                           .Done(4, Tds::DoneStatus::Count)
                           .ReturnStatus(0));
    auto reader = Run(QStringLiteral("mixed"));
    struct Expect {
        int K;
        const char16_t* N;
        std::optional<int> V;
    };
    const Expect rows[] = {{1, u"one", 10}, {2, nullptr, 20}, {3, u"three", {}}, {4, nullptr, {}}};
    for (const Expect& e : rows) {
        ASSERT_TRUE(reader->Read());
        EXPECT_EQ(reader->GetInt32(0), e.K);
        EXPECT_EQ(reader->IsDBNull(1), e.N == nullptr);
        if (e.N) {
            EXPECT_EQ(reader->GetString(1), QString::fromUtf16(e.N));
        }
        EXPECT_EQ(reader->IsDBNull(2), !e.V.has_value());
        if (e.V) {
            EXPECT_EQ(reader->GetInt32(2), *e.V);
        }
    }
    EXPECT_FALSE(reader->Read());
}

TEST_F(Reader, RowBytesLayEveryColumnsRawBytesBackToBack)
{
    const std::vector<Column> columns = {Column::Int("k"), Column::NVarChar("n", 20).Nullable(),
                                         Column::VarBinary("b", -1).Nullable(), Column::Int("v").Nullable()};
    server.On("bytes", Response()
                           .Columns(columns)
                           .Row({1, u"one", Tds::Value::Bytes(QByteArray(9000, '\x5a')), 10})
                           .NbcRow({2, nullptr, nullptr, 20})
                           .Row({3, u"", Tds::Value::Bytes({}), nullptr})
                           .Done(3, Tds::DoneStatus::Count));
    auto reader = Run(QStringLiteral("bytes"));
    EXPECT_THROW(reader->GetRowBytes(), Core::InvalidOperationException) << "no row yet";
    int rows = 0;
    while (reader->Read()) {
        ++rows;
        const SqlRowBytes row = reader->GetRowBytes();
        ASSERT_EQ(row.Slots.size(), columns.size());
        std::size_t next = 0;
        for (int i = 0; i < reader->FieldCount(); ++i) {
            const SqlValueSlot& slot = row.Slots[std::size_t(i)];
            EXPECT_EQ(slot.Null, reader->IsDBNull(i)) << "row " << rows << " column " << i;
            EXPECT_EQ(slot.Offset, next) << "row " << rows << " column " << i;
            ASSERT_LE(std::size_t(slot.Offset) + slot.Length, row.Data.size());
            const QByteArrayView raw = reader->GetRawBytes(i);
            const QByteArrayView whole(reinterpret_cast<const char*>(row.Data.data()) + slot.Offset, qsizetype(slot.Length));
            EXPECT_EQ(whole, raw) << "row " << rows << " column " << i;
            next = slot.Offset + slot.Length;
        }
        EXPECT_EQ(next, row.Data.size());
    }
    EXPECT_EQ(rows, 3);
    EXPECT_THROW(reader->GetRowBytes(), Core::InvalidOperationException) << "past the last row";
}

TEST_F(Reader, ErrorsAfterRowsFailAtTheEndOfTheSetWithEveryError)
{
    server.On("fails", Response()
                           .Columns({Column::Int("a")})
                           .Row({1})
                           .Error(8134, QStringLiteral("Divide by zero error encountered."), 16)
                           .Done(1, Tds::DoneStatus::Error | Tds::DoneStatus::Count)
                           .ResultSet({Column::Int("b")}, {{2}})
                           .Error(547, QStringLiteral("The statement conflicted with a constraint."), 16, 0)
                           .Done(0, Tds::DoneStatus::Error));
    auto reader = Run(QStringLiteral("fails"));
    ASSERT_TRUE(reader->Read());
    EXPECT_EQ(reader->GetInt32(0), 1);
    try {
        reader->Read();
        FAIL() << "the set looked complete although its statement failed";
    } catch (const SqlException& e) {
        ASSERT_EQ(e.Errors().size(), 2);
        EXPECT_EQ(e.Number(), 8134);
        EXPECT_EQ(e.Errors()[1].Number, 547);
        EXPECT_EQ(e.Errors()[0].Server, QStringLiteral("TESTSRV"));
        EXPECT_FALSE(e.IsDeadlock());
    }
    // The response was read to its end: the connection takes the next command.
    reader.reset();
    server.On("SELECT 1", Response().ResultSet({Column::Int("x")}, {{1}}));
    SqlCommand next(QStringLiteral("SELECT 1"), connection.get());
    EXPECT_EQ(std::get<std::int32_t>(next.ExecuteScalar()), 1);
}

TEST_F(Reader, ErrorBeforeAnyResultSetFailsExecuteAndNonQuery)
{
    server.On("deadlock", Response()
                              .Error(1205, QStringLiteral("Transaction was deadlocked."), 13, 51)
                              .Done(0, Tds::DoneStatus::Error)
                              .ResultSet({Column::Int("b")}, {{2}}));
    EXPECT_THROW(Run(QStringLiteral("deadlock")), SqlException);
    SqlCommand command(QStringLiteral("deadlock"), connection.get());
    try {
        command.ExecuteNonQuery();
        FAIL();
    } catch (const SqlException& e) {
        EXPECT_TRUE(e.IsDeadlock());
        EXPECT_EQ(e.State(), 51);
    }
}

TEST_F(Reader, FatalErrorBreaksTheConnection)
{
    server.On("fatal", Response().Error(823, QStringLiteral("I/O error."), 21).Done(0, Tds::DoneStatus::Error));
    SqlCommand command(QStringLiteral("fatal"), &Open());
    EXPECT_THROW(command.ExecuteNonQuery(), SqlException);
    EXPECT_EQ(connection->State(), SqlConnectionState::Broken);
}

TEST_F(Reader, NonQueryCountsRowsAndScalarTakesTheFirstValue)
{
    server.On("update", Response().Done(3, Tds::DoneStatus::Count).Done(2, Tds::DoneStatus::Count));
    server.On("none", Response().Done());
    server.On("scalar", Response().ResultSet({Column::NVarChar("x", 10)}, {{u"first"}, {u"second"}}));
    server.On("empty", Response().ResultSet({Column::Int("x")}, {}));
    SqlCommand update(QStringLiteral("update"), &Open());
    EXPECT_EQ(update.ExecuteNonQuery(), 5);
    SqlCommand none(QStringLiteral("none"), connection.get());
    EXPECT_EQ(none.ExecuteNonQuery(), -1);
    SqlCommand scalar(QStringLiteral("scalar"), connection.get());
    EXPECT_EQ(std::get<QString>(scalar.ExecuteScalar()), QStringLiteral("first"));
    SqlCommand empty(QStringLiteral("empty"), connection.get());
    EXPECT_TRUE(IsNull(empty.ExecuteScalar()));
}

TEST_F(Reader, ParametersGoThroughSpExecuteSql)
{
    server.On([](const Tds::Request& r) -> std::optional<Response> {
        if (r.procedure != QStringLiteral("sp_executesql"))
            return std::nullopt;
        return Response().ResultSet({Column::NVarChar("echo", 4000).Nullable()}, {{r.parameters.at(2).value}});
    });
    SqlCommand command(QStringLiteral("SELECT @file"), &Open());
    command.Parameters().Add(QStringLiteral("@file"), SqlDbType::NVarChar, 4000).Value = QStringLiteral("C:\\backup\\x'; --.bak");
    EXPECT_EQ(std::get<QString>(command.ExecuteScalar()), QStringLiteral("C:\\backup\\x'; --.bak"));
    const auto requests = server.Requests();
    const Tds::Request& rpc = requests.back();
    ASSERT_EQ(rpc.parameters.size(), 3u);
    EXPECT_EQ(std::get<QString>(rpc.parameters[0].value.Get()), QStringLiteral("SELECT @file"));
    EXPECT_EQ(std::get<QString>(rpc.parameters[1].value.Get()), QStringLiteral("@file nvarchar(4000)"));
    EXPECT_EQ(rpc.parameters[2].name, QStringLiteral("@file"));

    SqlCommand bad(QStringLiteral("SELECT 1"), connection.get());
    bad.Parameters().AddWithValue(QStringLiteral("@x int; DROP TABLE t --"), std::int32_t(1));
    EXPECT_THROW(bad.ExecuteNonQuery(), Core::ArgumentException);
}

TEST_F(Reader, StrictGettersRefuseOtherTypes)
{
    server.On("typed", Response().ResultSet({Column::Int("i"), Column::NVarChar("s", 5), Column::Float("f")},
                                            {{1, u"x", 1.5}}));
    auto reader = Run(QStringLiteral("typed"));
    EXPECT_THROW(reader->GetInt32(0), Core::InvalidOperationException) << "no row yet";
    ASSERT_TRUE(reader->Read());
    EXPECT_THROW(reader->GetInt64(0), InvalidCastException);
    EXPECT_THROW(reader->GetString(0), InvalidCastException);
    EXPECT_THROW(reader->GetInt32(1), InvalidCastException);
    EXPECT_THROW(reader->GetFloat(2), InvalidCastException);
    EXPECT_EQ(reader->GetDouble(2), 1.5);
    EXPECT_THROW(reader->GetInt32(3), Core::ArgumentException);
    EXPECT_EQ(reader->GetOrdinal(QStringLiteral("S")), 1);
}

TEST_F(Reader, OneCommandAtATime)
{
    server.On("rows", Response().ResultSet({Column::Int("a")}, {{1}, {2}}));
    auto reader = Run(QStringLiteral("rows"));
    SqlCommand second(QStringLiteral("rows"), connection.get());
    EXPECT_THROW(second.ExecuteReader(), Core::InvalidOperationException);
    reader.reset();
    EXPECT_NO_THROW(second.ExecuteReader());
}

TEST_F(Reader, AFatalErrorBeforeTheServerHangsUpIsTheFailure)
{
    server.On("fatal", Response().Error(823, QStringLiteral("The operating system returned error 21."), 24).Disconnect());
    SqlCommand command(QStringLiteral("fatal"), &Open());
    try {
        command.ExecuteNonQuery();
        FAIL();
    } catch (const SqlException& e) {
        EXPECT_EQ(e.Number(), 823);
        EXPECT_EQ(e.Class(), 24);
    }
    EXPECT_EQ(connection->State(), SqlConnectionState::Broken);
}
