#include "RawClient.h"

#include "support/tds/Wire.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace Tessary::Tests::Tds {

namespace {

void Headers(WireWriter& w, std::uint64_t descriptor)
{
    w.U32(22);
    w.U32(18);
    w.U16(2);
    w.U64(descriptor);
    w.U32(1);
}

} // namespace

RawClient::RawClient(std::uint16_t port)
{
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        throw std::runtime_error("cannot connect to the test server");
}

RawClient::~RawClient() { ::close(m_fd); }

void RawClient::SendRaw(const QByteArray& bytes)
{
    if (::send(m_fd, bytes.constData(), static_cast<size_t>(bytes.size()), MSG_NOSIGNAL) != bytes.size())
        throw std::runtime_error("send failed");
}

void RawClient::Send(PacketType type, const QByteArray& payload, std::uint8_t status)
{
    WireWriter w;
    w.U8(static_cast<std::uint8_t>(type));
    w.U8(status);
    w.U16Be(static_cast<std::uint16_t>(payload.size() + 8));
    w.U16Be(0);
    w.U8(1);
    w.U8(0);
    w.Raw(payload);
    SendRaw(w.Bytes());
}

std::optional<QByteArray> RawClient::Receive(int timeoutMs)
{
    QByteArray message;
    m_sizes.clear();
    for (;;) {
        while (m_input.size() >= 8) {
            const int length = (static_cast<std::uint8_t>(m_input[2]) << 8) | static_cast<std::uint8_t>(m_input[3]);
            if (m_input.size() < length)
                break;
            const bool eom = m_input[1] & 0x01;
            message.append(m_input.mid(8, length - 8));
            m_sizes.push_back(length);
            m_input.remove(0, length);
            if (eom)
                return message;
        }
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0)
            throw std::runtime_error("no answer from the test server");
        char buf[65536];
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n <= 0)
            return std::nullopt;
        m_input.append(buf, static_cast<int>(n));
    }
}

std::vector<std::pair<std::uint8_t, QByteArray>> RawClient::PreLogin(std::uint8_t encryption, bool fedAuth)
{
    std::vector<std::pair<std::uint8_t, QByteArray>> options = {
        {0x00, QByteArray("\x11\x00\x00\x00\x00\x00", 6)}, {0x01, QByteArray(1, static_cast<char>(encryption))}};
    if (fedAuth)
        options.push_back({0x06, QByteArray(1, '\x01')});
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
    Send(PacketType::PreLogin, head.Bytes());
    const auto answer = Receive();
    if (!answer)
        throw std::runtime_error("no PRELOGIN answer");
    std::vector<std::pair<std::uint8_t, QByteArray>> result;
    WireReader r(*answer, 0);
    for (std::uint8_t token; (token = r.U8()) != 0xFF;) {
        const int offset = r.U16Be(), length = r.U16Be();
        result.push_back({token, answer->mid(offset, length)});
    }
    return result;
}

QByteArray RawClient::Login(const QString& user, const QString& password, std::optional<bool> fedAuthEcho,
                            std::uint32_t packetSize, const QByteArray& sspi)
{
    const int fixed = 94;
    WireWriter variable;
    std::vector<std::pair<int, int>> fields;
    auto text = [&](const QString& s) {
        fields.push_back({fixed + variable.Size(), static_cast<int>(s.size())});
        variable.Utf16(s);
    };
    QByteArray obfuscated;
    for (char c : QByteArray(reinterpret_cast<const char*>(password.utf16()), password.size() * 2)) {
        const auto b = static_cast<std::uint8_t>(c);
        obfuscated.append(static_cast<char>((((b & 0x0F) << 4) | (b >> 4)) ^ 0xA5));
    }
    text(QStringLiteral("rawhost"));
    text(user);
    fields.push_back({fixed + variable.Size(), static_cast<int>(password.size())});
    variable.Raw(obfuscated);
    text(QStringLiteral("raw-client"));
    text(QStringLiteral("127.0.0.1"));
    const int extensionAt = fixed + variable.Size();
    if (fedAuthEcho)
        variable.U32(0); // patched below: offset of the FeatureExt block
    fields.push_back({extensionAt, fedAuthEcho ? 4 : 0});
    text(QStringLiteral("raw"));
    text(QString());
    text(QStringLiteral("appdb"));
    int featureAt = 0;
    if (fedAuthEcho) {
        featureAt = fixed + variable.Size();
        variable.U8(0x02);
        variable.U32(2);
        variable.U8(static_cast<std::uint8_t>((0x02 << 1) | (*fedAuthEcho ? 1 : 0)));
        variable.U8(0x01);
        variable.U8(0xFF);
        variable.PatchU32(extensionAt - fixed, static_cast<std::uint32_t>(featureAt));
    }
    const int sspiAt = fixed + variable.Size();
    variable.Raw(sspi);
    WireWriter w;
    w.U32(static_cast<std::uint32_t>(fixed + variable.Size()));
    w.U32(0x74000004);
    w.U32(packetSize);
    w.U32(7);
    w.U32(1234);
    w.U32(0);
    w.U8(0xE0);
    w.U8(sspi.isEmpty() ? 0x03 : 0x83);
    w.U8(0x00);
    w.U8(fedAuthEcho ? 0x10 : 0x00);
    w.U32(0);
    w.U32(0x0409);
    for (const auto& [offset, length] : fields)
        w.U16(static_cast<std::uint16_t>(offset)), w.U16(static_cast<std::uint16_t>(length));
    w.Raw(QByteArray(6, '\0'));
    w.U16(static_cast<std::uint16_t>(sspiAt));
    w.U16(static_cast<std::uint16_t>(sspi.size()));
    w.U32(0); // attach db file
    w.U32(0); // change password
    w.U32(0); // long SSPI
    w.Raw(variable.Bytes());
    Send(PacketType::Login7, w.Bytes());
    const auto answer = Receive();
    return answer.value_or(QByteArray());
}

