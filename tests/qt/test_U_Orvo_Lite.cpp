// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// The update check against a local HTTPS server with its own certificate authority: the
// reply cases and their flags and log lines, the exact request, transport failures (refused,
// untrusted certificate, silence, redirect loop, an endless body), a check that cannot start,
// destruction while a check runs, and the headless --check-update with its exit codes. Over
// plain HTTP (so under Wine too): hostile replies, endless or oversized heads and bodies, the
// body's framings, and redirect chains.
#include <QCoreApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QElapsedTimer>
#include <QPointer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/cli/cli.h"
#include "https_test_server.h"
#include "plain_test_server.h"
#include "support/U_Log.h"
#include "support/U_Version.h"
#include "testsupport/test_support.h"
#include "update/qt/U_HTTP_Custo.h"
#include "update/qt/U_Orvo_Lite.h"
#include "update/update_check.h"

using namespace vanto;
using namespace vanto::testing;

namespace {

// Wine's Schannel fails the TLS handshake with the tests' own certificate authority (the
// client ends with "Server error (6)" against openssl's own server too, RSA or EC keys, TLS 1.2
// or 1.3), so the checks that need a TLS server only run on Linux and on Windows itself.
constexpr const char* kNoTlsServerUnderWine = "Wine's Schannel cannot complete a handshake with the test's authority";

const TestCertificates& Certs() {
    static const TestCertificates certs;
    return certs;
}

TUpdateIdentity Identity(const std::string& version = "1.8.4.23") { return {"Vantoscope", "Ombrevale", version}; }

// One checker with a verbose log.
class CheckerTest : public ::testing::Test {
protected:
    void SetUp() override {
        checker_ = std::make_unique<TOrvoLite>(&log_, "Vantoscope");
        checker_->SetIdentitySource([](const std::string&) { return Identity(); });
    }

    // Runs one check against `base` and waits for its callback.
    void RunCheck(const std::string& base, int wait_ms = 8000) {
        checker_->SetServiceBase(base);
        calls_ = 0;
        checker_->Check("/opt/vantoscope/vantoscope", &owner_, [this](TOrvoLite& sender) {
            EXPECT_EQ(&sender, checker_.get());
            EXPECT_FALSE(sender.Busy);
            ++calls_;
        });
        EXPECT_TRUE(checker_->Busy);
        EXPECT_FALSE(checker_->NewVersionAvailable);
        EXPECT_FALSE(checker_->ReplyValid);
        ASSERT_TRUE(PumpUntil([this] { return calls_ > 0; }, wait_ms)) << "no callback";
        PumpUntil([] { return false; }, 50);  // a second callback would arrive here
        EXPECT_EQ(calls_, 1);
        EXPECT_FALSE(checker_->Busy);
    }

    // The log's lines oldest first, without level names and times.
    std::vector<std::string> Messages() const {
        std::vector<std::string> out;
        for (auto it = log_.Lines().rbegin(); it != log_.Lines().rend(); ++it) {
            const std::string& l = *it;
            const auto second_tab = l.find('\t', l.find('\t') + 1);
            out.push_back(l.substr(0, l.find('\t')) + " " + l.substr(second_tab + 1));
        }
        return out;
    }

    TKLog log_{std::string(), true, 1000, false};
    QObject owner_;
    std::unique_ptr<TOrvoLite> checker_;
    int calls_ = 0;
};

// The checker against the local HTTPS server, trusting only the test's own authority.
class OrvoLiteTest : public CheckerTest {
protected:
    void SetUp() override {
        if (RunningUnderWine()) GTEST_SKIP() << kNoTlsServerUnderWine;
        ASSERT_TRUE(Certs().ok()) << Certs().error();
        CheckerTest::SetUp();
    }

