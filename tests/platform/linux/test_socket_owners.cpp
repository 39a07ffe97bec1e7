// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// The owner of each new socket, snapshot after snapshot, while the owner lookup remembers
// which descriptors each process held: a socket on a number a closed socket freed, on one a
// closed file freed, far above every other, and in a process started after the last snapshot.
#include "platform/net_tables.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "testsupport/posix_sockets.h"

using namespace vanto;

namespace {

using vanto::testing::Sock;
using vanto::testing::Addr;

std::uint16_t PortOf(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    return ntohs(a.sin_port);
}

// A listener on 127.0.0.4 of this process.
Sock Listener() {
    Sock s(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = Addr("127.0.0.4", 0);
    if (::bind(s.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0 || ::listen(s.fd, 64) != 0) return Sock();
    return s;
}

// The client end of a new connection to `listener`; its accepted end goes to `accepted`.
Sock Connect(int listener, std::vector<Sock>& accepted) {
    Sock c(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = Addr("127.0.0.4", PortOf(listener));
    if (::connect(c.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a) != 0) return Sock();
    accepted.emplace_back(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
    return c;
}

sockaddr_in Peer(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (::getpeername(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) a = sockaddr_in{};
    return a;
}

// The owner a fresh snapshot gives the TCP socket `fd` (both its ends compared); nullopt when
// no row has it.
std::optional<std::uint32_t> OwnerOf(int fd) {
    sockaddr_in local{};
    socklen_t len = sizeof local;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len);
    const sockaddr_in remote = Peer(fd);
    platform::NetTableReader reader;
    std::vector<platform::TcpRowOwnerPid> rows;
    if (!reader.ReadTcp(rows)) return std::nullopt;
    for (const auto& r : rows)
        if (r.local_addr == local.sin_addr.s_addr && (r.local_port & 0xFFFF) == local.sin_port &&
            r.remote_addr == remote.sin_addr.s_addr && (r.remote_port & 0xFFFF) == remote.sin_port)
            return r.pid;
    return std::nullopt;
}

// Every socket of the test's own: connections held across snapshots, so that the lookup has
// this process's descriptors remembered before each case opens its new socket.
struct Held {
    Sock listener = Listener();
    std::vector<Sock> clients, accepted;
    explicit Held(int n) {
        for (int i = 0; i < n; ++i) clients.push_back(Connect(listener.fd, accepted));
    }
};

struct Case {
    const char* name;
    // Runs before the snapshots; what it gives goes to `open_new`.
    std::function<int()> before;
    // Changes the process after the snapshots remembered it; gives the socket whose owner is
    // asked for next.
    std::function<Sock(Held&, int)> open_new;
};

}  // namespace

TEST(SocketOwners, NewSocketsOfThisProcessAreFoundWhereverTheirNumberIs) {
    const auto nothing = [] { return -1; };
    const Case cases[] = {
        {"on the number of a socket just closed", nothing,
         [](Held& h, int) {
             h.clients[3] = Sock();  // its number is the lowest free one now
             return Connect(h.listener.fd, h.accepted);
         }},
        // Nothing told the lookup that the file's number is free.
        {"on the number of a file just closed", [] { return ::open("/dev/null", O_RDONLY | O_CLOEXEC); },
         [](Held& h, int file) {
             ::close(file);
             Sock s = Connect(h.listener.fd, h.accepted);
             EXPECT_EQ(s.fd, file) << "the connection did not take the file's number";
             return s;
         }},
        {"far above every other number", nothing,
         [](Held& h, int) {
             Sock c = Connect(h.listener.fd, h.accepted);
             const int high = ::fcntl(c.fd, F_DUPFD_CLOEXEC, 900);
             return high >= 0 ? Sock(high) : Sock();  // the low number closes with `c`
         }},
        {"just above the highest number", nothing, [](Held& h, int) { return Connect(h.listener.fd, h.accepted); }},
        {"several at once, on freed numbers and above", nothing,
         [](Held& h, int) {
             h.clients[1] = Sock();
             h.clients[2] = Sock();
             for (int i = 0; i < 6; ++i) h.clients.push_back(Connect(h.listener.fd, h.accepted));
             return Connect(h.listener.fd, h.accepted);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Held held(20);
        ASSERT_GE(held.listener.fd, 0);
        const int prepared = c.before();
        // Two snapshots: the first finds this process's sockets, the second asks only for known ones.
        ASSERT_EQ(OwnerOf(held.clients[0].fd), ::getpid());
        ASSERT_EQ(OwnerOf(held.clients[0].fd), ::getpid());
        Sock fresh = c.open_new(held, prepared);
        ASSERT_GE(fresh.fd, 0);
        EXPECT_EQ(OwnerOf(fresh.fd), ::getpid());
        // And again, now that the lookup knows it from the last snapshot.
        EXPECT_EQ(OwnerOf(fresh.fd), ::getpid());
        for (const Sock& s : held.clients) {
            if (s.fd >= 0) {
                EXPECT_EQ(OwnerOf(s.fd), ::getpid());
            }
        }
    }
}

TEST(SocketOwners, SocketOfAProcessStartedAfterTheLastSnapshotIsItsOwn) {
    Held held(20);
    ASSERT_GE(held.listener.fd, 0);
    ASSERT_EQ(OwnerOf(held.clients[0].fd), ::getpid());
    int ready[2], done[2];
    ASSERT_EQ(::pipe2(ready, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(done, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(done[1]);  // else the child would wait for its own end to close
        // The child's own listener, which the parent never holds; the parent's sockets it
        // inherited are closed first, so that only the parent holds those.
        held.clients.clear();
        held.accepted.clear();
        held.listener = Sock();
        Sock own = Listener();
        const std::uint16_t port = own.fd >= 0 ? PortOf(own.fd) : 0;
        (void)!::write(ready[1], &port, sizeof port);
        char c;
        (void)!::read(done[0], &c, 1);
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(done[0]);
    std::uint16_t port = 0;
    ASSERT_EQ(::read(ready[0], &port, sizeof port), static_cast<ssize_t>(sizeof port));
    ASSERT_NE(port, 0);
    // The child's listener, as a socket of this process would look for it.
    std::optional<std::uint32_t> owner;
    {
        platform::NetTableReader reader;
        std::vector<platform::TcpRowOwnerPid> rows;
        ASSERT_TRUE(reader.ReadTcp(rows));
        const std::uint32_t ip = Addr("127.0.0.4", 0).sin_addr.s_addr;
        for (const auto& r : rows)
            if (r.local_addr == ip && (r.local_port & 0xFFFF) == htons(port) && r.remote_port == 0) owner = r.pid;
    }
    EXPECT_EQ(owner, static_cast<std::uint32_t>(child));
    // A new socket of the parent right after: still its own, not the child's.
    Sock fresh = Connect(held.listener.fd, held.accepted);
    EXPECT_EQ(OwnerOf(fresh.fd), ::getpid());
    ::close(done[1]);
    ::close(ready[0]);
    ::waitpid(child, nullptr, 0);
}

// One snapshot reads the TCP table and then the UDP table: a new socket in each, both in a
// process the lookup remembers, are both found as its own.
TEST(SocketOwners, NewTcpAndUdpSocketsInOneSnapshotAreBothFound) {
    Held held(20);
    ASSERT_GE(held.listener.fd, 0);
    ASSERT_EQ(OwnerOf(held.clients[0].fd), ::getpid());
    held.clients[5] = Sock();
    Sock tcp = Connect(held.listener.fd, held.accepted);
    Sock udp(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    const sockaddr_in a = Addr("127.0.0.4", 0);
    ASSERT_EQ(::bind(udp.fd, reinterpret_cast<const sockaddr*>(&a), sizeof a), 0);
    const std::uint16_t udp_port = htons(PortOf(udp.fd));

    platform::NetTableReader reader;
    std::vector<platform::TcpRowOwnerPid> tcp_rows;
    std::vector<platform::UdpRowOwnerPid> udp_rows;
    ASSERT_TRUE(reader.ReadTcp(tcp_rows));
    ASSERT_TRUE(reader.ReadUdp(udp_rows));
    std::optional<std::uint32_t> udp_owner;
    for (const auto& r : udp_rows)
        if (r.local_addr == a.sin_addr.s_addr && (r.local_port & 0xFFFF) == udp_port) udp_owner = r.pid;
    EXPECT_EQ(udp_owner, static_cast<std::uint32_t>(::getpid()));
    EXPECT_EQ(OwnerOf(tcp.fd), ::getpid());
}
