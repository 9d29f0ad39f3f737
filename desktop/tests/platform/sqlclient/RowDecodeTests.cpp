// Rows decode to the same bytes and slots however the response is cut into chunks: a row read in
// place from one chunk and a row read value by value across chunks must agree, and refuse the
// same malformed lengths with the same words.
#include "platform/sqlclient/QtPrinting.h"

#include "platform/sqlclient/codec/TokenInput.h"
#include "platform/sqlclient/codec/token/TokenDecoder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

using namespace Tessary::Platform::SqlClient;
using namespace Tessary::Platform::SqlClient::Codec;

namespace {

// A response handed out in pieces ending at the given offsets (the last piece runs to the end).
class PiecesInput final : public TokenInput {
public:
    PiecesInput(const Bytes& bytes, std::vector<std::size_t> cuts) : m_bytes(bytes), m_cuts(std::move(cuts))
    {
        m_cuts.push_back(bytes.size());
        Refill();
    }

protected:
    bool Refill() override
    {
        if (m_next == m_cuts.size())
            return false;
        const std::size_t from = m_next == 0 ? 0 : m_cuts[m_next - 1];
        m_cur = m_bytes.data() + from;
        m_end = m_bytes.data() + m_cuts[m_next++];
        return true;
    }

private:
    const Bytes& m_bytes;
    std::vector<std::size_t> m_cuts;
    std::size_t m_next = 0;
};

std::vector<std::size_t> EveryN(std::size_t size, std::size_t n)
{
    std::vector<std::size_t> cuts;
    for (std::size_t at = n; at < size; at += n)
        cuts.push_back(at);
    return cuts;
}

Bytes H(const char* hex)
{
    const QByteArray b = QByteArray::fromHex(QByteArray(hex));
    return Bytes(b.begin(), b.end());
}

void Put(Bytes& out, const Bytes& b) { out.insert(out.end(), b.begin(), b.end()); }
template <class T>
void PutLe(Bytes& out, T v)
{
    for (std::size_t i = 0; i < sizeof v; ++i)
        out.push_back(std::uint8_t(std::uint64_t(v) >> (8 * i)));
}

struct ColumnSpec {
    ValueFraming Framing;
    Bytes TypeInfo; // TYPE_INFO, and the table name of text columns
};

const Bytes Latin1 = H("0904d00034");

// Columns of every framing whose size is bounded, so a row can be read in place.
std::vector<ColumnSpec> BoundedColumns()
{
    return {
        {ValueFraming::Fixed, H("38")},                      // int
        {ValueFraming::Fixed, H("7f")},                      // bigint
        {ValueFraming::Fixed, H("1f")},                      // the null type
        {ValueFraming::ByteLength, H("2604")},               // int NULL
        {ValueFraming::ByteLength, H("6a091202")},           // decimal(18,2)
        {ValueFraming::ByteLength, H("6c111c04")},           // numeric(28,4)
        {ValueFraming::ByteLength, H("2a07")},               // datetime2(7)
        {ValueFraming::ByteLength, H("2b03")},               // datetimeoffset(3)
        {ValueFraming::ByteLength, H("28")},                 // date
        {ValueFraming::ByteLength, H("2410")},               // uniqueidentifier
        {ValueFraming::ByteLength, H("6801")},               // bit NULL
        [] { Bytes t = H("e72800"); Put(t, Latin1); return ColumnSpec{ValueFraming::UShortLength, t}; }(), // nvarchar(20)
        {ValueFraming::UShortLength, H("a51000")},           // varbinary(16)
    };
}

// Adds the columns whose values say their own size.
std::vector<ColumnSpec> EveryFraming()
{
    std::vector<ColumnSpec> columns = BoundedColumns();
    Bytes plp = H("e7ffff");
    Put(plp, Latin1);
    columns.push_back({ValueFraming::Plp, plp});                                      // nvarchar(max)
    Bytes text = H("23ffffff7f");
    Put(text, Latin1);
    Put(text, H("0101007400")); // one-part table name "t"
    columns.push_back({ValueFraming::TextPointer, text});                             // text
    columns.push_back({ValueFraming::LongLength, H("62401f0000")});                  // sql_variant
    return columns;
}

Bytes MetaData(const std::vector<ColumnSpec>& columns)
{
    Bytes out = {0x81};
    PutLe(out, std::uint16_t(columns.size()));
    for (std::size_t i = 0; i < columns.size(); ++i) {
        Put(out, H("00000000" "0100")); // user type, nullable
        Put(out, columns[i].TypeInfo);
        out.push_back(1);
        PutLe(out, std::uint16_t('a' + i));
    }
    return out;
}

// One value on the wire in its column's framing (NULL when absent).
Bytes Wire(ValueFraming framing, const std::optional<Bytes>& value)
{
    Bytes out;
    switch (framing) {
    case ValueFraming::Fixed:
        if (value)
            Put(out, *value);
        break;
    case ValueFraming::ByteLength:
        out.push_back(value ? std::uint8_t(value->size()) : 0);
        break;
    case ValueFraming::UShortLength:
        PutLe(out, value ? std::uint16_t(value->size()) : std::uint16_t(0xFFFF));
        break;
    case ValueFraming::Plp:
        if (!value) {
            PutLe(out, ~std::uint64_t(0));
            break;
        }
        PutLe(out, std::uint64_t(value->size()));
        if (!value->empty()) { // in two chunks
            const std::size_t half = value->size() / 2;
            PutLe(out, std::uint32_t(half));
            out.insert(out.end(), value->begin(), value->begin() + std::ptrdiff_t(half));
            PutLe(out, std::uint32_t(value->size() - half));
            out.insert(out.end(), value->begin() + std::ptrdiff_t(half), value->end());
        }
        PutLe(out, std::uint32_t(0));
        return out;
    case ValueFraming::TextPointer:
        if (!value) {
            out.push_back(0);
            break;
        }
        out.push_back(16);
        out.insert(out.end(), 16 + 8, 0xAB); // text pointer and timestamp
        PutLe(out, std::uint32_t(value->size()));
        break;
    case ValueFraming::LongLength:
        PutLe(out, value ? std::uint32_t(value->size()) : 0u);
        break;
    }
    if (value && framing != ValueFraming::Fixed)
        Put(out, *value);
    return out;
}

using Values = std::vector<std::optional<Bytes>>;

struct Expected {
    Bytes Data;
    std::vector<SqlValueSlot> Slots;
    Bytes Body; // the token after its type byte
    bool Nbc = false;
};

struct Stream {
    Bytes Wire;
    std::vector<Expected> Rows;
};

// ROW or NBCROW of the values, and the row bytes it must decode to.
void AddRow(Stream& s, const std::vector<ColumnSpec>& columns, const Values& values, bool nbc)
{
    Expected e;
    e.Nbc = nbc;
    s.Wire.push_back(nbc ? 0xD2 : 0xD1);
    const std::size_t bodyAt = s.Wire.size();
    if (nbc) {
        Bytes bitmap((columns.size() + 7) / 8, 0);
        for (std::size_t i = 0; i < values.size(); ++i)
            if (!values[i])
                bitmap[i / 8] |= std::uint8_t(1u << (i % 8));
        Put(s.Wire, bitmap);
    }
    for (std::size_t i = 0; i < columns.size(); ++i) {
        const std::optional<Bytes>& v = values[i];
        if (!(nbc && !v))
            Put(s.Wire, Wire(columns[i].Framing, v));
        e.Slots.push_back(SqlValueSlot{std::uint32_t(e.Data.size()), v ? std::uint32_t(v->size()) : 0u, !v});
        if (v)
            Put(e.Data, *v);
    }
    e.Body.assign(s.Wire.begin() + std::ptrdiff_t(bodyAt), s.Wire.end());
    s.Rows.push_back(std::move(e));
}

Bytes Filled(std::size_t n, std::uint8_t first)
{
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i)
        b[i] = std::uint8_t(first + i);
    return b;
}