    ScopedEnv cert_file_{"SSL_CERT_FILE", Certs().TrustedAuthorityFile()};
    ScopedEnv cert_dir_{"SSL_CERT_DIR", Certs().EmptyFolder()};
};

TEST_F(OrvoLiteTest, RepliesSetTheFlagsAndTheLogLines) {
    const struct {
        QByteArray status;
        QByteArray body;
        bool newer;
        bool valid;
        std::string parsed;
        std::string cause;  // the level-0 cause line's reason, when the reply is no version
    } cases[] = {
        {"200 OK", "1.8.5.0", true, true, "1.8.5.0", ""},
        {"200 OK", "1.8.4.23", false, true, "1.8.4.23", ""},
        {"200 OK", "1.8.4.22", false, true, "1.8.4.22", ""},
        // A trailing line break spoils the last number.
        {"200 OK", "1.8.4.24\n", false, true, "1.8.4.0", ""},
        {"404 Not Found", "<html><body>No such page</body></html>", false, false, "0.0.0.0", "Not Found"},
        {"200 OK", "", false, false, "0.0.0.0", "OK"},
        // Not valid, so never newer, however its words compare.
        {"200 OK", "-1.0.0.0", false, false, "-1.0.0.0", "OK"},
        // Every response with a status line is a reply, whatever the status.
        {"400 Bad Request", "9.9.9.9", true, true, "9.9.9.9", ""},
        {"401 Unauthorized", "9.9.9.9", true, true, "9.9.9.9", ""},
        {"407 Proxy Authentication Required", "9.9.9.9", true, true, "9.9.9.9", ""},
        {"418 I'm a teapot", "9.9.9.9", true, true, "9.9.9.9", ""},
        {"503 Service Unavailable", "9.9.9.9", true, true, "9.9.9.9", ""},
        {"400 Bad Request", "", false, false, "0.0.0.0", "Bad Request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        HttpsTestServer server(Certs(), "trusted",
                               [&](const QByteArray&) { return HttpsTestServer::Response(c.status, c.body); });
        ASSERT_TRUE(server.listening());
        const auto before = log_.Lines().size();
        RunCheck(server.Base());
        EXPECT_EQ(checker_->NewVersionAvailable, c.newer);
        EXPECT_EQ(checker_->ReplyValid, c.valid);
        const std::vector<std::string> all = Messages();
        const std::vector<std::string> lines(all.begin() + static_cast<std::ptrdiff_t>(before), all.end());
        ASSERT_EQ(lines.size(), c.cause.empty() ? 2u : 3u);
        EXPECT_EQ(lines[0], "Info Vantoscope Update self check : Initialization");
        EXPECT_TRUE(QRegularExpression(QString::fromStdString("^Info Vantoscope Update self check : Server replied " +
                                                              QRegularExpression::escape(QString::fromStdString(c.parsed)).toStdString() +
                                                              " in [0-9]+ms$"))
                        .match(QString::fromStdString(lines[1]))
                        .hasMatch())
            << lines[1];
        if (!c.cause.empty()) {
            EXPECT_EQ(lines[2], "Verbose Vantoscope Update self check : Server error (0 Cause : " + c.cause + ")");
        }
    }
}

TEST_F(OrvoLiteTest, RequestCarriesTheEncodedNamesTheVersionWordsAndTheSharedHeaders) {
    checker_->SetIdentitySource([](const std::string&) {
        // 8-bit text as the system gives it: here UTF-8, "é" is two bytes.
        return TUpdateIdentity{"Mon Produit \xC3\xA9t\xC3\xA9", "Ombre-vale_S.A. & Co", "1.8.4.23"};
    });
    HttpsTestServer server(Certs(), "trusted",
                           [](const QByteArray&) { return HttpsTestServer::Response("200 OK", "1.8.4.23"); });
    ASSERT_TRUE(server.listening());
    RunCheck(server.Base());
    ASSERT_EQ(server.Heads().size(), 1);
    const QByteArray head = server.Heads().first();
    EXPECT_EQ(head.left(head.indexOf("\r\n")).toStdString(),
              "GET /orvo/check.php?uid=0&ProductName=Mon%20Produit%20%C3%A9t%C3%A9"
              "&Company=Ombre-vale_S.A.%20%26%20Co&VH=65544&VL=262167 HTTP/1.1");
    EXPECT_EQ(HeaderValue(head, "Host").toStdString(), server.Host());
    EXPECT_EQ(HeaderValue(head, "User-Agent"), "Mozilla/5.0");
    EXPECT_EQ(HeaderValue(head, "Accept"), "text/html,application/xhtml+xml,application/xml;q=0.9,image/webp,*/*;q=0.8");
    EXPECT_EQ(HeaderValue(head, "Accept-Language"), "fr,fr-fr;q=0.8,en-us;q=0.5,en;q=0.3");
    EXPECT_TRUE(HeaderValue(head, "Cookie").isEmpty());
    EXPECT_EQ(checker_->LocalMS, 65544u);
    EXPECT_EQ(checker_->LocalLS, 262167u);
    EXPECT_EQ(checker_->LastUrl().rfind("https://", 0), 0u);
}

TEST_F(OrvoLiteTest, RequestHeadHoldsTheSharedHeadersAndWhatQtInsistsOn) {
    checker_->SetIdentitySource([](const std::string&) { return TUpdateIdentity{"Tilde~Tool", "Ombrevale", "1.0"}; });
    HttpsTestServer server(Certs(), "trusted",
                           [](const QByteArray&) { return HttpsTestServer::Response("200 OK", "1.0"); });
    ASSERT_TRUE(server.listening());
    RunCheck(server.Base());
    ASSERT_EQ(server.Heads().size(), 1);
    const QByteArray head = server.Heads().first();
    QStringList names;
    for (const QByteArray& line : head.split('\n').mid(1)) {
        const qsizetype colon = line.indexOf(':');
        if (colon > 0) names << QString::fromLatin1(line.left(colon).trimmed().toLower());
    }
    names.sort();
    // Host and Connection as every request of the check's client has them; Accept-Encoding asks
    // for the body as is.
    EXPECT_EQ(names.join(u' ').toStdString(), "accept accept-encoding accept-language connection host user-agent")
        << head.toStdString();
    EXPECT_EQ(HeaderValue(head, "Accept-Encoding"), "identity");
    // The URL carries UrlEncode's "%7E"; Qt writes an unreserved character bare in every URL,
    // so the request line says "~", which a server decodes to the same byte.
    EXPECT_NE(checker_->LastUrl().find("ProductName=Tilde%7ETool&"), std::string::npos) << checker_->LastUrl();
    EXPECT_TRUE(RequestTarget(head).contains("ProductName=Tilde~Tool&")) << RequestTarget(head).toStdString();
}

TEST_F(OrvoLiteTest, UnreadableVersionSendsZerosAndAnyValidReplyIsNewer) {
    checker_->SetIdentitySource([](const std::string&) { return Identity(""); });
    HttpsTestServer server(Certs(), "trusted",
                           [](const QByteArray&) { return HttpsTestServer::Response("200 OK", "0.0.0.1"); });
    RunCheck(server.Base());
    ASSERT_EQ(server.Heads().size(), 1);
    EXPECT_TRUE(RequestTarget(server.Heads().first()).endsWith("&VH=0&VL=0"));
    EXPECT_TRUE(checker_->NewVersionAvailable);
    EXPECT_TRUE(checker_->ReplyValid);
}

TEST_F(OrvoLiteTest, TransportFailuresEndAsFailedChecksWithTheirErrorCode) {
    // A port that was just free: nothing listens there.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const std::string refused = "https://127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();

    HttpsTestServer untrusted(Certs(), "untrusted",
                              [](const QByteArray&) { return HttpsTestServer::Response("200 OK", "9.9.9.9"); });
    HttpsTestServer silent(Certs(), "trusted", [](const QByteArray&) { return QByteArray(); });
    HttpsTestServer loop(Certs(), "trusted", [&](const QByteArray& head) {
        return HttpsTestServer::Response("302 Found", "", "Location: " + RequestTarget(head) + "\r\n");
    });
    // Far more than any version text; the checker stops reading.
    HttpsTestServer endless(Certs(), "trusted", [](const QByteArray&) {
        return HttpsTestServer::Response("200 OK", "1.8.5.0" + QByteArray(1 << 20, ' '));
    });
    ASSERT_TRUE(untrusted.listening() && silent.listening() && loop.listening() && endless.listening());

    checker_->SetTimeoutMs(1500);
    const struct {
        const char* what;
        std::string base;
    } cases[] = {{"refused", refused},
                 {"untrusted authority", untrusted.Base()},
                 {"never answers", silent.Base()},
                 {"redirect loop", loop.Base()},
                 {"endless body", endless.Base()}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        log_.Log("--", 1);
        RunCheck(c.base);
        EXPECT_FALSE(checker_->NewVersionAvailable);
        EXPECT_FALSE(checker_->ReplyValid);
        const std::string last = Messages().back();
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Error Vantoscope Update self check : Server error \\([1-9][0-9]*\\)$"))
                        .match(QString::fromStdString(last))
                        .hasMatch())
            << last;
        EXPECT_LE(checker_->Reply.size(), static_cast<qsizetype>(kUpdateReplyMaxBytes));
    }
    // The untrusted server's certificate was refused before any request went out.
    EXPECT_TRUE(untrusted.Heads().isEmpty());
    // The loop was followed a bounded number of times.
    EXPECT_GE(loop.Heads().size(), 2);
    EXPECT_LE(loop.Heads().size(), 20);
}

