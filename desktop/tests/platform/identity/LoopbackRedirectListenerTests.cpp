#include "platform/identity/LoopbackRedirectListener.h"

#include "platform/http/HttpClient.h"
#include "platform/identity/IdentityExceptions.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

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

// A connection that says nothing, as browsers open ahead of time.
int IdleConnection(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return fd;
}

} // namespace

TEST(LoopbackRedirectListener, TakesTheRedirectWithItsStateAndAnswersThePage)
{
    LoopbackRedirectListener listener;
    ASSERT_NE(listener.Port(), 0);
    const int idle = IdleConnection(listener.Port());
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
    EXPECT_EQ(iconStatus, 404);
    EXPECT_EQ(page.StatusCode, 200);
    EXPECT_TRUE(page.Body.contains("You are signed in.")) << page.Body.toStdString();
    EXPECT_FALSE(page.Body.contains("c+1"));
}

TEST(LoopbackRedirectListener, RefusesAReplyWithAnotherStateOrNone)
{
    for (const QString& reply : {QStringLiteral("/?code=c&state=forged"), QStringLiteral("/?code=c")}) {
        LoopbackRedirectListener listener;
        auto browser = std::async(std::launch::async, [&] {
            return HttpClient().SendAsync(HttpRequest::Get(Local(listener, reply))).StatusCode;
        });
        EXPECT_THROW(listener.WaitForRedirectAsync("expected", {}), AuthenticationFailedException);
        EXPECT_EQ(browser.get(), 400);
    }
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
            idle.push_back(IdleConnection(listener.Port()));
        return HttpClient().SendAsync(HttpRequest::Get(Local(listener, "/?code=c&state=s"))).StatusCode;
    });
    EXPECT_EQ(listener.WaitForRedirectAsync("s", {}).queryItemValue("code"), "c");
    EXPECT_EQ(browser.get(), 200);
    for (int fd : idle)
        ::close(fd);
}

TEST(LoopbackRedirectListener, IsNotReachableOnOtherAddressesOfTheMachine)
{
    LoopbackRedirectListener listener;
    ifaddrs* list = nullptr;
    ASSERT_EQ(::getifaddrs(&list), 0);
    int tried = 0;
    for (ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        sockaddr_in address = *reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        if ((ntohl(address.sin_addr.s_addr) >> 24) == 127)
            continue;
        address.sin_port = htons(listener.Port());
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        EXPECT_NE(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << entry->ifa_name;
        ::close(fd);
        ++tried;
    }
    ::freeifaddrs(list);
    if (tried == 0)
        GTEST_SKIP() << "this machine has no address besides loopback";
}
