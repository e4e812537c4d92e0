/*
 * Sends requests to the service and turns each outcome into a future holding an HttpReply or an
 * HttpFailure. send() records a Running entry under its reply; the time-out and size checks only
 * set a flag there and abort, and onFinished() then takes the entry and settles the promise.
 * close() settles whatever is left by itself, with the signals cut off. Each entry in running_
 * counts once in underWay, which drops when the entry is removed.
 */
#include "account/ServiceHttpClient.h"

#include "engine/AsyncTask.h"
#include "account/ServiceAddress.h"
#include "account/ServiceClock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPromise>
#include <QTimer>

#include <algorithm>

namespace notes {

HttpFailure::HttpFailure(Kind kind, const QString& message) : std::runtime_error(message.toStdString()), kind_(kind) {}

namespace {

// The requests of every client that have neither been answered nor failed yet; clients
// live on the UI thread.
int underWay = 0;

}  // namespace

int ServiceHttpClient::requestsUnderWay() { return underWay; }

// The state of one request from send() until its promise is settled; running_ holds it under the
// reply's pointer.
struct ServiceHttpClient::Running {
    QPromise<HttpReply> promise;
    std::unique_ptr<ServiceDeadline> deadline;
    // Tells this request from a later one whose reply was allocated at the same address.
    quint64 serial = 0;
    qint64 maxBodyBytes = -1;  // none below 0
    bool timedOut = false;
    bool tooLarge = false;
};

ServiceHttpClient::ServiceHttpClient(QObject* parent) : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    // A redirect therefore reaches the caller as an ordinary answer with its 3xx status.
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

ServiceHttpClient::~ServiceHttpClient() {
    close();
    // The client may be destroyed by a step that runs inside one of its replies' signals;
    // the connection and its replies go from the event loop.
    manager_->setParent(nullptr);
    // This works because the parent was cleared first; as a child, the manager would be deleted at
    // once by the QObject destructor.
    manager_->deleteLater();
}

QFuture<HttpReply> ServiceHttpClient::post(const QUrl& url, const HttpHeaders& headers, const QByteArray& body,
                                           qint64 timeoutMs) {
    return send("POST", url, headers, body, timeoutMs);
}

QFuture<HttpReply> ServiceHttpClient::get(const QUrl& url, const HttpHeaders& headers, qint64 timeoutMs) {
    return send("GET", url, headers, {}, timeoutMs);
}

QFuture<HttpReply> ServiceHttpClient::get(const QUrl& url, const HttpHeaders& headers, qint64 timeoutMs,
                                          qint64 maxBodyBytes) {
    // A negative limit becomes 0, which allows an empty body only; passed on as it is, it would
    // mean no limit.
    return send("GET", url, headers, {}, timeoutMs, std::max<qint64>(0, maxBodyBytes));
}

QFuture<HttpReply> ServiceHttpClient::send(const QByteArray& verb, const QUrl& url, const HttpHeaders& headers,
                                           const QByteArray& body, qint64 timeoutMs, qint64 maxBodyBytes) {
    // Refusals come back as failed futures rather than exceptions, so callers handle them where
    // they handle network failures.
    if (closed_)
        return failedFuture<HttpReply>(HttpFailure(HttpFailure::Kind::Closed, QStringLiteral("The client is closed")));
    if (!ServiceAddress::isAllowed(url))
        return failedFuture<HttpReply>(
            HttpFailure(HttpFailure::Kind::Refused, QStringLiteral("Only https addresses are requested")));

    QNetworkRequest request(url);
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    for (const auto& header : headers)
        request.setRawHeader(header.first, header.second);
    // The default is filled in after the caller's headers, so it does not replace a type the
    // caller chose.
    if (verb == "POST" && !request.hasRawHeader("Content-Type"))
        request.setRawHeader("Content-Type", "application/json");

    QNetworkReply* reply = verb == "GET" ? manager_->get(request) : manager_->post(request, body);
    auto running = std::make_shared<Running>();
    running->promise.start();
    running->serial = ++serial_;
    running->maxBodyBytes = maxBodyBytes;
    QFuture<HttpReply> future = running->promise.future();
    running_.insert(reply, running);
    ++underWay;
    if (maxBodyBytes >= 0) {
        // The announced length is known with the headers; a body without one is counted
        // as it arrives. Either way the reply is aborted before it buffers more.
        connect(reply, &QNetworkReply::metaDataChanged, this, [this, reply] {
            const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
            // The announced length goes in as the total with nothing received yet: with a limit of
            // 1000, a length of 5000 aborts before the body is read.
            if (length.isValid())
                onProgress(reply, 0, length.toLongLong());
        });
        connect(reply, &QNetworkReply::downloadProgress, this,
                [this, reply](qint64 received, qint64 total) { onProgress(reply, received, total); });
    }
    connect(reply, &QNetworkReply::finished, this, [this, reply] { onFinished(reply); });
    // Started once the entry is in running_, because onTimeout looks the request up there.
    running->deadline = ServiceClock::current().start(
        timeoutMs, [this, reply, serial = running->serial] { onTimeout(reply, serial); });
    return future;
}

void ServiceHttpClient::onTimeout(QNetworkReply* reply, quint64 serial) {
    const auto it = running_.constFind(reply);
    // The request may have ended already, and its pointer may belong to a newer reply; the serial
    // shows the difference.
    if (it == running_.constEnd() || (*it)->serial != serial)
        return;
    (*it)->timedOut = true;
    // Aborting finishes the reply; it is done from the event loop, outside the timer's
    // own signal.
    QTimer::singleShot(0, reply, [reply] { reply->abort(); });
}

void ServiceHttpClient::onProgress(QNetworkReply* reply, qint64 received, qint64 total) {
    const auto it = running_.constFind(reply);
    if (it == running_.constEnd() || (*it)->maxBodyBytes < 0 || (*it)->tooLarge)
        return;
    const qint64 limit = (*it)->maxBodyBytes;
    // The limit itself is allowed: with 1000, a body of 1000 bytes passes and 1001 aborts. An
    // unknown total is -1 and passes, leaving the received and buffered bytes to decide.
    if (received <= limit && total <= limit && reply->bytesAvailable() <= limit)
        return;
    (*it)->tooLarge = true;
    // abort() may emit finished before it returns. onFinished then reads the flag, so it is set
    // first, and removes the entry, so the iterator must not be used afterwards.
    reply->abort();
}

void ServiceHttpClient::onFinished(QNetworkReply* reply) {
    // Taken out before the promise is settled, so a close() called from a continuation does not
    // settle this request a second time.
    const std::shared_ptr<Running> running = running_.take(reply);
    reply->deleteLater();
    if (!running)
        return;
    --underWay;
    // The deadline may be the caller of this step (a test clock aborts at once); it is
    // released from the event loop.
    if (running->deadline)
        QTimer::singleShot(0, [deadline = std::shared_ptr<ServiceDeadline>(std::move(running->deadline))] {});
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // The flags are tested before the status, because an aborted reply may already carry a 200 and
    // part of its body. The size is tested once more for a body that no progress signal caught.
    if (running->timedOut) {
        running->promise.setException(std::make_exception_ptr(
            HttpFailure(HttpFailure::Kind::TimedOut, QStringLiteral("The service did not answer in time"))));
    } else if (running->tooLarge ||
               (running->maxBodyBytes >= 0 && reply->bytesAvailable() > running->maxBodyBytes)) {
        running->promise.setException(std::make_exception_ptr(
            HttpFailure(HttpFailure::Kind::TooLarge, QStringLiteral("The answer is larger than allowed"))));
    } else if (status.isValid() && status.toInt() > 0) {
        // A 404 or 500 is an answer as well; judging the status is left to the caller.
        HttpReply answer;
        answer.status = status.toInt();
        answer.body = reply->readAll();
        answer.contentType = reply->rawHeader("Content-Type");
        running->promise.addResult(answer);
    } else {
        running->promise.setException(
            std::make_exception_ptr(HttpFailure(HttpFailure::Kind::Network, reply->errorString())));
    }
    // Continuations may run inside this call and destroy the client, so no member is touched after
    // it.
    running->promise.finish();
}

void ServiceHttpClient::close() {
    closed_ = true;
    // Emptied before any promise fails, so code run by a continuation sees no running requests and
    // cannot disturb the loop. A second close() finds nothing to do.
    const auto running = std::exchange(running_, {});
    underWay -= int(running.size());
    for (auto it = running.begin(); it != running.end(); ++it) {
        QNetworkReply* reply = it.key();
        // Without this, abort() would lead into onFinished, which schedules a deletion of the
        // reply that is deleted here.
        reply->disconnect(this);
        reply->abort();
        delete reply;
        // Stopped before the promise fails, so the time-out cannot fire for a reply that is gone.
        it.value()->deadline.reset();
        it.value()->promise.setException(
            std::make_exception_ptr(HttpFailure(HttpFailure::Kind::Closed, QStringLiteral("The client was closed"))));
        it.value()->promise.finish();
    }
}

}  // namespace notes
