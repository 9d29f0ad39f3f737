#include "support/tds/RequestDecoder.h"

#include "support/tds/Wire.h"

#include <iconv.h>

namespace Tessary::Tests::Tds::RequestDecoder {

namespace {

QString Field(const QByteArray& payload, WireReader& header)
{
    const int offset = header.U16();
    const int chars = header.U16();
    if (chars == 0)
        return {};
    WireReader r(payload, 0);
    r.Seek(offset);
    return r.Utf16(chars);
}

// LOGIN7 passwords: each byte XOR 0xA5, then its nibbles swapped back (MS-TDS 2.2.6.4).
QString Password(const QByteArray& payload, WireReader& header)
{
    const int offset = header.U16();
    const int chars = header.U16();
    WireReader r(payload, 0);
    r.Seek(offset);
    QByteArray bytes = r.Raw(chars * 2);
    for (char& c : bytes) {
        const auto b = static_cast<std::uint8_t>(static_cast<std::uint8_t>(c) ^ 0xA5);
        c = static_cast<char>(((b & 0x0F) << 4) | (b >> 4));
    }
    WireReader plain(bytes, 0);
    return plain.Utf16(chars);
}

void Features(const QByteArray& payload, int offset, Login& login)
{
    WireReader r(payload, 0);
    r.Seek(offset);
    for (;;) {
        const std::uint8_t id = r.U8();
        if (id == 0xFF)
            return;
        const int length = static_cast<int>(r.U32());
        const QByteArray data = r.Raw(length);
        if (id == 0x02) { // FEDAUTH (MS-TDS 2.2.6.4 FeatureExt)
            WireReader f(data, 0);
            const std::uint8_t options = f.U8();
            login.fedAuthLibrary = static_cast<std::uint8_t>(options >> 1);
            login.fedAuthEcho = (options & 0x01) != 0;
            login.record.fedAuth = true;
            if (*login.fedAuthLibrary == 0x01) { // security token carried in LOGIN7 itself
                const int tokenLength = static_cast<int>(f.U32());
                login.record.fedAuthToken = f.Utf16(tokenLength / 2);
            } else if (f.Remaining() > 0) {
                login.fedAuthWorkflow = f.U8();
            }
        } else if (id == 0x0A) {
            login.utf8Support = true;
        }
    }
}

QString Decode8Bit(const QByteArray& bytes, const char* codePage)
{
    iconv_t cd = iconv_open("UTF-8", codePage);
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    QByteArray out(bytes.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = static_cast<size_t>(bytes.size());
    char* o = out.data();
    size_t outLeft = static_cast<size_t>(out.size());
    iconv(cd, &in, &inLeft, &o, &outLeft);
    iconv_close(cd);
    out.truncate(out.size() - static_cast<int>(outLeft));
    return QString::fromUtf8(out);
}

const char* CodePageOf(std::uint32_t info)
{
    if (info & 0x04000000)
        return "UTF-8";
    switch (info & 0xFFFFF) {
    case 0x0419: return "CP1251";
    case 0x0408: return "CP1253";
    case 0x0411: return "CP932";
    case 0x0804: return "CP936";
    case 0x0412: return "CP949";
    default: return "CP1252";
    }
}

// One RPC parameter's TYPE_INFO and value (MS-TDS 2.2.6.6); types the server does not interpret
// keep their raw data bytes.
Value ParameterValue(WireReader& r, TdsType& typeOut)
{
    const auto type = static_cast<TdsType>(r.U8());
    typeOut = type;
    switch (type) {
    case TdsType::Int1: return Value(r.U8());
    case TdsType::Int2: return Value(static_cast<std::int16_t>(r.U16()));
    case TdsType::Int4: return Value(static_cast<std::int32_t>(r.U32()));
    case TdsType::Int8: return Value(static_cast<std::int64_t>(r.U64()));
    case TdsType::Bit: return Value(r.U8() != 0);
    case TdsType::IntN: case TdsType::BitN: {
        r.U8();
        const int n = r.U8();
        if (n == 0)
            return {};
        const std::uint64_t raw = r.Le(n);
        if (type == TdsType::BitN)
            return Value(raw != 0);
        const int shift = 64 - 8 * n;
        return Value(static_cast<std::int64_t>(raw << shift) >> shift);
    }
    case TdsType::FltN: {
        r.U8();
        const int n = r.U8();
        if (n == 0)
            return {};
        const QByteArray b = r.Raw(n);
        if (n == 4) {
            float f;
            std::memcpy(&f, b.constData(), 4);
            return Value(static_cast<double>(f));
        }
        double d;
        std::memcpy(&d, b.constData(), 8);
        return Value(d);
    }
    case TdsType::Guid: case TdsType::MoneyN: case TdsType::DateTimN: {
        r.U8();
        const int n = r.U8();
        return n == 0 ? Value() : Value::Bytes(r.Raw(n));
    }
    case TdsType::DecimalN: case TdsType::NumericN: {
        r.U8();
        r.U8();
        const int scale = r.U8();
        const int n = r.U8();
        if (n == 0)
            return {};
        const bool positive = r.U8() == 1;
        unsigned __int128 magnitude = 0;
        const QByteArray m = r.Raw(n - 1);
        for (int i = static_cast<int>(m.size()) - 1; i >= 0; --i)
            magnitude = (magnitude << 8) | static_cast<std::uint8_t>(m[i]);
        QString digits;
        do {
            digits.prepend(QChar(static_cast<char16_t>(u'0' + static_cast<int>(magnitude % 10))));
            magnitude /= 10;
        } while (magnitude != 0);
        while (digits.size() <= scale)
            digits.prepend(QLatin1Char('0'));
        if (scale > 0)
            digits.insert(digits.size() - scale, QLatin1Char('.'));
        return Value(positive ? digits : QStringLiteral("-") + digits);
    }
    case TdsType::DateN: {
        const int n = r.U8();
        return n == 0 ? Value() : Value::Bytes(r.Raw(n));
    }
    case TdsType::TimeN: case TdsType::DateTime2N: case TdsType::DateTimeOffsetN: {
        r.U8();
        const int n = r.U8();
        return n == 0 ? Value() : Value::Bytes(r.Raw(n));
    }
    case TdsType::BigVarChar: case TdsType::BigChar: case TdsType::NVarChar: case TdsType::NChar:
    case TdsType::BigVarBinary: case TdsType::BigBinary: {
        const int maxLength = r.U16();
        std::uint32_t collation = 0;
        const bool text = type != TdsType::BigVarBinary && type != TdsType::BigBinary;
        if (text) {
            collation = r.U32();
            r.U8();
        }
        QByteArray data;
        if (maxLength == 0xFFFF) { // PLP
            const std::uint64_t total = r.U64();
            if (total == 0xFFFFFFFFFFFFFFFFull)
                return {};
            for (std::uint32_t chunk; (chunk = r.U32()) != 0;)
                data.append(r.Raw(static_cast<int>(chunk)));
        } else {
            const int n = r.U16();
            if (n == 0xFFFF)
                return {};
            data = r.Raw(n);
        }
        if (type == TdsType::NVarChar || type == TdsType::NChar) {
            WireReader t(data, 0);
            return Value(t.Utf16(static_cast<int>(data.size() / 2)));
        }
        if (text)
            return Value(Decode8Bit(data, CodePageOf(collation)));
        return Value::Bytes(data);
    }
    default:
        throw ProtocolError("RPC parameter type the test server does not read: " + std::to_string(static_cast<int>(type)));
    }
}

} // namespace

std::map<std::uint8_t, QByteArray> PreLogin(const QByteArray& payload)
{
    std::map<std::uint8_t, QByteArray> options;
    WireReader r(payload, 0);
    for (;;) {
        const std::uint8_t token = r.U8();
        if (token == static_cast<std::uint8_t>(PreLoginOption::Terminator))
            return options;
        const int offset = r.U16Be();
        const int length = r.U16Be();
        if (offset + length > payload.size())
            throw ProtocolError("PRELOGIN option outside the message");
        options[token] = payload.mid(offset, length);
    }
}

QByteArray EncodePreLogin(const std::map<std::uint8_t, QByteArray>& options)
{
    WireWriter head, data;
    const int headerSize = static_cast<int>(options.size()) * 5 + 1;
    for (const auto& [token, value] : options) {
        head.U8(token);
        head.U16Be(static_cast<std::uint16_t>(headerSize + data.Size()));
        head.U16Be(static_cast<std::uint16_t>(value.size()));
        data.Raw(value);
    }
    head.U8(0xFF);
    head.Raw(data.Bytes());
    return head.Bytes();
}

Login Login7(const QByteArray& payload)
{
    Login login;
    WireReader h(payload, 0);
    const std::uint32_t length = h.U32();
    if (length != static_cast<std::uint32_t>(payload.size()))
        throw ProtocolError("LOGIN7 length differs from its message");
    auto& rec = login.record;
    rec.tdsVersion = h.U32();
    rec.packetSize = h.U32();
    h.U32(); // client program version
    h.U32(); // client PID
    h.U32(); // connection id
    rec.optionFlags1 = h.U8();
    rec.optionFlags2 = h.U8();
    rec.typeFlags = h.U8();
    rec.optionFlags3 = h.U8();
    h.U32(); // time zone
    h.U32(); // LCID
    rec.hostName = Field(payload, h);
    rec.userName = Field(payload, h);
    rec.password = Password(payload, h);
    rec.appName = Field(payload, h);
    rec.serverName = Field(payload, h);
    const int extensionOffset = h.U16();
    const int extensionLength = h.U16();
    rec.libraryName = Field(payload, h);
    rec.language = Field(payload, h);
    rec.database = Field(payload, h);
    h.Raw(6); // client id
    const int sspiOffset = h.U16();
    int sspiLength = h.U16();
    Field(payload, h); // attach db file
    Field(payload, h); // change password
    const std::uint32_t sspiLong = h.U32();
    if (sspiLength == 0xFFFF)
        sspiLength = static_cast<int>(sspiLong);
    if (sspiLength > 0) {
        WireReader s(payload, 0);
        s.Seek(sspiOffset);
        login.sspi = s.Raw(sspiLength);
    }
    rec.sspi = (rec.optionFlags2 & 0x80) != 0;
    if ((rec.optionFlags3 & 0x10) && extensionLength >= 4) {
        WireReader e(payload, 0);
        e.Seek(extensionOffset);
        Features(payload, static_cast<int>(e.U32()), login);
    }
    return login;
}

int AllHeaders(const QByteArray& payload, std::optional<std::uint64_t>& descriptor)
{
    WireReader r(payload, 0);
    const int total = static_cast<int>(r.U32());
    if (total < 4 || total > payload.size())
        throw ProtocolError("ALL_HEADERS length outside the message");
    while (r.Pos() < total) {
        const int start = r.Pos();
        const int length = static_cast<int>(r.U32());
        const std::uint16_t type = r.U16();
        if (length < 6 || start + length > total)
            throw ProtocolError("header length outside ALL_HEADERS");
        if (type == 0x0002) // transaction descriptor: descriptor, outstanding request count
            descriptor = r.U64();
        r.Seek(start + length);
    }
    return total;
}

void Batch(const QByteArray& payload, Request& request)
{
    const int start = AllHeaders(payload, request.transactionDescriptor);
    if ((payload.size() - start) % 2 != 0)
        throw ProtocolError("SQL batch text of an odd byte count");
    WireReader r(payload, start);
    request.kind = Request::Kind::Batch;
    request.text = r.Utf16(r.Remaining() / 2);
}

void Rpc(const QByteArray& payload, Request& request)
{
    const int start = AllHeaders(payload, request.transactionDescriptor);
    WireReader r(payload, start);
    request.kind = Request::Kind::Rpc;
    const std::uint16_t nameLength = r.U16();
    if (nameLength == 0xFFFF) {
        const std::uint16_t id = r.U16();
        static const char* const names[] = {nullptr, "sp_cursor", "sp_cursoropen", "sp_cursorprepare",
            "sp_cursorexecute", "sp_cursorprepexec", "sp_cursorunprepare", "sp_cursorfetch", "sp_cursoroption",
            "sp_cursorclose", "sp_executesql", "sp_prepare", "sp_execute", "sp_prepexec", "sp_prepexecrpc",
            "sp_unprepare"};
        request.procedure = id >= 1 && id <= 15 ? QString::fromLatin1(names[id]) : QString::number(id);
    } else {
        request.procedure = r.Utf16(nameLength);
    }
    r.U16(); // option flags
    while (r.Remaining() > 0) {
        const std::uint8_t peek = static_cast<std::uint8_t>(payload[r.Pos()]);
        if (peek == 0x80 || peek == 0xFF || peek == 0xFE)
            throw ProtocolError("batched RPCs are not served");
        RpcParameter p;
        p.name = r.BVarChar();
        p.status = r.U8();
        p.value = ParameterValue(r, p.type);
        request.parameters.push_back(std::move(p));
    }
    if (request.procedure == QLatin1String("sp_executesql") && !request.parameters.empty())
        if (const auto* s = std::get_if<QString>(&request.parameters.front().value.Get()))
            request.text = *s;
}

void TransactionManager(const QByteArray& payload, Request& request, bool& beginAfter)
{
    const int start = AllHeaders(payload, request.transactionDescriptor);
    WireReader r(payload, start);
    request.kind = Request::Kind::Transaction;
    beginAfter = false;
    const std::uint16_t type = r.U16();
    switch (type) {
    case 5:
        request.text = QStringLiteral("BEGIN");
        request.isolationLevel = r.U8();
        r.BVarChar();
        break;
    case 7: case 8: {
        request.text = type == 7 ? QStringLiteral("COMMIT") : QStringLiteral("ROLLBACK");
        r.BVarChar();
        if (r.Remaining() > 0 && (r.U8() & 0x01)) {
            beginAfter = true;
            request.isolationLevel = r.U8();
            r.BVarChar();
        }
        break;
    }
    case 9:
        request.text = QStringLiteral("SAVE");
        break;
    default:
        request.text = QStringLiteral("TM ") + QString::number(type);
        break;
    }
}

QString FedAuthToken(const QByteArray& payload)
{
    WireReader r(payload, 0);
    const std::uint32_t dataLength = r.U32();
    if (dataLength + 4 != static_cast<std::uint32_t>(payload.size()))
        throw ProtocolError("FEDAUTH message length differs from its data");
    const int tokenLength = static_cast<int>(r.U32());
    return r.Utf16(tokenLength / 2);
}

} // namespace Tessary::Tests::Tds::RequestDecoder
