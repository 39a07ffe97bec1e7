// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// The update check's reply reader on its own: every framing read whole however the bytes are
// split, the head's bounds at their edges, interim heads, what is malformed, and a close that
// ends a body or cuts a reply short.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "update/http_reply.h"

using namespace vanto;
using State = HttpReplyReader::State;
using Fault = HttpReplyReader::Fault;

namespace {

constexpr std::size_t kMaxBody = 4096;

// Feeds `bytes` in pieces of `piece` (0: at once), as a caller does: what a call does not take
// is offered again, so that a caller can look at the head before the body.
HttpReplyReader Read(std::string_view bytes, std::size_t piece = 0, bool close = false) {
    HttpReplyReader r(kMaxBody);
    if (piece == 0) piece = bytes.size() + 1;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        std::string_view p = bytes.substr(at, piece);
        while (!p.empty()) {
            const std::size_t n = r.Feed(p);
            if (n == 0) break;
            p.remove_prefix(n);
        }
    }
    if (close) r.Close();
    return r;
}

std::string Lines(int count, std::size_t size) {
    std::string out;
    for (int i = 0; i < count; ++i) {
        const std::string name = "X-" + std::to_string(i) + ": ";
        out += name + std::string(size - name.size(), 'a') + "\r\n";
    }
    return out;
}

