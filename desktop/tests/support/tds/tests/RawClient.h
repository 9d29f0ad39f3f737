#pragma once

#include "support/tds/Channel.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

namespace Tessary::Tests::Tds {

// A bare TDS client for the server's own checks of what FreeTDS cannot send (TM requests, RPC,
// ATTENTION, FEDAUTH, raw bytes). It understands only the tokens and column types these checks use.
class RawClient {
public:
    explicit RawClient(std::uint16_t port);
    ~RawClient();

    // PRELOGIN with the given ENCRYPTION (and FEDAUTHREQUIRED when asked); the server's options.
    std::vector<std::pair<std::uint8_t, QByteArray>> PreLogin(std::uint8_t encryption = 0x02, bool fedAuth = false);
    // LOGIN7 with a SQL login, or with the FEDAUTH feature (MSAL library) when fedAuthEcho is set.
    QByteArray Login(const QString& user, const QString& password, std::optional<bool> fedAuthEcho = {},
                     std::uint32_t packetSize = 4096, const QByteArray& sspi = {});
    void Send(PacketType type, const QByteArray& payload, std::uint8_t status = 0x01);
    void SendRaw(const QByteArray& bytes);
    // One whole server message; none when the server closed the connection.
    std::optional<QByteArray> Receive(int timeoutMs = 5000);
    // The packet sizes of the last message received.
    const std::vector<int>& LastPacketSizes() const { return m_sizes; }

    static QByteArray Batch(const QString& text, std::uint64_t descriptor = 0);
    static QByteArray TmRequest(std::uint16_t type, std::uint64_t descriptor, bool beginAfter = false);
    static QByteArray ExecuteSql(const QString& statement, const QString& declarations,
                                 const std::vector<QString>& values, std::uint64_t descriptor = 0);
    static QByteArray FedAuthTokenMessage(const QString& token);

private:
    int m_fd;
    QByteArray m_input;
    std::vector<int> m_sizes;
};

// One token of a server message; `body` is everything after the token byte.
struct RawToken {
    std::uint8_t type = 0;
    QByteArray body;
    // DONE family
    std::uint16_t status = 0;
    std::uint64_t count = 0;
    // ERROR / INFO
    std::int32_t number = 0;
    QString text;
    // ENVCHANGE
    std::uint8_t envType = 0;
    QByteArray newValue, oldValue;
    // ROW: values as text (int and nvarchar columns only), "NULL" for NULL
    std::vector<QString> values;
};
std::vector<RawToken> Tokens(const QByteArray& message);

} // namespace Tessary::Tests::Tds