// The log says why: the TLS library's reason for a refused certificate, and a redirect the
// client refused as such, not as a number that reads like an HTTP status.
TEST_F(OrvoLiteTest, FailuresSayTheirReasonInTheLog) {
    HttpsTestServer untrusted(Certs(), "untrusted",
                              [](const QByteArray&) { return HttpsTestServer::Response("200 OK", "9.9.9.9"); });
    HttpsTestServer to_file(Certs(), "trusted", [](const QByteArray&) {
        return HttpsTestServer::Response("302 Found", "", "Location: file:///etc/passwd\r\n");
    });
    HttpsTestServer to_plain(Certs(), "trusted", [](const QByteArray&) {
        return HttpsTestServer::Response("302 Found", "", "Location: http://127.0.0.1:9/version\r\n");
    });
    ASSERT_TRUE(untrusted.listening() && to_file.listening() && to_plain.listening());
    checker_->SetTimeoutMs(1500);

    RunCheck(untrusted.Base());
    std::vector<std::string> lines = Messages();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines.back(), "Error Vantoscope Update self check : Server error (6)");
    const std::string& reason = lines[lines.size() - 2];
    EXPECT_EQ(reason.rfind("Error Vantoscope Update self check : Secure connection refused (", 0), 0u) << reason;
    EXPECT_GT(reason.size(), std::string("Error Vantoscope Update self check : Secure connection refused ()").size())
        << "with the library's words";

    const struct {
        const char* what;
        std::string base;
        std::string line;
    } redirects[] = {
        {"to a file", to_file.Base(), "Error Vantoscope Update self check : Redirect refused (to file:///etc/passwd)"},
        {"down to plain HTTP", to_plain.Base(),
         "Error Vantoscope Update self check : Redirect refused (to http://127.0.0.1:9/version)"},
    };
    for (const auto& c : redirects) {
        SCOPED_TRACE(c.what);
        RunCheck(c.base);
        EXPECT_FALSE(checker_->ReplyValid);
        EXPECT_EQ(Messages().back(), c.line);
    }
}