// Values of the given sizes (-1: NULL), their bytes unlike every other row's and column's, so a
// byte left over from an earlier row can not pass for the right one.
Values MakeValues(std::size_t row, std::initializer_list<int> sizes)
{
    Values values;
    for (const int size : sizes)
        values.push_back(size < 0 ? std::optional<Bytes>() : Filled(std::size_t(size), std::uint8_t(1 + 37 * row + 11 * values.size())));
    return values;
}

// Rows with every value present at its largest, every nullable value NULL, and short values.
std::vector<Values> BoundedRows()
{
    std::vector<Values> rows = {
        MakeValues(0, {4, 8, -1, 4, 9, 17, 8, 9, 3, 16, 1, 40, 16}),
        MakeValues(1, {4, 8, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}),
        MakeValues(2, {4, 8, -1, 4, 5, 9, 8, 9, 3, 16, 1, 0, 0}),
        MakeValues(3, {4, 8, -1, -1, 9, -1, 8, -1, 3, -1, 1, 2, -1}),
    };
    for (Values& row : rows)
        if (row[10])
            row[10] = Bytes{1}; // bit
    return rows;
}

std::vector<Values> EveryFramingRows()
{
    const std::optional<Bytes> null;
    std::vector<Values> rows = BoundedRows();
    const Bytes variant = H("3800" "2a000000"); // an int inside sql_variant
    rows[0].insert(rows[0].end(), {Filled(300, 1), Filled(5, 2), variant});
    rows[1].insert(rows[1].end(), {null, null, null});
    rows[2].insert(rows[2].end(), {Bytes{}, Bytes{}, variant});
    rows[3].insert(rows[3].end(), {Filled(7, 3), null, null});
    return rows;
}

