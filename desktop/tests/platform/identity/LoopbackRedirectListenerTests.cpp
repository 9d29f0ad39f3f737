#include "platform/identity/LoopbackRedirectListener.h"
#include "platform/identity/LoopbackAddress.h"

#include "platform/http/HttpClient.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

using namespace Tessary::Platform::Core;
using namespace Tessary::Platform::Http;
using namespace Tessary::Platform::Identity;
using namespace std::chrono_literals;

namespace {

QUrl Local(const LoopbackRedirectListener& listener, const QString& pathAndQuery)
{
    return QUrl(QStringLiteral("http://127.0.0.1:%1%2").arg(listener.Port()).arg(pathAndQuery));
}

sockaddr_storage Loopback(int family, quint16 port, socklen_t& size)
{
    return Tessary::Platform::Identity::LoopbackAddress(family, port, size);
}

// A connection that says nothing until told, as browsers open ahead of time; reads give up after
// a few seconds so that a broken listener fails the test instead of hanging it.
int Connect(quint16 port, int family = AF_INET)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    socklen_t size = 0;
    const sockaddr_storage address = Loopback(family, port, size);
    EXPECT_EQ(::connect(fd, reinterpret_cast<const sockaddr*>(&address), size), 0) << std::strerror(errno);
    const timeval limit{5, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    return fd;
}

void SendText(int fd, const QByteArray& text)
{
    ASSERT_EQ(::send(fd, text.constData(), size_t(text.size()), MSG_NOSIGNAL), text.size());
}

// Everything the listener sends until it closes; empty when it closed without a word.
QByteArray ReadToEnd(int fd)
{
    QByteArray all;
    char buffer[4096];
    ssize_t n;
    while ((n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
        all.append(buffer, n);
    return all;
}

QByteArray Ask(quint16 port, const QByteArray& requestLine, int family = AF_INET)
{
    const int fd = Connect(port, family);
    SendText(fd, requestLine + "\r\nHost: localhost\r\n\r\n");
    const QByteArray answer = ReadToEnd(fd);
    ::close(fd);
    return answer;
}

// Whether another socket may bind the loopback address and port, even asking to share it and
// to bind an address the machine has not configured.
bool CanTake(int family, quint16 port)
{
    const int fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int one = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &one, sizeof one);
    if (family == AF_INET6) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &one, sizeof one);
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_FREEBIND, &one, sizeof one);
    }
    socklen_t size = 0;
    const sockaddr_storage address = Loopback(family, port, size);
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr*>(&address), size) == 0 && ::listen(fd, 1) == 0;
    ::close(fd);
    return bound;
}

// Holds a loopback port as another local process would, listening on it.
class PortTaker {
public:
    explicit PortTaker(int family)
    {
        m_fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        socklen_t size = 0;
        sockaddr_storage address = Loopback(family, 0, size);
        EXPECT_EQ(::bind(m_fd, reinterpret_cast<sockaddr*>(&address), size), 0);
        EXPECT_EQ(::listen(m_fd, 1), 0);
        EXPECT_EQ(::getsockname(m_fd, reinterpret_cast<sockaddr*>(&address), &size), 0);
        m_port = family == AF_INET ? ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port)
                                   : ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
    }
    ~PortTaker() { ::close(m_fd); }
    quint16 Port() const { return m_port; }

private:
    int m_fd = -1;
    quint16 m_port = 0;
};

// Runs the wait on a thread of its own; cancelling in the destructor keeps a broken listener from
// hanging the test.
class Waiting {
public:
    Waiting(LoopbackRedirectListener& listener, QByteArray state)
        : m_result(std::async(std::launch::async, [&listener, state, token = m_source.get_token()] {
              return listener.WaitForRedirectAsync(state, token);
          }))
    {
    }
    ~Waiting()
    {
        m_source.request_stop();
        if (m_result.valid())
            m_result.wait();
    }
    bool Done(std::chrono::milliseconds within = 0ms) { return m_result.wait_for(within) == std::future_status::ready; }
    QUrlQuery Result()
    {
        if (!Done(10s))
            m_source.request_stop();
        return m_result.get();
    }
    void Cancel() { m_source.request_stop(); }

private:
    CancellationTokenSource m_source;
    std::future<QUrlQuery> m_result;
};

} // namespace

