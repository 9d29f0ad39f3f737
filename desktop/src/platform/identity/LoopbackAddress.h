#pragma once

#include <cstdint>
#include <netinet/in.h>
#include <sys/socket.h>

namespace Tessary::Platform::Identity {

// The family's loopback address (127.0.0.1 or ::1) with the port, and its length in `size`.
inline sockaddr_storage LoopbackAddress(int family, std::uint16_t port, socklen_t& size)
{
    sockaddr_storage storage{};
    if (family == AF_INET) {
        auto* address = reinterpret_cast<sockaddr_in*>(&storage);
        address->sin_family = AF_INET;
        address->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address->sin_port = htons(port);
        size = sizeof *address;
    } else {
        auto* address = reinterpret_cast<sockaddr_in6*>(&storage);
        address->sin6_family = AF_INET6;
        address->sin6_addr = in6addr_loopback;
        address->sin6_port = htons(port);
        size = sizeof *address;
    }
    return storage;
}

} // namespace Tessary::Platform::Identity