Stream MakeStream(const std::vector<ColumnSpec>& columns, const std::vector<Values>& rows)
{
    Stream s;
    s.Wire = MetaData(columns);
    for (bool nbc : {false, true})
        for (const Values& row : rows)
            AddRow(s, columns, row, nbc);
    Put(s.Wire, H("fd" "1000" "c100" "0800000000000000")); // DONE, count 8
    return s;
}

// Decodes the whole stream, checking every row against what it must be. The row buffer starts
// out full of the poison byte, so a byte the decoder failed to write can not pass for a right
// one left over from an earlier decode. A row read in place also hands over its token as sent;
// inPlace counts those.
void ExpectRows(TokenInput& in, const Stream& s, const std::string& how, std::uint8_t poison = 0xEE,
                std::size_t* inPlace = nullptr)
{
    TokenState state;
    const Bytes filler(4096, poison);
    state.Row.Data.Append(filler.data(), filler.size());
    Token token;
    std::size_t row = 0;
    while (!in.AtEnd()) {
        DecodeToken(in, state, token);
        if (token.Type != TokenType::Row && token.Type != TokenType::NbcRow)
            continue;
        ASSERT_LT(row, s.Rows.size()) << how;
        const Expected& e = s.Rows[row];
        const RowBuffer& r = state.Row;
        EXPECT_EQ(Bytes(r.Data.data(), r.Data.data() + r.Data.size()), e.Data) << how << ", row " << row;
        ASSERT_EQ(r.Slots.size(), e.Slots.size()) << how;
        for (std::size_t i = 0; i < e.Slots.size(); ++i) {
            EXPECT_EQ(r.Slots[i].Null, e.Slots[i].Null) << how << ", row " << row << " column " << i;
            EXPECT_EQ(r.Slots[i].Offset, e.Slots[i].Offset) << how << ", row " << row << " column " << i;
            EXPECT_EQ(r.Slots[i].Length, e.Slots[i].Length) << how << ", row " << row << " column " << i;
        }
        if (!r.Wire.empty()) {
            EXPECT_EQ(Bytes(r.Wire.begin(), r.Wire.end()), e.Body) << how << ", row " << row;
            EXPECT_EQ(r.Nbc, e.Nbc) << how << ", row " << row;
            if (inPlace)
                ++*inPlace;
        }
        ++row;
    }
    EXPECT_EQ(token.Type, TokenType::Done) << how;
    EXPECT_EQ(row, s.Rows.size()) << how;
}

struct StreamCase {
    const char* Name;
    Stream (*Make)();
};

void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.Name; }

class RowDecode : public ::testing::TestWithParam<StreamCase> {};

} // namespace