TEST(LoopbackRedirectListener, TakesTheRedirectWithItsStateAndAnswersThePage)
{
    LoopbackRedirectListener listener;
    ASSERT_NE(listener.Port(), 0);
    const int idle = Connect(listener.Port());
    auto browser = std::async(std::launch::async, [&] {
        HttpClient client;
        const HttpResponse icon = client.SendAsync(HttpRequest::Get(Local(listener, "/favicon.ico")));
        const HttpResponse page = client.SendAsync(HttpRequest::Get(Local(listener, "/?code=c%2B1&state=s-1")));
        return std::make_pair(icon.StatusCode, page);
    });
    const QUrlQuery query = listener.WaitForRedirectAsync("s-1", {});
    const auto [iconStatus, page] = browser.get();
    ::close(idle);

    EXPECT_EQ(query.queryItemValue("code", QUrl::FullyDecoded), "c+1");
    EXPECT_EQ(iconStatus, 400);
    EXPECT_EQ(page.StatusCode, 200);
    EXPECT_TRUE(page.Body.contains("You are signed in.")) << page.Body.toStdString();
    EXPECT_FALSE(page.Body.contains("c+1"));
}

TEST(LoopbackRedirectListener, HoldsThePortOnBothLoopbackAddressesForTheWholeSignIn)
{
    LoopbackRedirectListener listener;
    ASSERT_TRUE(listener.HoldsIpv6Loopback());
    EXPECT_FALSE(CanTake(AF_INET, listener.Port()));
    EXPECT_FALSE(CanTake(AF_INET6, listener.Port()));

    // A browser that resolves localhost to ::1 reaches this listener, not someone else's.
    Waiting waiting(listener, "s");
    const QByteArray answer = Ask(listener.Port(), "GET /?code=c6&state=s HTTP/1.1", AF_INET6);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    EXPECT_EQ(waiting.Result().queryItemValue("code"), "c6");
    EXPECT_FALSE(CanTake(AF_INET6, listener.Port())) << "still held after the reply";
}

TEST(LoopbackRedirectListener, ChoosesAnotherPortWhenEitherAddressIsTaken)
{
    const PortTaker onIpv6(AF_INET6);
    const PortTaker onIpv4(AF_INET);
    LoopbackRedirectListener listener({onIpv6.Port(), onIpv4.Port()});
    EXPECT_NE(listener.Port(), onIpv6.Port());
    EXPECT_NE(listener.Port(), onIpv4.Port());
    EXPECT_FALSE(CanTake(AF_INET, listener.Port()));
    EXPECT_FALSE(CanTake(AF_INET6, listener.Port()));

    // A free port asked for is the one taken.
    quint16 free;
    {
        const PortTaker probe(AF_INET);
        free = probe.Port();
    }
    if (CanTake(AF_INET6, free)) {
        EXPECT_EQ(LoopbackRedirectListener({free}).Port(), free);
    }
}

TEST(LoopbackRedirectListener, OtherRequestsGetAPlain400AndTheWaitGoesOn)
{
    LoopbackRedirectListener listener;
    Waiting waiting(listener, "expected");
    const QByteArray others[] = {
        "GET /?code=c&state=forged HTTP/1.1",
        "GET /?code=c HTTP/1.1",
        "GET /?code=c&state= HTTP/1.1",
        "GET /favicon.ico?code=c&state=expected HTTP/1.1",
        "POST /?code=c&state=expected HTTP/1.1",
        "nonsense",
    };
    for (const QByteArray& request : others) {
        const QByteArray answer = Ask(listener.Port(), request);
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 400 Bad Request\r\n")) << request.toStdString();
        EXPECT_TRUE(answer.contains("Content-Type: text/plain; charset=utf-8\r\n")) << request.toStdString();
        EXPECT_FALSE(answer.contains("<")) << "no markup: " << request.toStdString();
        EXPECT_FALSE(waiting.Done()) << request.toStdString();
    }
    const QByteArray answer = Ask(listener.Port(), "GET /?code=right&state=expected HTTP/1.1");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    EXPECT_EQ(waiting.Result().queryItemValue("code"), "right");
}

