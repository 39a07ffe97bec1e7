// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
#include "update/qt/U_HTTP_Get.h"

#include <QMetaObject>
#include <QNetworkProxy>
#include <QSslError>
#include <QSslSocket>
#include <QTcpSocket>

#include "update/qt/U_HTTP_Custo.h"

namespace vanto {

namespace {

// Read at most this much at a time; the socket holds no more than this unread either.
constexpr qint64 kReadPiece = qint64{16} * 1024;

bool IsSecure(const QUrl& url) { return url.scheme() == QLatin1String("https"); }

bool IsRedirectStatus(int status) {
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// As Qt's own HTTP client reports the socket's failures.
QNetworkReply::NetworkError NetworkErrorOf(QAbstractSocket::SocketError e) {
    switch (e) {
        case QAbstractSocket::ConnectionRefusedError:
            return QNetworkReply::ConnectionRefusedError;
        case QAbstractSocket::RemoteHostClosedError:
            return QNetworkReply::RemoteHostClosedError;
        case QAbstractSocket::HostNotFoundError:
            return QNetworkReply::HostNotFoundError;
        case QAbstractSocket::SocketTimeoutError:
            return QNetworkReply::TimeoutError;
        case QAbstractSocket::SslHandshakeFailedError:
        case QAbstractSocket::SslInternalError:
        case QAbstractSocket::SslInvalidUserDataError:
            return QNetworkReply::SslHandshakeFailedError;
        default:
            return QNetworkReply::UnknownNetworkError;
    }
}

}  // namespace

THttpGet::THttpGet(QObject* parent) : QObject(parent) {
    idle_.setSingleShot(true);
    deadline_.setSingleShot(true);
    connect(&idle_, &QTimer::timeout, this, [this] { Finish(QNetworkReply::OperationCanceledError); });
    connect(&deadline_, &QTimer::timeout, this, [this] { Finish(QNetworkReply::OperationCanceledError); });
}

THttpGet::~THttpGet() {
    done_ = nullptr;
    DropSocket();
}

void THttpGet::Get(const QUrl& url, DoneCallback done) {
    Abort();
    ++request_;
    done_ = std::move(done);
    url_ = url;
    redirects_left_ = max_redirects_;
    result_ = Result();
    deadline_.start(deadline_ms_);
    Connect();
}

void THttpGet::Abort() {
    ++request_;
    done_ = nullptr;
    idle_.stop();
    deadline_.stop();
    DropSocket();
}

void THttpGet::DropSocket() {
    if (socket_) {
        QTcpSocket* s = socket_;
        s->disconnect(this);
        s->abort();
        // Later, not now: this may run inside one of the socket's own signals.
        s->deleteLater();
    }
    socket_ = nullptr;
    reader_.reset();
}

void THttpGet::Connect() {
    DropSocket();
    reader_ = std::make_unique<HttpReplyReader>(max_body_);
    const bool secure = IsSecure(url_);
    QTcpSocket* s = nullptr;
    if (secure) {
        auto* ssl = new QSslSocket(this);
        ssl->setSslConfiguration(VerifyingSslConfiguration());
        connect(ssl, &QSslSocket::sslErrors, this, [this](const QList<QSslError>& errors) {
            for (const QSslError& e : errors) result_.TlsErrors << e.errorString();
        });
        connect(ssl, &QSslSocket::encrypted, this, &THttpGet::SendRequest);
        s = ssl;
    } else {
        s = new QTcpSocket(this);
        connect(s, &QTcpSocket::connected, this, &THttpGet::SendRequest);
    }
    socket_ = s;
    s->setProxy(QNetworkProxy::NoProxy);
    s->setReadBufferSize(kReadPiece);
    connect(s, &QTcpSocket::readyRead, this, &THttpGet::ReadAvailable);
    connect(s, &QTcpSocket::disconnected, this, &THttpGet::OnClosed);
    connect(s, &QTcpSocket::errorOccurred, this, &THttpGet::OnSocketError);
    idle_.start(timeout_ms_);
    const int port = url_.port(secure ? 443 : 80);
    if (secure) {
        static_cast<QSslSocket*>(s)->connectToHostEncrypted(url_.host(), static_cast<quint16>(port));
    } else {
        s->connectToHost(url_.host(), static_cast<quint16>(port));
    }
}

void THttpGet::SetHeader(const QByteArray& name, const QByteArray& value) {
    for (auto& h : headers_) {
        if (h.first.compare(name, Qt::CaseInsensitive) == 0) {
            h.second = value;
            return;
        }
    }
    headers_.append({name, value});
}

QByteArray THttpGet::RequestHead() const {
    // The target as browsers write it: the path (at least "/") and the query, encoded.
    QByteArray target = url_.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty()) target = "/";
    if (url_.hasQuery()) target += "?" + url_.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url_.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':')) host = "[" + host + "]";
    const int default_port = IsSecure(url_) ? 443 : 80;
    if (url_.port() != -1 && url_.port() != default_port) host += ":" + QByteArray::number(url_.port());
    QByteArray head = "GET " + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
    for (const auto& [name, value] : headers_) head += name + ": " + value + "\r\n";
    return head + "Connection: close\r\n\r\n";
}

