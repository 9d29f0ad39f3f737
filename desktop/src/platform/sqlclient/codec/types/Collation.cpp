#include "platform/sqlclient/codec/types/Collation.h"

#include "platform/sqlclient/SqlException.h"
#include "platform/sqlclient/SqlText.h"

#include <array>
#include <cerrno>
#include <iconv.h>
#include <map>
#include <memory>
#include <mutex>

namespace Tessary::Platform::SqlClient::Codec {

namespace {

// Code pages of SQL collations by SortId ranges (SQL Server's sort order ids).
std::uint32_t CodePageOfSortId(std::uint8_t id)
{
    struct Range { std::uint8_t From, To; std::uint16_t CodePage; };
    static constexpr Range ranges[] = {
        {30, 34, 437},   {40, 49, 850},   {50, 54, 1252},  {55, 61, 850},   {71, 75, 1252},
        {80, 98, 1250},  {104, 108, 1251}, {112, 124, 1253}, {128, 130, 1254}, {136, 138, 1255},
        {144, 146, 1256}, {152, 160, 1257}, {183, 186, 1252}, {192, 193, 932},  {194, 195, 949},
        {196, 197, 950}, {198, 199, 936}, {200, 200, 932}, {201, 201, 949}, {202, 202, 950},
        {203, 203, 936}, {204, 206, 874}, {210, 217, 1252},
    };
    for (const Range& r : ranges)
        if (id >= r.From && id <= r.To)
            return r.CodePage;
    return 0;
}

// Windows ANSI code page of a Windows collation's locale; 0 for Unicode-only and unknown locales.
std::uint32_t CodePageOfLcid(std::uint32_t lcid)
{
    const std::uint32_t locale = lcid & 0xFFFF;
    switch (locale) {
    case 0x0404: case 0x0C04: case 0x1404: return 950;
    case 0x0804: case 0x1004: return 936;
    case 0x0C1A: case 0x1C1A: case 0x201A: return 1251; // Serbian and Bosnian Cyrillic
    case 0x082C: case 0x0843: return 1251;               // Azeri and Uzbek Cyrillic
    default: break;
    }
    switch (locale & 0x3FF) {
    case 0x01: case 0x20: case 0x29: case 0x80: case 0x8C: return 1256;
    case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: case 0x3F: case 0x40: case 0x44: case 0x50:
    case 0x6D: case 0x85: return 1251;
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24: case 0x42: return 1250;
    case 0x08: return 1253;
    case 0x0D: return 1255;
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x1E: return 874;
    case 0x1F: case 0x2C: case 0x43: return 1254;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x03: case 0x06: case 0x07: case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0F: case 0x10:
    case 0x13: case 0x14: case 0x16: case 0x17: case 0x1D: case 0x21: case 0x2D: case 0x2E: case 0x36:
    case 0x38: case 0x3C: case 0x3E: case 0x41: case 0x52: case 0x62: case 0x6E: case 0x7A: case 0x7C:
    case 0x7E: case 0x83: case 0x88: return 1252;
    default: return 0;
    }
}

const char* IconvName(std::uint32_t codePage)
{
    switch (codePage) {
    case 437: return "CP437";
    case 850: return "CP850";
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return nullptr;
    }
}

bool IsDoubleByte(std::uint32_t codePage)
{
    return codePage == 932 || codePage == 936 || codePage == 949 || codePage == 950;
}

using Table = std::array<char16_t, 256>;

// Upper halves of single-byte pages, built once from iconv. Bytes the page leaves undefined
// map to the code point of the same number, as Windows does.
Table BuildTable(const char* name)
{
    Table table{};
    for (int b = 0; b < 256; ++b)
        table[std::size_t(b)] = char16_t(b);
    iconv_t cd = iconv_open("UTF-16LE", name);
    if (cd == iconv_t(-1))
        return table;
    for (int b = 0x80; b < 256; ++b) {
        char in = char(b);
        char16_t out[2] = {};
        char* ip = &in;
        char* op = reinterpret_cast<char*>(out);
        std::size_t il = 1, ol = sizeof out;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        if (iconv(cd, &ip, &il, &op, &ol) != std::size_t(-1) && ol == 2)
            table[std::size_t(b)] = out[0];
    }
    iconv_close(cd);
    return table;
}

const Table& SingleByteTable(std::uint32_t codePage)
{
    thread_local std::uint32_t lastPage = 0;
    thread_local const Table* last = nullptr;
    if (last && lastPage == codePage)
        return *last;
    static std::mutex lock;
    static std::map<std::uint32_t, std::unique_ptr<Table>> tables;
    std::lock_guard guard(lock);
    auto& slot = tables[codePage];
    if (!slot)
        slot = std::make_unique<Table>(BuildTable(IconvName(codePage)));
    lastPage = codePage;
    last = slot.get();
    return *slot;
}

// Decodes through iconv, keeping each byte it can not decode (undefined, or a lead byte cut off
// at the end) as its own escape unit, so that no two byte strings read as one text.
QString DecodeKeepingBytes(std::uint32_t codePage, const char* name, const std::uint8_t* data, std::size_t n)
{
    // One converter per thread and code page: iconv_open is too slow to pay per value.
    struct Converters {
        std::map<std::uint32_t, iconv_t> Open;
        ~Converters()
        {
            for (auto& [page, cd] : Open)
                if (cd != iconv_t(-1))
                    iconv_close(cd);
        }
    };
    thread_local Converters converters;
    auto it = converters.Open.find(codePage);
    if (it == converters.Open.end())
        it = converters.Open.emplace(codePage, iconv_open("UTF-16LE", name)).first;
    iconv_t cd = it->second;
    if (cd == iconv_t(-1))
        return QString::fromLatin1(reinterpret_cast<const char*>(data), qsizetype(n));
    QString text(qsizetype(n), Qt::Uninitialized); // never more UTF-16 units than bytes
    char* ip = const_cast<char*>(reinterpret_cast<const char*>(data));
    std::size_t il = n;
    char* op = reinterpret_cast<char*>(text.data());
    std::size_t ol = n * 2;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (il > 0) {
        if (iconv(cd, &ip, &il, &op, &ol) != std::size_t(-1))
            break;
        if (errno == E2BIG || ol < 2)
            break;
        *reinterpret_cast<char16_t*>(op) = char16_t(UndecodedByteBase + std::uint8_t(*ip));
        op += 2;
        ol -= 2;
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        ++ip;
        --il;
    }
    text.resize(qsizetype((n * 2 - ol) / 2));
    return text;
}

QString DecodeUtf8(const std::uint8_t* data, std::size_t n)
{
    QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(n));
    // Qt turns every malformed sequence into U+FFFD; only then is the slower, byte-keeping pass
    // needed (it also gives a real U+FFFD in the data back unchanged).
    if (!text.contains(QChar::ReplacementCharacter)) {
        // Qt also drops a leading byte-order mark, which in a value is data.
        if (n >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
            text.prepend(QChar(0xFEFF));
        return text;
    }
    return DecodeKeepingBytes(65001, "UTF-8", data, n);
}

} // namespace

std::uint32_t Collation::CodePage() const
{
    if (IsUtf8())
        return 65001;
    if (SortId != 0)
        return CodePageOfSortId(SortId);
    return CodePageOfLcid(Lcid());
}

Collation Collation::Decode(std::span<const std::uint8_t, 5> b)
{
    Collation c;
    c.Info = std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
    c.SortId = b[4];
    return c;
}

void Collation::Encode(ByteWriter& w) const
{
    w.U32(Info);
    w.U8(SortId);
}

QString DecodeCodePage(std::uint32_t codePage, const std::uint8_t* data, std::size_t n)
{
    if (codePage == 65001)
        return DecodeUtf8(data, n);
    if (IconvName(codePage) == nullptr)
        throw InvalidCastException(QStringLiteral("The column's collation uses code page %1, which this client can not decode.").arg(codePage));
    if (IsDoubleByte(codePage))
        return DecodeKeepingBytes(codePage, IconvName(codePage), data, n);
    const Table& table = SingleByteTable(codePage);
    QString text(qsizetype(n), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(text.data());
    for (std::size_t i = 0; i < n; ++i)
        out[i] = table[data[i]];
    return text;
}

} // namespace Tessary::Platform::SqlClient::Codec
