// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// A plain-HTTP server for the update check's tests against hostile replies, on 127.0.0.1:
// each request head is recorded and answered with a fixed start, then (when the answer has
// one) a piece repeated for as long as the client keeps reading, up to a cap. It counts the
// bytes the system took from it, and whether the client hung up, so a test can see how much
// a client accepted before it gave up. Needs no TLS, so it runs under Wine too.
#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>

namespace vanto::testing {

class PlainTestServer {
public:
    struct Answer {
        QByteArray start;
        // Written again and again after `start`, while the client reads, up to `cap` bytes in
        // all; empty: the connection is closed after `start`.
        QByteArray repeat;
        qint64 cap = qint64(256) << 20;
    };
    using Handler = std::function<Answer(const QByteArray& head)>;

    explicit PlainTestServer(Handler handler) : handler_(std::move(handler)) {
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] { Accept(); });
        listening_ = server_.listen(QHostAddress::LocalHost, 0);
        // Wine tells a server of a peer's reset only when it next sends: it keeps trying, as a
        // server that still has something to send does.
        QObject::connect(&retry_, &QTimer::timeout, &server_, [this] {
            for (const auto& c : connections_)
                if (c->socket && c->answering && !c->done) c->socket->flush();
        });
        retry_.start(50);
    }

    bool listening() const { return listening_; }
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(server_.serverPort()); }
    const QList<QByteArray>& Heads() const { return heads_; }
    // Bytes the system took from the server's sockets, all connections together.
    qint64 BytesSent() const { return sent_; }
    // The connections the client closed while the server still had something to send.
    int ClosedByClient() const { return closed_by_client_; }
    // Connections accepted and not yet closed.
    int OpenConnections() const { return open_; }

private:
    struct Connection {
        QPointer<QTcpSocket> socket;
        QByteArray buffer;
        Answer answer;
        qint64 written = 0;  // handed to the socket, start included
        bool answering = false;
        bool done = false;  // the server has nothing more to send
    };

    void Accept() {
        while (QTcpSocket* s = server_.nextPendingConnection()) {
            auto c = std::make_shared<Connection>();
            c->socket = s;
            connections_.append(c);
            ++open_;
            QObject::connect(s, &QTcpSocket::readyRead, s, [this, c] {
                if (!c->socket || c->answering) return;
                c->buffer += c->socket->readAll();
                const qsizetype end = c->buffer.indexOf("\r\n\r\n");
                if (end < 0) return;
                heads_.append(c->buffer.left(end));
                c->answer = handler_(heads_.last());
                c->answering = true;
                c->socket->write(c->answer.start);
                c->written = c->answer.start.size();
                TopUp(*c);
            });
            QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, c](qint64 n) {
                sent_ += n;
                if (c->socket) TopUp(*c);
            });
            QObject::connect(s, &QTcpSocket::disconnected, s, [this, c] {
                --open_;
                if (!c->done) ++closed_by_client_;
                c->socket->deleteLater();
            });
        }
    }

    // Keeps a little queued while the client reads; ends the answer at its cap.
    void TopUp(Connection& c) {
        if (c.done) return;
        if (c.answer.repeat.isEmpty()) {
            c.done = true;
            c.socket->disconnectFromHost();
            return;
        }
        while (c.socket->bytesToWrite() < (qint64(64) << 10) && c.written < c.answer.cap) {
            c.socket->write(c.answer.repeat);
            c.written += c.answer.repeat.size();
        }
        // At its cap the server goes silent and leaves the ending to the client.
        if (c.written >= c.answer.cap) c.done = true;
    }

    Handler handler_;
    QTcpServer server_;
    bool listening_ = false;
    QList<QByteArray> heads_;
    QList<std::shared_ptr<Connection>> connections_;
    QTimer retry_;
    qint64 sent_ = 0;
    int closed_by_client_ = 0;
    int open_ = 0;
};

}  // namespace vanto::testing
