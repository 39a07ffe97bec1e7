// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: Ombrevale
#include "update/qt/U_Orvo_Lite.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QUrl>

#include <exception>

#include "update/maker_site.h"
#include "update/qt/U_HTTP_Custo.h"

namespace vanto {

namespace {

// The client's time-out, which here bounds a request that stops making progress.
constexpr int kCheckTimeoutMs = 10000;
// A server that keeps a request alive with a byte now and then still ends it here.
constexpr int kCheckDeadlineMs = 30000;

// Milliseconds since an arbitrary start, as the system's tick count.
std::uint32_t TickCount() {
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return static_cast<std::uint32_t>(clock.elapsed());
}

// A text from the server (an address it redirects to) made fit for one log line: printable
// ASCII only, and not longer than a reader needs.
std::string LogSafe(const QString& text) {
    constexpr qsizetype kMaxShown = 200;
    std::string out;
    for (const QChar c : text.left(kMaxShown)) out.push_back(c.unicode() >= 0x20 && c.unicode() < 0x7F ? char(c.unicode()) : '?');
    if (text.size() > kMaxShown) out += "...";
    return out;
}

// A redirect the client would not follow (to another scheme such as file:, or from HTTPS
// down to HTTP): the server answered, but not with something a check may go to.
bool IsRefusedRedirect(const THttpGet::Result& result) {
    return (result.Error == QNetworkReply::ProtocolUnknownError || result.Error == QNetworkReply::InsecureRedirectError) &&
           !result.RedirectTarget.isEmpty();
}

}  // namespace

TOrvoLite::TOrvoLite(TKLog* log, std::string title)
    : Title(std::move(title)), EventLog(log), service_base_(MakerUpdateServiceBase()), identity_(IdentifyForUpdate),
      timeout_ms_(kCheckTimeoutMs), deadline_ms_(kCheckDeadlineMs), context_(std::make_unique<QObject>()) {}

TOrvoLite::~TOrvoLite() {
    OnDone = nullptr;
    FreeClient();
    context_.reset();  // with it every queued completion
}

void TOrvoLite::Log(const std::string& message, int level) { LogTo(EventLog, message, level); }

void TOrvoLite::FreeClient() {
    if (HttpClient) {
        HttpClient->Abort();
        // Later, not now: this may run inside the client's own callback.
        HttpClient->deleteLater();  // gone already when its owner went first
    }
    HttpClient = nullptr;
}

void TOrvoLite::Check(const std::string& exe_path, QObject* owner, DoneCallback on_done) {
    FreeClient();
    Busy = true;
    NewVersionAvailable = false;
    ReplyValid = false;
    Log(Title + " Update self check : Initialization", 1);
    OnDone = std::move(on_done);
    try {
        const TUpdateIdentity identity = identity_(exe_path);
        const std::string url = BuildUpdateCheckUrl(service_base_, identity, LocalMS, LocalLS);
        Reply.clear();
        HttpClient = new THttpGet(owner);
        CustomizeHttpClient(*HttpClient);
        HttpClient->SetTimeoutMs(timeout_ms_);
        HttpClient->SetDeadlineMs(deadline_ms_);
        // The body is no longer than a version text could reach.
        HttpClient->SetMaxBodyBytes(kUpdateReplyMaxBytes);
        last_url_ = SslOrPlainUrl(url);
        if (last_url_ != url) Log("OrvoLite : No SSL / Back to HTTP", 0);
        StartTick = TickCount();
        HttpClient->Get(QUrl::fromEncoded(QByteArray::fromStdString(last_url_)),
                        [this](const THttpGet::Result& result) { HttpRequestDone(result); });
    } catch (const std::exception&) {
        // A check that could not start ends as a failed one, so that later checks can run.
        FreeClient();
        QTimer::singleShot(0, context_.get(), [this] { Finish(); });
    }
}

void TOrvoLite::HttpRequestDone(const THttpGet::Result& result) {
    // Any whole response is a reply, whatever its status (400, 407 and 418 too): its body is
    // read like any other. Errors of the connection itself (refused, cut, given up for its
    // size or its deadline, redirections refused or looping) end the check.
    const bool transported = result.Error == QNetworkReply::NoError && result.Status != 0;
    if (transported) Reply = result.Body.left(static_cast<qsizetype>(kUpdateReplyMaxBytes));
    const QNetworkReply::NetworkError error =
        result.Error != QNetworkReply::NoError ? result.Error : QNetworkReply::UnknownNetworkError;
    const unsigned code = transported ? 0u : static_cast<unsigned>(error) & 0xFFFFu;
    if (IsRefusedRedirect(result)) {
        // Not an HTTP status: the client's own refusal of where the server sent it.
        Log(Title + " Update self check : Redirect refused (to " + LogSafe(result.RedirectTarget.toString()) + ")", 2);
    } else if (code != 0) {
        if (result.Error == QNetworkReply::SslHandshakeFailedError) {
            // "Server error (6)" alone hides why: an unknown authority, an expired or
            // mismatched certificate, no common protocol.
            std::string reason;
            for (const QString& e : result.TlsErrors) {
                if (!reason.empty()) reason += "; ";
                reason += LogSafe(e);
            }
            if (reason.empty()) reason = LogSafe(result.ErrorText);
            Log(Title + " Update self check : Secure connection refused (" + reason + ")", 2);
        }
        Log(Title + " Update self check : Server error (" + std::to_string(code) + ")", 2);
    } else {
        const TUpdateReply r =
            EvaluateUpdateReply(std::string_view(Reply.constData(), static_cast<std::size_t>(Reply.size())), LocalMS,
                                LocalLS);
        Log(Title + " Update self check : Server replied " + r.VersionText + " in " +
                std::to_string(TickCount() - StartTick) + "ms",
            1);
        if (!r.ReplyValid) {
            Log(Title + " Update self check : Server error (" + std::to_string(code) +
                    " Cause : " + LogSafe(QString::fromLatin1(result.Reason)) + ")",
                0);
        }
        ReplyValid = r.ReplyValid;
        NewVersionAvailable = r.NewVersionAvailable;
    }
    Finish();
}

void TOrvoLite::Finish() {
    Busy = false;
    if (OnDone) OnDone(*this);
}

}  // namespace vanto