TEST_P(RowDecode, SameRowBytesAndSlotsHoweverTheStreamIsCut)
{
    const Stream s = GetParam().Make();
    for (const std::uint8_t poison : {0x00, 0xFF}) {
        SpanInput whole(s.Wire);
        std::size_t inPlace = 0;
        ExpectRows(whole, s, "whole", poison, &inPlace);
        // Bounded rows whose largest size is still ahead in the piece are read in place (the last
        // ones, near the end, are not); rows with unbounded values never are.
        if (std::string(GetParam().Name) == "BoundedColumns")
            EXPECT_GE(inPlace, s.Rows.size() / 2);
        else
            EXPECT_EQ(inPlace, 0u);
    }
    for (std::size_t cut = 1; cut < s.Wire.size(); ++cut) {
        PiecesInput in(s.Wire, {cut});
        ExpectRows(in, s, "cut at " + std::to_string(cut));
        if (HasFatalFailure() || HasFailure())
            return;
    }
    for (std::size_t n : {1u, 2u, 3u, 7u, 16u, 61u, 100u}) {
        PiecesInput in(s.Wire, EveryN(s.Wire.size(), n));
        ExpectRows(in, s, "pieces of " + std::to_string(n));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Streams, RowDecode,
    ::testing::Values(StreamCase{"BoundedColumns", [] { return MakeStream(BoundedColumns(), BoundedRows()); }},
                      StreamCase{"EveryFraming", [] { return MakeStream(EveryFraming(), EveryFramingRows()); }}),
    [](const auto& info) { return std::string(info.param.Name); });

namespace {

// The message a stream fails with, or "" when it decodes.
std::string FailureOf(TokenInput& in)
{
    TokenState state;
    Token token;
    try {
        while (!in.AtEnd())
            DecodeToken(in, state, token);
    } catch (const TdsProtocolException& e) {
        return e.Message().toStdString();
    }
    return {};
}

struct MalformedCase {
    const char* Name;
    std::size_t Column;
    Bytes Wire; // the column's value as sent
    bool Nbc;
    const char* Failure;
};

} // namespace

TEST(RowDecodeMalformed, BothPathsRefuseTheSameLengthsWithTheSameWords)
{
    const std::string wrongLength = "The server broke the TDS protocol: a value's length does not fit its column's type.";
    const std::string tooLong = "The server broke the TDS protocol: a value is longer than its column.";
    const MalformedCase cases[] = {
        {"int value of two bytes", 3, H("020102"), false, wrongLength.c_str()},
        {"int value of eight bytes", 3, H("080102030405060708"), true, wrongLength.c_str()},
        {"decimal longer than its column", 4, Bytes{13}, false, wrongLength.c_str()},
        {"decimal of no valid length", 4, H("06010203040506"), false, wrongLength.c_str()},
        {"datetime2 one byte short", 6, H("0701020304050607"), false, wrongLength.c_str()},
        {"guid one byte short", 9, Bytes{15}, true, wrongLength.c_str()},
        {"bit of two bytes", 10, H("020101"), false, wrongLength.c_str()},
        {"nvarchar past its column", 11, H("2a00"), false, tooLong.c_str()},
        {"varbinary past its column", 12, H("1100"), true, tooLong.c_str()},
    };
    const std::vector<ColumnSpec> columns = BoundedColumns();
    const Values good = BoundedRows()[0];
    for (const MalformedCase& c : cases) {
        Stream s;
        s.Wire = MetaData(columns);
        AddRow(s, columns, good, c.Nbc); // a good row first: the fault is in the second
        // The second row's values up to the malformed one, padded so that the row's largest size
        // still fits the chunk.
        Bytes row = {std::uint8_t(c.Nbc ? 0xD2 : 0xD1)};
        if (c.Nbc)
            Put(row, H("0400")); // only the null type's column is NULL
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (c.Nbc && i == 2)
                continue;
            Put(row, i == c.Column ? c.Wire : Wire(columns[i].Framing, good[i]));
            if (i == c.Column)
                break;
        }
        Put(s.Wire, row);
        s.Wire.insert(s.Wire.end(), 512, 0);

        SpanInput whole(s.Wire);
        EXPECT_EQ(FailureOf(whole), c.Failure) << c.Name << ", read in place";
        PiecesInput bytes(s.Wire, EveryN(s.Wire.size(), 1));
        EXPECT_EQ(FailureOf(bytes), c.Failure) << c.Name << ", read byte by byte";
        // Cut just after the row's token byte and just before the bad value.
        const std::size_t rowAt = s.Wire.size() - 512 - row.size();
        for (std::size_t cut : {rowAt + 1, rowAt + row.size() - c.Wire.size()}) {
            PiecesInput in(s.Wire, {cut});
            EXPECT_EQ(FailureOf(in), c.Failure) << c.Name << ", cut at " << cut;
        }
    }
}

