#pragma once

#include "platform/core/Cancellation.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

namespace Tessary::Platform::SqlClient {

using Clock = std::chrono::steady_clock;
// No value: wait for ever.
using Deadline = std::optional<Clock::time_point>;

// One byte stream to the server. Read and Write run on the connection's thread; Wake may be
// called from any thread.
class ITransport {
public:
    virtual ~ITransport() = default;
    // Sends every byte; fails with IOException, or TimeoutException when the deadline passes.
    virtual void Write(std::span<const std::uint8_t> bytes, Deadline deadline) = 0;
    // Reads at least one byte; returns 0 when woken or when the deadline passed; fails with
    // IOException when the peer closed the stream or the socket broke.
    virtual std::size_t Read(std::span<std::uint8_t> buffer, Deadline deadline) = 0;
    // Makes a blocked Read return 0 soon.
    virtual void Wake() = 0;
    // Whether the peer has already closed the stream, seen without waiting (a request sent now
    // could not reach it).
    virtual bool PeerClosed() { return false; }
};

// Where the connection's TCP (and SQL Browser UDP) traffic goes; tests inject their own.
class ITransportFactory {
public:
    virtual ~ITransportFactory() = default;
    virtual std::unique_ptr<ITransport> Connect(const QString& host, std::uint16_t port, Deadline deadline,
                                                Core::CancellationToken token) = 0;
    // One SQL Browser exchange on UDP 1434 (MS-SQLR): the request datagram, the reply datagram.
    virtual QByteArray QueryBrowser(const QString& host, const QByteArray& request, Deadline deadline,
                                    Core::CancellationToken token) = 0;
};

// Real sockets.
std::shared_ptr<ITransportFactory> SocketTransports();

} // namespace Tessary::Platform::SqlClient