TEST_F(OrvoLiteTest, ServerDribblingItsReplyIsCutOffAtTheDeadline) {
    // A byte every 100 ms keeps the connection alive but never finishes the reply.
    HttpsTestServer dribble(Certs(), "trusted", [](const QByteArray&) { return QByteArray(); });
    QTimer drip;
    int sent = 0;
    QObject::connect(&drip, &QTimer::timeout, [&] {
        for (QSslSocket* s : dribble.Sockets()) {
            if (sent == 0) s->write("HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n");
            s->write("1");
        }
        ++sent;
    });
    drip.start(100);
    checker_->SetTimeoutMs(1000);
    checker_->SetDeadlineMs(1500);
    QElapsedTimer t;
    t.start();
    RunCheck(dribble.Base());
    EXPECT_LT(t.elapsed(), 5000);
    EXPECT_GT(sent, 5) << "the server kept sending";
    EXPECT_FALSE(checker_->ReplyValid);
    EXPECT_NE(Messages().back().find("Server error ("), std::string::npos);
}

TEST_F(OrvoLiteTest, CheckThatCannotStartFailsAndTheNextOneRuns) {
    checker_->SetIdentitySource([](const std::string&) -> TUpdateIdentity { throw std::runtime_error("unreadable"); });
    RunCheck("https://127.0.0.1:1");
    EXPECT_FALSE(checker_->ReplyValid);

    HttpsTestServer server(Certs(), "trusted",
                           [](const QByteArray&) { return HttpsTestServer::Response("200 OK", "1.8.5.0"); });
    checker_->SetIdentitySource([](const std::string&) { return Identity(); });
    RunCheck(server.Base());
    EXPECT_TRUE(checker_->NewVersionAvailable);
}

TEST_F(OrvoLiteTest, DestroyingTheCheckerDuringACheckCallsNothingBack) {
    HttpsTestServer silent(Certs(), "trusted", [](const QByteArray&) { return QByteArray(); });
    checker_->SetServiceBase(silent.Base());
    bool called = false;
    checker_->Check("/x", &owner_, [&](TOrvoLite&) { called = true; });
    ASSERT_TRUE(PumpUntil([&] { return !silent.Heads().isEmpty(); }, 15000));
    checker_.reset();
    // The server hangs up: a request still alive would end now and call back.
    for (QSslSocket* s : silent.Sockets()) s->disconnectFromHost();
    PumpUntil([] { return false; }, 300);
    EXPECT_FALSE(called);
}