TEST(RowDecodeMalformed, ARowCutShortByTheEndOfTheResponseIsRefused)
{
    const std::vector<ColumnSpec> columns = BoundedColumns();
    Stream s;
    s.Wire = MetaData(columns);
    AddRow(s, columns, BoundedRows()[1], false);
    s.Wire.pop_back();
    const std::string ended = "The server broke the TDS protocol: the response ended inside a token.";
    SpanInput whole(s.Wire);
    EXPECT_EQ(FailureOf(whole), ended);
    PiecesInput bytes(s.Wire, EveryN(s.Wire.size(), 3));
    EXPECT_EQ(FailureOf(bytes), ended);
}

namespace {

// A response whose pieces each lie in a heap buffer of their own, made when the decoder asks for
// the piece and freed at the next, as a packet's bytes are: exactly the piece's size, so that a
// read past it is an overread AddressSanitizer reports, or followed by junk, so that bytes read
// past it show in what is decoded.
class OwnBuffersInput final : public TokenInput {
public:
    OwnBuffersInput(const Bytes& bytes, std::vector<std::size_t> cuts, std::size_t junk)
        : m_bytes(bytes), m_cuts(std::move(cuts)), m_junk(junk)
    {
        m_cuts.push_back(bytes.size());
        Refill();
    }

    // How far into the response the decoder has read.
    std::size_t Position() const { return m_from + std::size_t(m_cur - m_piece.get()); }

protected:
    bool Refill() override
    {
        if (m_next == m_cuts.size())
            return false;
        m_from = m_next == 0 ? 0 : m_cuts[m_next - 1];
        const std::size_t size = m_cuts[m_next++] - m_from;
        m_piece.reset(new std::uint8_t[size + m_junk]);
        std::copy_n(m_bytes.data() + m_from, size, m_piece.get());
        std::fill_n(m_piece.get() + size, m_junk, std::uint8_t(0xD1)); // reads as a ROW token, or a long length
        m_cur = m_piece.get();
        m_end = m_cur + size;
        return true;
    }

private:
    const Bytes& m_bytes;
    std::vector<std::size_t> m_cuts;
    std::size_t m_junk;
    std::size_t m_next = 0;
    std::size_t m_from = 0;
    std::unique_ptr<std::uint8_t[]> m_piece;
};

// Where each token of the stream ends: the metadata, every row, the DONE.
std::vector<std::size_t> TokenEnds(const Stream& s)
{
    constexpr std::size_t doneSize = 13;
    std::size_t rows = 0;
    for (const Expected& e : s.Rows)
        rows += 1 + e.Body.size();
    std::vector<std::size_t> ends = {s.Wire.size() - doneSize - rows};
    for (const Expected& e : s.Rows)
        ends.push_back(ends.back() + 1 + e.Body.size());
    ends.push_back(s.Wire.size());
    return ends;
}

// Decodes token by token, checking after each that the decoder stopped exactly at its end.
void ExpectTokenEnds(OwnBuffersInput& in, const Stream& s, const std::string& how)
{
    const std::vector<std::size_t> ends = TokenEnds(s);
    TokenState state;
    Token token;
    std::size_t k = 0;
    while (!in.AtEnd()) {
        ASSERT_LT(k, ends.size()) << how << ": more tokens than sent";
        DecodeToken(in, state, token);
        ASSERT_EQ(in.Position(), ends[k]) << how << ", token " << k;
        ++k;
    }
    EXPECT_EQ(k, ends.size()) << how;
}

} // namespace

TEST_P(RowDecode, NeverReadsPastThePieceItWasGiven)
{
    const Stream s = GetParam().Make();
    std::vector<std::vector<std::size_t>> cutSets;
    for (std::size_t cut = 1; cut < s.Wire.size(); ++cut)
        cutSets.push_back({cut});
    for (std::size_t n : {1u, 2u, 5u, 16u, 61u})
        cutSets.push_back(EveryN(s.Wire.size(), n));
    for (const std::size_t junk : {0u, 64u}) {
        for (const std::vector<std::size_t>& cuts : cutSets) {
            const std::string how = "junk " + std::to_string(junk) + ", first cut at " + std::to_string(cuts.front()) +
                                    (cuts.size() > 1 ? " of " + std::to_string(cuts.size()) : std::string());
            OwnBuffersInput rows(s.Wire, cuts, junk);
            ExpectRows(rows, s, how);
            OwnBuffersInput tokens(s.Wire, cuts, junk);
            ExpectTokenEnds(tokens, s, how);
            if (HasFailure())
                return;
        }
    }
}