TEST(HttpReplyReader, EveryFramingReadsTheSameBodyHoweverTheBytesAreSplit) {
    const struct {
        const char* what;
        std::string reply;
        bool close;
    } cases[] = {
        {"length", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.8.5.0", false},
        {"length, then more", "HTTP/1.1 200 OK\r\ncontent-length:7\r\n\r\n1.8.5.0HTTP/1.1 200 OK", false},
        {"chunks",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n1.8\r\n4 ;a=b\r\n.5.0\r\n0\r\nT: 1\r\n\r\n", false},
        {"chunks, upper-case sizes", "HTTP/1.1 200 OK\r\nTransfer-Encoding: Chunked\r\n\r\n7\r\n1.8.5.0\r\n0\r\n\r\n",
         false},
        {"the close", "HTTP/1.0 200 OK\r\n\r\n1.8.5.0", true},
        {"another coding runs to the close", "HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip\r\n\r\n1.8.5.0", true},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 7\n\n1.8.5.0", false},
        {"interim heads first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 103 Early Hints\r\nLink: </a>\r\n\r\nHTTP/1.1 200 "
         "OK\r\nContent-Length: 7\r\n\r\n1.8.5.0",
         false},
    };
    for (const auto& c : cases) {
        for (const std::size_t piece : {0u, 1u, 2u, 3u, 7u, 64u}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const HttpReplyReader r = Read(c.reply, piece, c.close);
            ASSERT_EQ(r.state(), State::Done) << int(r.fault());
            EXPECT_EQ(r.Status(), 200);
            EXPECT_EQ(r.Reason(), "OK");
            EXPECT_EQ(r.Body(), "1.8.5.0");
        }
    }
}

TEST(HttpReplyReader, FeedStopsAfterTheHeadSoItCanBeLookedAtFirst) {
    const std::string reply = "HTTP/1.1 302 Found\r\nLocation: /there\r\n\r\n" + std::string(10000, ' ');
    HttpReplyReader r(kMaxBody);
    const std::size_t n = r.Feed(reply);
    EXPECT_EQ(n, reply.find("\r\n\r\n") + 4);
    EXPECT_EQ(r.state(), State::Body);
    ASSERT_TRUE(r.HeadComplete());
    EXPECT_EQ(r.Status(), 302);
    EXPECT_EQ(r.Reason(), "Found");
    EXPECT_EQ(r.Header("location"), "/there");
    EXPECT_FALSE(r.Header("Content-Length").has_value());
    // The body that follows is more than the bound.
    r.Feed(std::string_view(reply).substr(n));
    EXPECT_EQ(r.state(), State::Failed);
    EXPECT_EQ(r.fault(), Fault::TooLarge);
    EXPECT_EQ(r.Feed("more"), 0u);
}

TEST(HttpReplyReader, HeadBoundsHoldAtTheirEdges) {
    const std::string status = "HTTP/1.1 200 OK\r\n";
    const std::string end = "Content-Length: 1\r\n\r\n1";
    const std::string ok_lines = Lines(99, 40);  // with Content-Length: 100 lines
    // Status line and end count in the 64 KiB: fill the rest with lines of at most 8 KiB.
    const std::size_t room = kHttpHeadMaxBytes - status.size() - end.size() + 1;  // the body byte is no head
    std::string full = Lines(static_cast<int>(room / 8002), 8000);
    full += "X-Last: " + std::string(room - full.size() - 2 - 8, 'b') + "\r\n";
    const struct {
        const char* what;
        std::string reply;
        bool read;
    } cases[] = {
        {"100 lines", status + ok_lines + end, true},
        {"101 lines", status + Lines(100, 40) + end, false},
        {"a line of 8 KiB", status + Lines(1, kHttpLineMaxBytes) + end, true},
        {"a line of 8 KiB and one byte", status + Lines(1, kHttpLineMaxBytes + 1) + end, false},
        {"a status line over 8 KiB", "HTTP/1.1 200 " + std::string(kHttpLineMaxBytes, 'K') + "\r\n" + end, false},
        {"64 KiB exactly", status + full + end, true},
        {"64 KiB and one byte", status + "X: 1\r\n" + full + end, false},
        {"interim heads count in", "HTTP/1.1 100 Continue\r\n" + Lines(60, 40) + "\r\n" + status + Lines(50, 40) + end,
         false},
        {"trailers count in",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n" + Lines(60, 40) + "\r\n1\r\n1\r\n0\r\n" + Lines(50, 40) +
             "\r\n",
         false},
    };
    ASSERT_EQ((status + full + end).size(), kHttpHeadMaxBytes + 1);
    for (const auto& c : cases) {
        for (const std::size_t piece : {0u, 1000u}) {
            SCOPED_TRACE(std::string(c.what) + ", pieces of " + std::to_string(piece));
            const HttpReplyReader r = Read(c.reply, piece);
            if (c.read) {
                EXPECT_EQ(r.state(), State::Done) << int(r.fault());
                EXPECT_EQ(r.Body(), "1");
            } else {
                EXPECT_EQ(r.state(), State::Failed);
                EXPECT_EQ(r.fault(), Fault::TooLarge);
            }
        }
    }
}

TEST(HttpReplyReader, BodyBoundHoldsInEveryFraming) {
    const std::string at_bound(kMaxBody, '1');
    const std::string over(kMaxBody + 1, '1');
    auto hex = [](std::size_t n) {
        char b[32];
        std::snprintf(b, sizeof b, "%zx", n);
        return std::string(b);
    };
    const struct {
        const char* what;
        std::string reply;
        bool close;
        bool read;
    } cases[] = {
        {"length at the bound", "HTTP/1.1 200 OK\r\nContent-Length: 4096\r\n\r\n" + at_bound, false, true},
        {"length over the bound", "HTTP/1.1 200 OK\r\nContent-Length: 4097\r\n\r\n" + over, false, false},
        {"chunks at the bound",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hex(kMaxBody - 1) + "\r\n" + at_bound.substr(1) +
             "\r\n1\r\n1\r\n0\r\n\r\n",
         false, true},
        {"chunks over the bound",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n" + hex(kMaxBody) + "\r\n" + at_bound +
             "\r\n1\r\n1\r\n0\r\n\r\n",
         false, false},
        {"to the close at the bound", "HTTP/1.1 200 OK\r\n\r\n" + at_bound, true, true},
        {"to the close over the bound", "HTTP/1.1 200 OK\r\n\r\n" + over, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReplyReader r = Read(c.reply, 100, c.close);
        if (c.read) {
            EXPECT_EQ(r.state(), State::Done) << int(r.fault());
            EXPECT_EQ(r.Body().size(), kMaxBody);
        } else {
            EXPECT_EQ(r.state(), State::Failed);
            EXPECT_EQ(r.fault(), Fault::TooLarge);
            EXPECT_LE(r.Body().size(), kMaxBody);
        }
    }
}

TEST(HttpReplyReader, MalformedRepliesAndEarlyClosesFail) {
    const struct {
        const char* what;
        std::string reply;
        Fault fault;
    } cases[] = {
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n\r\n", Fault::Malformed},
        {"HTTP/2", "HTTP/2 200 OK\r\n\r\n", Fault::Malformed},
        {"a status of two digits", "HTTP/1.1 20 OK\r\n\r\n", Fault::Malformed},
        {"a status below 100", "HTTP/1.1 099 Odd\r\n\r\n", Fault::Malformed},
        {"a status run into its reason", "HTTP/1.1 200OK\r\n\r\n", Fault::Malformed},
        {"a protocol switch", "HTTP/1.1 101 Switching Protocols\r\n\r\n", Fault::Malformed},
        {"a length that is no number", "HTTP/1.1 200 OK\r\nContent-Length: 7a\r\n\r\n1.8.5.0", Fault::Malformed},
        {"a negative length", "HTTP/1.1 200 OK\r\nContent-Length: -1\r\n\r\n", Fault::Malformed},
        {"a length of 19 digits", "HTTP/1.1 200 OK\r\nContent-Length: 1000000000000000000\r\n\r\n", Fault::Malformed},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Length: 8\r\n\r\n1.8.5.0", Fault::Malformed},
        {"a chunk size of no digits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", Fault::Malformed},
        {"a chunk size of 16 digits", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1000000000000000\r\n",
         Fault::Malformed},
        {"a chunk without its line end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n1\r\n12\r\n0\r\n\r\n",
         Fault::Malformed},
        {"nothing", "", Fault::Incomplete},
        {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n", Fault::Incomplete},
        {"a body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 8\r\n\r\n1.8.5.0", Fault::Incomplete},
        {"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n1.8.5.0\r\n",
         Fault::Incomplete},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const HttpReplyReader r = Read(c.reply, 0, true);
        EXPECT_EQ(r.state(), State::Failed);
        EXPECT_EQ(r.fault(), c.fault);
    }
}

TEST(HttpReplyReader, RepliesWithoutBodyEndWithTheirHead) {
    for (const char* status : {"204 No Content", "304 Not Modified"}) {
        SCOPED_TRACE(status);
        const HttpReplyReader r = Read(std::string("HTTP/1.1 ") + status + "\r\nContent-Length: 99\r\n\r\n");
        EXPECT_EQ(r.state(), State::Done);
        EXPECT_TRUE(r.Body().empty());
    }
    const HttpReplyReader empty = Read("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n");
    EXPECT_EQ(empty.state(), State::Done);
    EXPECT_EQ(empty.Status(), 404);
    EXPECT_EQ(empty.Reason(), "Not Found");
    // No reason at all, and a header line without a name, which is skipped.
    const HttpReplyReader bare = Read("HTTP/1.1 200\r\n folded\r\nnonsense\r\nContent-Length: 1\r\n\r\n9");
    EXPECT_EQ(bare.state(), State::Done);
    EXPECT_EQ(bare.Reason(), "");
    EXPECT_EQ(bare.Body(), "9");
}

}  // namespace
