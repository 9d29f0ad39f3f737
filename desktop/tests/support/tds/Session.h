#pragma once

#include "support/tds/Channel.h"
#include "support/tds/RequestDecoder.h"
#include "support/tds/TdsTestServer.h"

#include <atomic>
#include <mutex>
#include <memory>

namespace Tessary::Tests::Tds {

class ServerState;

// One client connection: PRELOGIN (and TLS), LOGIN7, then requests until the client leaves.
class Session {
public:
    Session(ServerState& server, int fd, int id);
    void Run();
    void Stop();

private:
    bool PreLogin();
    bool Login();
    bool FederatedLogin(RequestDecoder::Login& login);
    bool IntegratedLogin(RequestDecoder::Login& login, QByteArray& finalToken);
    void RefuseLogin(std::int32_t number, const QString& text);
    void SendLoginAck(const RequestDecoder::Login& login, const QByteArray& sspiToken);
    void Serve();
    void Handle(Request request, bool rpc);
    void Transaction(Request request, bool beginAfter);
    // Sends the response; returns false when an ATTENTION cut it short (already acknowledged).
    void Send(const Response& response, bool rpc);
    bool Attended();
    void SendAttentionAck();
    QByteArray TransactionEnvChange(std::uint8_t type);

    ServerState& m_server;
    int m_id;
    std::mutex m_stopMutex; // Stop() may come from the server's destructor while Run() ends
    std::unique_ptr<Channel> m_channel;
    Encryption m_clientEncryption = Encryption::NotSupported;
    Encryption m_answer = Encryption::NotSupported;
    bool m_fedAuthRequired = false;
    std::uint64_t m_transaction = 0;
    std::uint64_t m_lastDescriptor = 0;
    bool m_attention = false;
    std::atomic<bool> m_stopped = false; // a stall ends when the server stops
};

} // namespace Tessary::Tests::Tds