// The checker against a plain-HTTP server that may answer with no end.
class HostileServerTest : public CheckerTest {
protected:
    // The whole reply of `lines` header lines, each `line_size` bytes long without its CR LF,
    // then the body "1.8.5.0".
    static QByteArray ReplyWithHead(int lines, int line_size) {
        QByteArray head = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n";
        for (int i = 1; i < lines; ++i) {
            const QByteArray name = "X-Pad-" + QByteArray::number(i) + ": ";
            head += name + QByteArray(line_size - name.size(), 'a') + "\r\n";
        }
        return head + "\r\n1.8.5.0";
    }

    // The check ended as a failed one with `code`, the client hung up on the server while it
    // still sent, and what the server got to send stays near the bound: the head's 64 KiB plus
    // what the system's socket buffers took.
    void ExpectRefusedNearTheBound(const PlainTestServer& server, int code) {
        EXPECT_FALSE(checker_->ReplyValid);
        EXPECT_FALSE(checker_->NewVersionAvailable);
        EXPECT_EQ(Messages().back(), "Error Vantoscope Update self check : Server error (" + std::to_string(code) + ")");
        EXPECT_LE(checker_->Reply.size(), static_cast<qsizetype>(kUpdateReplyMaxBytes));
        EXPECT_TRUE(PumpUntil([&] { return server.OpenConnections() == 0; })) << "the client keeps the connection";
        EXPECT_EQ(server.ClosedByClient(), 1) << "the server had stopped sending first";
        EXPECT_LT(server.BytesSent(), kAcceptedBound) << "sent before the client hung up";
    }

    // The server gets about 0.2 MB out before the hang-up; a client reading heads without bound
    // takes 9 to 11 MB in the 3 s these tests allow.
    static constexpr qint64 kAcceptedBound = qint64(4) << 20;
};