TEST(LoopbackRedirectListener, AnErrorReplyWithTheRightStateEndsTheWait)
{
    LoopbackRedirectListener listener;
    Waiting waiting(listener, "s");
    const QByteArray answer = Ask(listener.Port(), "GET /?error=access_denied&state=s HTTP/1.1");
    EXPECT_TRUE(answer.contains("The sign-in did not complete.")) << answer.toStdString();
    EXPECT_EQ(waiting.Result().queryItemValue("error"), "access_denied");
}

TEST(LoopbackRedirectListener, CancellationWakesTheWaitAtOnce)
{
    LoopbackRedirectListener listener;
    CancellationTokenSource source;
    std::thread canceller([&] {
        std::this_thread::sleep_for(100ms);
        source.request_stop();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(listener.WaitForRedirectAsync("s", source.get_token()), OperationCanceledException);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
    canceller.join();
}

TEST(LoopbackRedirectListener, ManyIdleConnectionsDoNotKeepTheRedirectOut)
{
    LoopbackRedirectListener listener;
    std::vector<int> idle;
    auto browser = std::async(std::launch::async, [&] {
        for (int i = 0; i < 24; ++i)
            idle.push_back(Connect(listener.Port()));
        return HttpClient().SendAsync(HttpRequest::Get(Local(listener, "/?code=c&state=s"))).StatusCode;
    });
    EXPECT_EQ(listener.WaitForRedirectAsync("s", {}).queryItemValue("code"), "c");
    EXPECT_EQ(browser.get(), 200);
    for (int fd : idle)
        ::close(fd);
}

TEST(LoopbackRedirectListener, AConnectionThatBeganItsRequestIsNeverPushedOut)
{
    LoopbackRedirectListener listener;
    Waiting waiting(listener, "s");
    const int browser = Connect(listener.Port());
    SendText(browser, "GET /?code=mine&state=s HTTP/1.1\r\n");
    std::vector<int> flood;
    for (int i = 0; i < 28; ++i)
        flood.push_back(Connect(listener.Port()));
    SendText(browser, "Host: localhost\r\n\r\n");
    const QByteArray answer = ReadToEnd(browser);
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    EXPECT_EQ(waiting.Result().queryItemValue("code"), "mine");
    ::close(browser);
    for (int fd : flood)
        ::close(fd);
}

TEST(LoopbackRedirectListener, IdleAndSlowConnectionsAreDroppedAfterTheIdleTimeout)
{
    LoopbackRedirectListener listener;
    listener.SetIdleTimeout(100ms);
    Waiting waiting(listener, "s");
    const int idle = Connect(listener.Port());
    const int slow = Connect(listener.Port());
    SendText(slow, "GET /?code=c&state=s HTTP/1.1\r\n");
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(ReadToEnd(idle), QByteArray());
    EXPECT_EQ(ReadToEnd(slow), QByteArray());
    EXPECT_LT(std::chrono::steady_clock::now() - start, 4s) << "closed by the listener, not by the read's limit";
    EXPECT_FALSE(waiting.Done());
    ::close(idle);
    ::close(slow);
}

TEST(LoopbackRedirectListener, ARequestWaitsWhileEveryPlaceHoldsARequestUnderWay)
{
    LoopbackRedirectListener listener;
    listener.SetIdleTimeout(300ms);
    Waiting waiting(listener, "s");
    std::vector<int> slow;
    for (int i = 0; i < 16; ++i) {
        slow.push_back(Connect(listener.Port()));
        SendText(slow.back(), "GET / HTTP/1.1\r\n");
    }
    // Taken only once the slow ones are dropped, and then answered.
    const QByteArray answer = Ask(listener.Port(), "GET /?code=late&state=s HTTP/1.1");
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 200 OK")) << answer.toStdString();
    EXPECT_EQ(waiting.Result().queryItemValue("code"), "late");
    for (int fd : slow)
        ::close(fd);
}

TEST(LoopbackRedirectListener, IsNotReachableOnOtherAddressesOfTheMachine)
{
    LoopbackRedirectListener listener;
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    int tried = 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || (entry->ifa_addr->sa_family != AF_INET && entry->ifa_addr->sa_family != AF_INET6))
            continue;
        sockaddr_storage address{};
        socklen_t size = 0;
        if (entry->ifa_addr->sa_family == AF_INET) {
            auto* v4 = reinterpret_cast<sockaddr_in*>(&address);
            *v4 = *reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
            if ((ntohl(v4->sin_addr.s_addr) >> 24) == 127)
                continue;
            v4->sin_port = htons(listener.Port());
            size = sizeof *v4;
        } else {
            auto* v6 = reinterpret_cast<sockaddr_in6*>(&address);
            *v6 = *reinterpret_cast<const sockaddr_in6*>(entry->ifa_addr);
            if (IN6_IS_ADDR_LOOPBACK(&v6->sin6_addr))
                continue;
            v6->sin6_port = htons(listener.Port());
            size = sizeof *v6;
        }
        const int fd = ::socket(entry->ifa_addr->sa_family, SOCK_STREAM, 0);
        EXPECT_NE(::connect(fd, reinterpret_cast<const sockaddr*>(&address), size), 0) << entry->ifa_name;
        ::close(fd);
        ++tried;
    }
    ::freeifaddrs(list);
    if (tried == 0)
        GTEST_SKIP() << "this machine has no address besides loopback";
}

