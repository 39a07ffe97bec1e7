// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// What the tests with real sockets on Linux share: a descriptor closed when its holder goes,
// and an IPv4 address from its text.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace vanto::testing {

// One descriptor, closed on destruction; moves hand it on.
struct Sock {
    int fd = -1;
    Sock() = default;
    explicit Sock(int f) : fd(f) {}
    Sock(Sock&& o) noexcept : fd(std::exchange(o.fd, -1)) {}
    Sock& operator=(Sock&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
    ~Sock() {
        if (fd >= 0) ::close(fd);
    }
};

// `ip` and `port` (host order) as a socket address.
inline sockaddr_in Addr(const char* ip, std::uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    ::inet_pton(AF_INET, ip, &a.sin_addr);
    return a;
}

}  // namespace vanto::testing