TEST_F(HostileServerTest, EndlessRepliesAreRefusedNearTheBound) {
    const QByteArray line = "X-Padding: " + QByteArray(1000, 'a') + "\r\n";
    const struct {
        const char* what;
        PlainTestServer::Answer answer;
    } cases[] = {
        {"header lines without end", {"HTTP/1.1 200 OK\r\nContent-Length: 7\r\n", line}},
        {"one header line without end", {"HTTP/1.1 200 OK\r\nX-Padding: ", QByteArray(1024, 'a')}},
        {"a status line without end", {"HTTP/1.1 200 ", QByteArray(1024, 'K')}},
        {"interim heads without end", {"", "HTTP/1.1 100 Continue\r\nX-Padding: a\r\n\r\n"}},
        {"chunks without end",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n", "400\r\n" + QByteArray(1024, '9') + "\r\n"}},
        {"trailers without end",
         {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n1.8.5.0\r\n0\r\n", line}},
        {"a body without end", {"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n1.8.5.0", QByteArray(1024, ' ')}},
    };
    // Long enough that a client reading on would take far more than the bound.
    checker_->SetTimeoutMs(3000);
    checker_->SetDeadlineMs(6000);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlainTestServer server([&](const QByteArray&) { return c.answer; });
        ASSERT_TRUE(server.listening());
        RunCheck(server.Base(), 15000);
        ExpectRefusedNearTheBound(server, 5);
    }
}

TEST_F(HostileServerTest, HeadsAreReadWithinTheirBoundsAndRefusedBeyond) {
    const struct {
        const char* what;
        QByteArray reply;
        bool read;
    } cases[] = {
        {"100 header lines", ReplyWithHead(100, 40), true},
        {"101 header lines", ReplyWithHead(101, 40), false},
        {"10,000 header lines", ReplyWithHead(10000, 40), false},
        {"a line of 8 KiB", ReplyWithHead(2, 8192), true},
        {"a line over 8 KiB", ReplyWithHead(2, 8193), false},
        {"nearly 64 KiB in all", ReplyWithHead(9, 8000), true},
        {"over 64 KiB in all", ReplyWithHead(10, 8000), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlainTestServer server([&](const QByteArray&) { return PlainTestServer::Answer{c.reply, {}}; });
        ASSERT_TRUE(server.listening());
        RunCheck(server.Base());
        EXPECT_EQ(checker_->ReplyValid, c.read);
        EXPECT_EQ(checker_->NewVersionAvailable, c.read);
        if (!c.read) {
            EXPECT_EQ(Messages().back(), "Error Vantoscope Update self check : Server error (5)");
        }
    }
}

TEST_F(HostileServerTest, BodyIsReadInEveryFramingUpToItsBound) {
    const QByteArray big(static_cast<qsizetype>(kUpdateReplyMaxBytes) + 1, '1');
    const QByteArray at_bound = "1.8.5.0" + QByteArray(static_cast<qsizetype>(kUpdateReplyMaxBytes) - 7, ' ');
    const struct {
        const char* what;
        QByteArray reply;
        int code;  // 0: read, and "1.8.5.0" is newer
    } cases[] = {
        {"by its length", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.8.5.0", 0},
        {"by its length, bytes after it ignored", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.8.5.0.9", 0},
        {"to the close", "HTTP/1.0 200 OK\r\n\r\n1.8.5.0", 0},
        {"in chunks", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n1.8\r\n4;x=y\r\n.5.0\r\n0\r\nZ: 1\r\n\r\n", 0},
        {"bare line feeds", "HTTP/1.1 200 OK\nContent-Length: 7\n\n1.8.5.0", 0},
        {"after an interim head", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 7\r\n\r\n1.8.5.0", 0},
        {"at the bound", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(at_bound.size()) + "\r\n\r\n" + at_bound, 0},
        {"a length over the bound", "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(big.size()) + "\r\n\r\n" + big, 5},
        {"chunks over the bound", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n1.8.5.0\r\n" +
                                      QByteArray::number(big.size(), 16) + "\r\n" + big + "\r\n0\r\n\r\n", 5},
        {"a chunk size without end", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nFFFFFFFFFFFFFFFFFFFFFFFF\r\n", 399},
        {"a chunk that is not one", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n1.8.5.0\r\n0\r\n\r\n", 399},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\nContent-Length: 8\r\n\r\n1.8.5.0", 399},
        {"not HTTP", "SSH-2.0-OpenSSH\r\n\r\n1.8.5.0", 399},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 70\r\n\r\n1.8.5.0", 2},
        {"a head cut short", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        PlainTestServer server([&](const QByteArray&) { return PlainTestServer::Answer{c.reply, {}}; });
        ASSERT_TRUE(server.listening());
        RunCheck(server.Base());
        EXPECT_EQ(checker_->ReplyValid, c.code == 0);
        EXPECT_EQ(checker_->NewVersionAvailable, c.code == 0);
        if (c.code != 0) {
            EXPECT_EQ(Messages().back(),
                      "Error Vantoscope Update self check : Server error (" + std::to_string(c.code) + ")");
        }
    }
}

TEST_F(HostileServerTest, RedirectChainsAreFollowedAndStayBounded) {
    // Each hop to a new address, each with a large head within its bounds.
    const QByteArray padding = "X-Padding: " + QByteArray(8000, 'a') + "\r\n";
    const QByteArray big_head = padding + padding + padding + padding + padding + padding + padding;
    auto chain = [&](int hops) {
        return [&, hops](const QByteArray& head) {
            const QByteArray target = RequestTarget(head);
            const int hop = target.startsWith("/hop/") ? target.mid(5).toInt() : 0;
            if (hop >= hops) return PlainTestServer::Answer{HttpsTestServer::Response("200 OK", "1.8.5.0"), {}};
            return PlainTestServer::Answer{"HTTP/1.1 302 Found\r\nLocation: /hop/" + QByteArray::number(hop + 1) +
                                               "\r\n" + big_head + "Content-Length: 0\r\n\r\n",
                                           {}};
        };
    };
    {
        SCOPED_TRACE("ten redirections, then the answer");
        PlainTestServer server(chain(kHttpMaxRedirects));
        ASSERT_TRUE(server.listening());
        RunCheck(server.Base());
        EXPECT_TRUE(checker_->ReplyValid);
        EXPECT_TRUE(checker_->NewVersionAvailable);
        EXPECT_EQ(server.Heads().size(), kHttpMaxRedirects + 1);
    }
    {
        SCOPED_TRACE("a chain without end");
        PlainTestServer server(chain(1000000));
        ASSERT_TRUE(server.listening());
        RunCheck(server.Base());
        EXPECT_FALSE(checker_->ReplyValid);
        EXPECT_EQ(server.Heads().size(), kHttpMaxRedirects + 1);
        EXPECT_EQ(Messages().back(), "Error Vantoscope Update self check : Server error (10)");
    }
    {
        SCOPED_TRACE("a redirection whose body has no end");
        PlainTestServer server([](const QByteArray& head) {
            if (RequestTarget(head) == "/answer")
                return PlainTestServer::Answer{HttpsTestServer::Response("200 OK", "1.8.5.0"), {}};
            return PlainTestServer::Answer{"HTTP/1.1 302 Found\r\nLocation: /answer\r\n\r\n", QByteArray(1024, ' ')};
        });
        ASSERT_TRUE(server.listening());
        RunCheck(server.Base());
        EXPECT_TRUE(checker_->ReplyValid);
        EXPECT_LT(server.BytesSent(), kAcceptedBound);
    }
}

TEST_F(HostileServerTest, TransportFailuresKeepTheirErrorNumbers) {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    const std::string refused = "http://127.0.0.1:" + std::to_string(probe.serverPort());
    probe.close();
    // Its answer never starts: the connection stays open and silent.
    PlainTestServer silent([](const QByteArray&) { return PlainTestServer::Answer{"", " ", 0}; });
    PlainTestServer hangs_up([](const QByteArray&) { return PlainTestServer::Answer{}; });
    PlainTestServer to_file([](const QByteArray&) {
        return PlainTestServer::Answer{"HTTP/1.1 301 Moved\r\nLocation: file:///etc/passwd\r\n\r\n", {}};
    });
    ASSERT_TRUE(silent.listening() && hangs_up.listening() && to_file.listening());
    const struct {
        const char* what;
        std::string base;
        std::string line;
        int timeout_ms;
    } cases[] = {
        {"refused", refused, "Server error (1)", 8000},
        // ".invalid" is never a host; the resolver may take a while to say so.
        {"no such host", "http://no-such-host.invalid", "Server error (3)", 8000},
        {"hangs up at once", hangs_up.Base(), "Server error (2)", 8000},
        {"never answers", silent.Base(), "Server error (5)", 500},
        {"redirects to a file", to_file.Base(), "Redirect refused (to file:///etc/passwd)", 8000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        checker_->SetTimeoutMs(c.timeout_ms);
        RunCheck(c.base, 15000);
        EXPECT_FALSE(checker_->ReplyValid);
        EXPECT_EQ(Messages().back(), "Error Vantoscope Update self check : " + c.line);
    }
}

// A reply far larger than the socket's read piece, over TLS, from a server that keeps the
// connection open: every piece is read as it is decrypted, none waits for the close.
TEST_F(OrvoLiteTest, LargeHeadOverTlsIsReadWhileTheConnectionStaysOpen) {
    HttpsTestServer server(Certs(), "trusted", [](const QByteArray&) { return QByteArray(); });
    ASSERT_TRUE(server.listening());
    QByteArray reply = "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n";
    for (int i = 0; i < 7; ++i) reply += "X-Padding-" + QByteArray::number(i) + ": " + QByteArray(8000, 'a') + "\r\n";
    reply += "\r\n1.8.5.0";
    QTimer answer;
    bool answered = false;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (answered || server.Heads().isEmpty()) return;
        for (QSslSocket* s : server.Sockets()) s->write(reply);
        answered = true;
    });
    answer.start(20);
    checker_->SetTimeoutMs(3000);
    RunCheck(server.Base());
    EXPECT_TRUE(answered);
    EXPECT_TRUE(checker_->ReplyValid) << Messages().back();
    EXPECT_TRUE(checker_->NewVersionAvailable);
}

// From plain HTTP up to HTTPS is no less safe: followed.
TEST_F(OrvoLiteTest, RedirectFromPlainToSecureIsFollowed) {
    HttpsTestServer secure(Certs(), "trusted",
                           [](const QByteArray&) { return HttpsTestServer::Response("200 OK", "1.8.5.0"); });
    PlainTestServer plain([&](const QByteArray& head) {
        return PlainTestServer::Answer{"HTTP/1.1 302 Found\r\nLocation: " + QByteArray::fromStdString(secure.Base()) +
                                           RequestTarget(head) + "\r\nContent-Length: 0\r\n\r\n",
                                       {}};
    });
    ASSERT_TRUE(secure.listening() && plain.listening());
    RunCheck(plain.Base());
    EXPECT_TRUE(checker_->ReplyValid);
    EXPECT_TRUE(checker_->NewVersionAvailable);
    ASSERT_EQ(secure.Heads().size(), 1);
    EXPECT_EQ(RequestTarget(secure.Heads().first()), RequestTarget(plain.Heads().first()));
}

TEST(HttpCusto, PlainFallbackChangesOnlyTheScheme) {
    EXPECT_EQ(SslOrPlainUrlFor("https://www.example.org/orvo/check.php?uid=0", false),
              "http://www.example.org/orvo/check.php?uid=0");
    EXPECT_EQ(SslOrPlainUrlFor("HTTPS://h/p", false), "http://h/p");
    EXPECT_EQ(SslOrPlainUrlFor("https://h/p", true), "https://h/p");
    EXPECT_EQ(SslOrPlainUrlFor("http://h/p", false), "http://h/p");
    // This system has a TLS library: its own version text names it.
    ASSERT_TRUE(IsSslAvailable());
#ifdef _WIN32
    EXPECT_EQ(SslVersionText().rfind("Secure Channel", 0), 0u) << SslVersionText();
#else
    EXPECT_EQ(SslVersionText().rfind("OpenSSL ", 0), 0u) << SslVersionText();
#endif
    EXPECT_EQ(SslOrPlainUrl("https://h/p"), "https://h/p");
}

TEST(HttpCusto, AuthoritiesComeFromTheOpenSslVariables) {
    ASSERT_TRUE(Certs().ok()) << Certs().error();
    {
        ScopedEnv file("SSL_CERT_FILE", nullptr);
        ScopedEnv dir("SSL_CERT_DIR", nullptr);
        EXPECT_FALSE(AuthoritiesFromEnvironment().has_value()) << "the system's own, looked up on demand";
    }
    {
        ScopedEnv file("SSL_CERT_FILE", Certs().TrustedAuthorityFile());
        ScopedEnv dir("SSL_CERT_DIR", Certs().EmptyFolder());
        const auto list = AuthoritiesFromEnvironment();
        ASSERT_TRUE(list.has_value());
        ASSERT_EQ(list->size(), 1);
        EXPECT_TRUE(list->first().subjectInfo(QSslCertificate::CommonName).first().contains(QStringLiteral("trusted")));
    }
#ifndef _WIN32  // hashed links are OpenSSL's convention on Unix
    {
        // A folder of hashed links: each certificate once. The file variable names nothing
        // usable, so only the folder counts.
        TempDir folder;
        const std::filesystem::path real = folder.path() / "ca.pem";
        std::filesystem::copy_file(Certs().TrustedAuthorityFile(), real);
        std::filesystem::create_symlink(real, folder.path() / "0a1b2c3d.0");
        ScopedEnv file("SSL_CERT_FILE", (folder.path() / "missing.pem").string());
        ScopedEnv dir("SSL_CERT_DIR", Certs().EmptyFolder() + ":" + folder.str());
        const auto list = AuthoritiesFromEnvironment();
        ASSERT_TRUE(list.has_value());
        EXPECT_EQ(list->size(), 1);
    }
#endif
}

// The program itself, once, against the test server: its output and exit code.
class CheckUpdateCommandTest : public OrvoLiteTest {
protected:
    int RunProgram(const std::string& base, std::string& output) {
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("SSL_CERT_FILE"), QString::fromStdString(Certs().TrustedAuthorityFile()));
        env.insert(QStringLiteral("SSL_CERT_DIR"), QString::fromStdString(Certs().EmptyFolder()));
        p.setProcessEnvironment(env);
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(VS_PROGRAM),
                {QStringLiteral("--check-update"), QStringLiteral("--update-url"), QString::fromStdString(base)});
        // The server answers from this process's event loop.
        EXPECT_TRUE(PumpUntil([&] { return p.state() == QProcess::NotRunning; }, 20000));
        output = p.readAll().toStdString();
        return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    }
};

TEST_F(CheckUpdateCommandTest, ExitCodeTellsTheOutcome) {
    const TOrvoVersion own = TOrvoVersion::Create(VS_PROJECT_VERSION);
    const struct {
        QByteArray body;
        int code;
        const char* outcome;
    } cases[] = {
        {"999.0.0.0", cli::kExitNewerVersion, "A new version of Vantoscope is available."},
        {QByteArray(VS_PROJECT_VERSION), cli::kExitUpToDate, "Vantoscope is already up to date."},
        {"<html>gone</html>", cli::kExitCheckFailed, "The update check failed."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.toStdString());
        HttpsTestServer server(Certs(), "trusted",
                               [&](const QByteArray&) { return HttpsTestServer::Response("200 OK", c.body); });
        std::string output;
        EXPECT_EQ(RunProgram(server.Base() + "/", output), c.code) << output;
        EXPECT_NE(output.find("Vantoscope Update self check : Initialization"), std::string::npos) << output;
        EXPECT_NE(output.find(c.outcome), std::string::npos) << output;
        ASSERT_EQ(server.Heads().size(), 1);
        // The program names itself from its own executable.
        EXPECT_EQ(RequestTarget(server.Heads().first()).toStdString(),
                  "/orvo/check.php?uid=0&ProductName=Vantoscope&Company=Ombrevale&VH=" + own.MSText() +
                      "&VL=" + own.LSText());
    }
    std::string output;
    EXPECT_EQ(RunProgram("https://127.0.0.1:1", output), cli::kExitCheckFailed) << output;
    EXPECT_NE(output.find("Server error ("), std::string::npos) << output;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
