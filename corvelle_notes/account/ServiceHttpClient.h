#pragma once

#include <QByteArray>
#include <QFuture>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QUrl>

#include <memory>
#include <stdexcept>

class QNetworkAccessManager;
class QNetworkReply;

namespace notes {

class ServiceDeadline;

// An answer of the service: any HTTP status with its body.
struct HttpReply {
    int status = 0;
    QByteArray body;
    QByteArray contentType;  // the Content-Type header as sent
};

// A request that got no HTTP answer: the network failed, the time-out passed, the client
// was closed, the address was refused (not https), or the body grew past the size the
// caller allows (the transfer is then aborted). Its message is for diagnostics; callers
// show their own sentence for it.
class HttpFailure : public std::runtime_error {
public:
    enum class Kind { Network, TimedOut, Closed, Refused, TooLarge };
    HttpFailure(Kind kind, const QString& message);
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

using HttpHeaders = QList<QPair<QByteArray, QByteArray>>;

// One HTTP connection to the maker's service (a QNetworkAccessManager). Only addresses
// that ServiceAddress allows are requested, redirects are never followed (a bearer token
// is never carried to another address), and every request has a time-out of the service
// clock. Closing the client, or destroying it, fails the requests still running.
class ServiceHttpClient : public QObject {
    Q_OBJECT
public:
    explicit ServiceHttpClient(QObject* parent = nullptr);
    ~ServiceHttpClient() override;

    QFuture<HttpReply> post(const QUrl& url, const HttpHeaders& headers, const QByteArray& body, qint64 timeoutMs);
    QFuture<HttpReply> get(const QUrl& url, const HttpHeaders& headers, qint64 timeoutMs);
    // A GET whose body may hold at most `maxBodyBytes` bytes: a longer body (announced or
    // received) aborts the transfer at once and fails with TooLarge; nothing beyond the
    // limit is kept.
    QFuture<HttpReply> get(const QUrl& url, const HttpHeaders& headers, qint64 timeoutMs, qint64 maxBodyBytes);

    void close();
    bool isClosed() const { return closed_; }
    int runningCount() const { return int(running_.size()); }
    // The requests under way in all clients of the process, answered or failed by none
    // yet. Tests end only when it is zero: a request left running past its test is
    // answered after the test's server is gone, or while the process ends.
    static int requestsUnderWay();

private:
    struct Running;
    QFuture<HttpReply> send(const QByteArray& verb, const QUrl& url, const HttpHeaders& headers,
                            const QByteArray& body, qint64 timeoutMs, qint64 maxBodyBytes = -1);
    void onProgress(QNetworkReply* reply, qint64 received, qint64 total);
    void onFinished(QNetworkReply* reply);
    void onTimeout(QNetworkReply* reply, quint64 serial);

    QNetworkAccessManager* manager_;
    QHash<QNetworkReply*, std::shared_ptr<Running>> running_;
    quint64 serial_ = 0;
    bool closed_ = false;
};

}  // namespace notes