namespace {

// Moves this process into a network namespace of its own whose loopback has 127.0.0.1 but not
// ::1, as on a machine where IPv6 is turned off. Only system calls, so a forked child may call it.
bool IntoANetworkWithoutIpv6Loopback()
{
    if (::unshare(CLONE_NEWNET) != 0)
        return false;
    const int fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    request.ifr_flags = IFF_UP | IFF_LOOPBACK | IFF_RUNNING;
    const bool up = fd >= 0 && ::ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    if (fd >= 0)
        ::close(fd);
    const int sysctl = ::open("/proc/sys/net/ipv6/conf/lo/disable_ipv6", O_WRONLY | O_CLOEXEC);
    const bool off = sysctl >= 0 && ::write(sysctl, "1", 1) == 1;
    if (sysctl >= 0)
        ::close(sysctl);
    return up && off;
}

bool CanMakeANetworkWithoutIpv6Loopback()
{
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(IntoANetworkWithoutIpv6Loopback() ? 0 : 1);
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// In the namespace: the port is still held on ::1, where nobody can listen before it is
// configured, and the sign-in works over 127.0.0.1. Exits 0 when all holds.
[[noreturn]] void SignInWithoutIpv6Loopback()
{
    if (!IntoANetworkWithoutIpv6Loopback())
        std::_Exit(10);
    LoopbackRedirectListener listener;
    if (CanTake(AF_INET, listener.Port()) || CanTake(AF_INET6, listener.Port()))
        std::_Exit(11);
    Waiting waiting(listener, "s");
    if (!Ask(listener.Port(), "GET /?code=c&state=s HTTP/1.1").startsWith("HTTP/1.1 200 OK"))
        std::_Exit(12);
    std::_Exit(waiting.Result().queryItemValue("code") == "c" ? 0 : 13);
}

} // namespace

TEST(LoopbackRedirectListener, WithoutAnIpv6LoopbackTheSignInStillWorksAndNobodyTakesThePort)
{
    if (!CanMakeANetworkWithoutIpv6Loopback())
        GTEST_SKIP() << "no network namespace can be made here (it needs root)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(SignInWithoutIpv6Loopback(), ::testing::ExitedWithCode(0), "");
}