QByteArray RawClient::Batch(const QString& text, std::uint64_t descriptor)
{
    WireWriter w;
    Headers(w, descriptor);
    w.Utf16(text);
    return w.Bytes();
}

QByteArray RawClient::TmRequest(std::uint16_t type, std::uint64_t descriptor, bool beginAfter)
{
    WireWriter w;
    Headers(w, descriptor);
    w.U16(type);
    if (type == 5) {
        w.U8(0x02);
        w.U8(0);
    } else {
        w.U8(0);
        w.U8(beginAfter ? 1 : 0);
        if (beginAfter) {
            w.U8(0x02);
            w.U8(0);
        }
    }
    return w.Bytes();
}

QByteArray RawClient::ExecuteSql(const QString& statement, const QString& declarations,
                                 const std::vector<QString>& values, std::uint64_t descriptor)
{
    WireWriter w;
    Headers(w, descriptor);
    w.U16(0xFFFF);
    w.U16(10);
    w.U16(0);
    auto nvarchar = [&](const QString& name, const QString& value) {
        w.BVarChar(name);
        w.U8(0);
        w.U8(0xE7);
        w.U16(8000);
        w.Raw(QByteArray("\x09\x04\xD0\x00\x34", 5));
        w.U16(static_cast<std::uint16_t>(value.size() * 2));
        w.Utf16(value);
    };
    nvarchar(QString(), statement);
    nvarchar(QString(), declarations);
    for (std::size_t i = 0; i < values.size(); ++i)
        nvarchar(QStringLiteral("@p%1").arg(i), values[i]);
    return w.Bytes();
}

QByteArray RawClient::FedAuthTokenMessage(const QString& token)
{
    WireWriter w;
    w.U32(static_cast<std::uint32_t>(4 + token.size() * 2));
    w.U32(static_cast<std::uint32_t>(token.size() * 2));
    w.Utf16(token);
    return w.Bytes();
}

std::vector<RawToken> Tokens(const QByteArray& message)
{
    std::vector<RawToken> tokens;
    std::vector<std::uint8_t> columns; // type per column: 0x38 INT4, 0x26 INTN, 0xE7 NVARCHAR
    WireReader r(message, 0);
    while (r.Remaining() > 0) {
        RawToken t;
        t.type = r.U8();
        const int start = r.Pos();
        switch (t.type) {
        case 0xFD: case 0xFE: case 0xFF:
            t.status = r.U16();
            r.U16();
            t.count = r.U64();
            break;
        case 0xAA: case 0xAB: {
            const int length = r.U16();
            const int end = r.Pos() + length;
            t.number = static_cast<std::int32_t>(r.U32());
            r.U8();
            r.U8();
            t.text = r.UsVarChar();
            r.Seek(end);
            break;
        }
        case 0xE3: {
            const int length = r.U16();
            const int end = r.Pos() + length;
            t.envType = r.U8();
            if (t.envType == 20) {
                t.newValue = r.Raw(r.U16());
                t.oldValue = r.Raw(r.U16());
            } else if (t.envType == 7 || t.envType == 8 || t.envType == 9 || t.envType == 10 || t.envType == 17) {
                t.newValue = r.Raw(r.U8());
                t.oldValue = r.Raw(r.U8());
            } else {
                t.newValue = r.Raw(r.U8() * 2);
                t.oldValue = r.Raw(r.U8() * 2);
            }
            r.Seek(end);
            break;
        }
        case 0xAD: case 0xA9: case 0xED:
            r.Raw(r.U16());
            break;
        case 0xEE:
            r.Raw(static_cast<int>(r.U32()));
            break;
        case 0x79:
            t.number = static_cast<std::int32_t>(r.U32());
            break;
        case 0xAE:
            for (std::uint8_t id; (id = r.U8()) != 0xFF;)
                r.Raw(static_cast<int>(r.U32()));
            break;
        case 0x81: {
            columns.clear();
            const int count = r.U16();
            for (int i = 0; i < count; ++i) {
                r.U32();
                r.U16();
                const std::uint8_t type = r.U8();
                columns.push_back(type);
                if (type == 0x26)
                    r.U8();
                else if (type == 0xE7)
                    r.Raw(7);
                else if (type != 0x38)
                    throw std::runtime_error("RawClient reads int and nvarchar columns only");
                r.BVarChar();
            }
            break;
        }
        case 0xD1:
            for (std::uint8_t type : columns) {
                if (type == 0x38) {
                    t.values.push_back(QString::number(static_cast<std::int32_t>(r.U32())));
                } else if (type == 0x26) {
                    const int n = r.U8();
                    if (n == 0) {
                        t.values.push_back(QStringLiteral("NULL"));
                        continue;
                    }
                    const std::uint64_t raw = r.Le(n);
                    const int shift = 64 - 8 * n;
                    t.values.push_back(QString::number(static_cast<std::int64_t>(raw << shift) >> shift));
                } else {
                    const int n = r.U16();
                    t.values.push_back(n == 0xFFFF ? QStringLiteral("NULL") : r.Utf16(n / 2));
                }
            }
            break;
        default:
            throw std::runtime_error("RawClient does not read token " + std::to_string(t.type));
        }
        t.body = message.mid(start, r.Pos() - start);
        tokens.push_back(std::move(t));
    }
    return tokens;
}

} // namespace Tessary::Tests::Tds