void THttpGet::SendRequest() {
    idle_.start(timeout_ms_);
    if (socket_) socket_->write(RequestHead());
}

void THttpGet::ReadAvailable() {
    // One piece at a time: the reader decides after each whether more is wanted.
    while (socket_ && reader_ && socket_->bytesAvailable() > 0) {
        const QByteArray piece = socket_->read(kReadPiece);
        if (piece.isEmpty()) break;
        idle_.start(timeout_ms_);
        std::string_view rest(piece.constData(), static_cast<std::size_t>(piece.size()));
        while (!rest.empty() && IsReading()) {
            rest.remove_prefix(reader_->Feed(rest));
            // A redirection's body is never read.
            if (IsRedirect()) break;
        }
        if (!IsReading() || IsRedirect()) break;
    }
    AfterRead();
}

bool THttpGet::IsReading() const {
    return reader_ &&
           (reader_->state() == HttpReplyReader::State::Head || reader_->state() == HttpReplyReader::State::Body);
}

bool THttpGet::IsRedirect() const {
    return reader_ && reader_->state() != HttpReplyReader::State::Failed && reader_->HeadComplete() &&
           IsRedirectStatus(reader_->Status()) && reader_->Header("Location").has_value();
}

void THttpGet::AfterRead() {
    if (!reader_) return;
    const HttpReplyReader& r = *reader_;
    if (r.state() == HttpReplyReader::State::Failed) {
        switch (r.fault()) {
            case HttpReplyReader::Fault::TooLarge:
                // More than a check accepts: given up, as a body over its bound always was.
                Finish(QNetworkReply::OperationCanceledError);
                return;
            case HttpReplyReader::Fault::Incomplete:
                Finish(QNetworkReply::RemoteHostClosedError);
                return;
            default:
                Finish(QNetworkReply::ProtocolFailure);
                return;
        }
    }
    if (IsRedirect()) {
        FollowRedirect(QByteArray::fromStdString(*r.Header("Location")));
        return;
    }
    if (r.state() == HttpReplyReader::State::Done) {
        result_.Status = r.Status();
        result_.Reason = QByteArray::fromStdString(r.Reason());
        result_.Body = QByteArray::fromStdString(r.Body());
        Finish(QNetworkReply::NoError);
    }
}

void THttpGet::FollowRedirect(const QByteArray& location) {
    const QUrl target = url_.resolved(QUrl(QString::fromLatin1(location)));
    const bool web = target.scheme() == QLatin1String("http") || target.scheme() == QLatin1String("https");
    if (!target.isValid() || !web || target.host().isEmpty()) {
        result_.RedirectTarget = target.isValid() ? target : QUrl(QString::fromLatin1(location));
        Finish(QNetworkReply::ProtocolUnknownError);
    } else if (IsSecure(url_) && !IsSecure(target)) {
        result_.RedirectTarget = target;
        Finish(QNetworkReply::InsecureRedirectError);
    } else if (redirects_left_ <= 0) {
        Finish(QNetworkReply::TooManyRedirectsError);
    } else {
        --redirects_left_;
        url_ = target;
        result_.TlsErrors.clear();
        Connect();
    }
}

void THttpGet::OnClosed() {
    QTcpSocket* const closed = socket_;
    if (closed == nullptr || !reader_) return;
    // What came before the close is read first; it may end the request or redirect it.
    ReadAvailable();
    if (socket_ != closed || !reader_) return;
    // A body that runs to the close ends here; anything else is cut short.
    reader_->Close();
    AfterRead();
}

void THttpGet::OnSocketError() {
    if (!socket_) return;
    const QAbstractSocket::SocketError e = socket_->error();
    // The peer's close is the end of a body, or a reply cut short: OnClosed tells which.
    if (e == QAbstractSocket::RemoteHostClosedError) {
        OnClosed();
        return;
    }
    result_.ErrorText = socket_->errorString();
    Finish(NetworkErrorOf(e));
}

void THttpGet::Finish(QNetworkReply::NetworkError error) {
    idle_.stop();
    deadline_.stop();
    DropSocket();
    if (!done_ || finished_ == request_) return;
    finished_ = request_;
    result_.Error = error;
    if (error != QNetworkReply::NoError) {
        result_.Status = 0;
        result_.Body.clear();
    }
    // Never from inside Get (a socket may fail at once, as a refused connection does on
    // Windows) nor from inside a socket's signal: the caller sees the end on a later turn of
    // the event loop, unless a newer request or Abort came first.
    const unsigned request = request_;
    QMetaObject::invokeMethod(
        this,
        [this, request] {
            if (request != request_ || !done_) return;
            // The callback may start another request or free this client: nothing of it is
            // used after.
            const DoneCallback done = std::move(done_);
            done_ = nullptr;
            const Result result = result_;
            done(result);
        },
        Qt::QueuedConnection);
}

}  // namespace vanto
