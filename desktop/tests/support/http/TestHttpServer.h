#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace Tessary::Test::Http {

using Header = std::pair<QByteArray, QByteArray>;

// A request as the server read it off the wire, headers in the order they came.
struct ReceivedRequest {
    QByteArray Method;
    QByteArray Target; // path and query, as sent
    QList<Header> Headers;
    QByteArray Body;
    int Connection = 0; // 1 for the first connection accepted, 2 for the next, ...

    QByteArray Path() const;
    // The first header of that name (any case), or none.
    std::optional<QByteArray> HeaderValue(QByteArrayView name) const;
};

// What the server answers. Content-Length is added; the status line is
// "HTTP/1.1 <Status> <Reason>" (with nothing after the blank when Reason is empty).
struct ServedResponse {
    int Status = 200;
    QByteArray Reason = "OK";
    QList<Header> Headers;
    QByteArray Body;
    // Waits this long before answering (cut short when the server stops).
    std::chrono::milliseconds Delay{0};
    // Never answers; the connection stays open until the server stops.
    bool Hang = false;
    // When not empty, the body goes out with "Transfer-Encoding: chunked", one chunk per piece and
    // Pause between pieces; Body is not sent.
    QList<QByteArray> Chunks;
    std::chrono::milliseconds Pause{0};
    // After the headers and chunks, hold back the rest of the body until the server stops.
    bool Stall = false;

    static ServedResponse Json(int status, QByteArray body, QByteArray reason = "OK");
    // A 200 "text/event-stream" response sent as these chunks.
    static ServedResponse Stream(QList<QByteArray> chunks, std::chrono::milliseconds pause = {});
    static ServedResponse Redirect(QByteArray location);
};

// An HTTP/1.1 server on 127.0.0.1 with an ephemeral port, one thread per connection, keep-alive.
// With Tls::On it speaks HTTPS with a fresh self-signed certificate for 127.0.0.1 and localhost,
// whose PEM file CaFile() names (trust it through HttpClientOptions::CaFile).
class TestHttpServer {
public:
    enum class Tls { Off, On };
    using Handler = std::function<ServedResponse(const ReceivedRequest&)>;

    explicit TestHttpServer(Handler handler, Tls tls = Tls::Off);
    ~TestHttpServer();
    TestHttpServer(const TestHttpServer&) = delete;
    TestHttpServer& operator=(const TestHttpServer&) = delete;

    quint16 Port() const;
    // "http://127.0.0.1:<port>" or "https://127.0.0.1:<port>".
    QString BaseUrl() const;
    QString CaFile() const;

    QList<ReceivedRequest> Requests() const;
    int Connections() const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace Tessary::Test::Http
