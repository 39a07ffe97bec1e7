// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
//
// The update check's own HTTP/1.1 client for one GET. Qt's HTTP layer keeps a reply's header
// lines without bound, in size and in number, until its time-out; this client reads the reply
// itself on Qt's sockets through HttpReplyReader, so the whole reply, head included, stays
// within its bounds. It sends HTTP/1.1 with the headers it is given (CustomizeHttpClient's),
// uses no proxy, verifies TLS peers against VerifyingSslConfiguration, follows a bounded
// number of redirections but never from https down to http or to another scheme, and fails a
// request that makes no progress for a while or outlasts its deadline. Failures carry
// QNetworkReply's error numbers.
#pragma once

#include <QByteArray>
#include <QList>
#include <QNetworkReply>
#include <QObject>
#include <QPair>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QUrl>

#include <cstddef>
#include <functional>
#include <memory>

#include "update/http_reply.h"
#include "update/qt/U_HTTP_Custo.h"
#include "update/update_check.h"

class QTcpSocket;

namespace vanto {

class THttpGet : public QObject {
public:
    struct Result {
        // NoError only with a whole response, whatever its status.
        QNetworkReply::NetworkError Error = QNetworkReply::NoError;
        int Status = 0;  // the final response's, 0 when none was read whole
        QByteArray Reason;
        QByteArray Body;
        // Where a refused redirection pointed (resolved against the page that sent it).
        QUrl RedirectTarget;
        // The TLS library's words for a refused certificate, and the socket's for its failure.
        QStringList TlsErrors;
        QString ErrorText;
    };
    using DoneCallback = std::function<void(const Result& result)>;

    explicit THttpGet(QObject* parent = nullptr);
    ~THttpGet() override;

    // A request header; one of the same name (ASCII case ignored) is replaced. Host and
    // Connection are the client's own.
    void SetHeader(const QByteArray& name, const QByteArray& value);
    // Without progress for this long a request fails.
    void SetTimeoutMs(int ms) { timeout_ms_ = ms; }
    // However it progresses, a request fails after this long, redirections included.
    void SetDeadlineMs(int ms) { deadline_ms_ = ms; }
    // Redirections followed; one more fails the request.
    void SetMaxRedirects(int n) { max_redirects_ = n; }
    // A longer body fails the request.
    void SetMaxBodyBytes(std::size_t n) { max_body_ = n; }

    // Starts the GET and returns at once; `done` runs once, on this thread and never before
    // Get returns, unless Abort or another Get comes first.
    void Get(const QUrl& url, DoneCallback done);
    // Ends a running request with no callback.
    void Abort();

private:
    void Connect();
    void SendRequest();
    // The GET of url_: its target, the Host, the headers, and the connection closed after it.
    QByteArray RequestHead() const;
    void ReadAvailable();
    void OnClosed();
    void OnSocketError();
    bool IsReading() const;
    // A whole redirecting head with somewhere to go: followed at once.
    bool IsRedirect() const;
    void AfterRead();
    void FollowRedirect(const QByteArray& location);
    void Finish(QNetworkReply::NetworkError error);
    void DropSocket();

    QList<QPair<QByteArray, QByteArray>> headers_;
    int timeout_ms_ = 10000;
    int deadline_ms_ = 30000;
    int max_redirects_ = kHttpMaxRedirects;
    std::size_t max_body_ = kUpdateReplyMaxBytes;
    DoneCallback done_;
    // Counts requests, so that the end of an earlier one is never taken for a later one's.
    unsigned request_ = 0;
    unsigned finished_ = 0;
    QUrl url_;
    int redirects_left_ = 0;
    QPointer<QTcpSocket> socket_;
    std::unique_ptr<HttpReplyReader> reader_;
    QTimer idle_;
    QTimer deadline_;
    Result result_;
};

}  // namespace vanto
