#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>

#include <functional>

class QTcpServer;
class QTcpSocket;

namespace testing_support {

// One request as the server received it. Header names are lower case.
struct HttpRequestRecord {
    QByteArray method;
    QString path;
    QHash<QByteArray, QByteArray> headers;
    QByteArray body;

    bool hasHeader(const QByteArray& name) const { return headers.contains(name.toLower()); }
    QByteArray header(const QByteArray& name) const { return headers.value(name.toLower()); }
};

// The answer of a route.
struct HttpResponse {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json; charset=utf-8";
    QList<QPair<QByteArray, QByteArray>> headers;
    int delayMs = 0;  // answer after this many milliseconds of the event loop
    bool hold = false;  // keep the answer until releaseHeld()
    bool dropConnection = false;  // close the connection without any answer

    static HttpResponse json(int status, const QByteArray& body) {
        HttpResponse response;
        response.status = status;
        response.body = body;
        return response;
    }
    static HttpResponse text(int status, const QByteArray& body, const QByteArray& type = "text/html") {
        HttpResponse response = json(status, body);
        response.contentType = type;
        return response;
    }
};

// A small HTTP/1.1 server on 127.0.0.1 that plays a web service in tests: routes by
// path, any status and body, delayed and held answers, dropped connections. Every
// connection carries one request and is closed after the answer. It runs on the
// event loop of the test's thread and stops when destroyed.
class LocalHttpServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<HttpResponse(const HttpRequestRecord&)>;

    explicit LocalHttpServer(QObject* parent = nullptr);
    ~LocalHttpServer() override;

    // Listens on a free port of 127.0.0.1.
    bool start();
    void stop();
    bool isListening() const;
    quint16 port() const;
    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;

    void route(const QString& path, Handler handler);
    void route(const QString& path, const HttpResponse& response);
    // Paths without a route answer 404 with a JSON body, or go to the fallback when one
    // is set (a service whose paths carry ids and queries).
    void fallback(Handler handler) { fallback_ = std::move(handler); }

    QList<HttpRequestRecord> requests(const QString& path = {}) const;
    int requestCount(const QString& path = {}) const { return int(requests(path).size()); }
    void clearRequests() { requests_.clear(); }

    int heldCount() const { return int(held_.size()); }
    // Sends every held answer, oldest first.
    void releaseHeld();

private:
    struct Pending {
        QByteArray buffer;
    };
    struct Held {
        QPointer<QTcpSocket> socket;
        HttpResponse response;
    };

    void onNewConnection();
    void onReadable(QTcpSocket* socket);
    void dispatch(QTcpSocket* socket, const HttpRequestRecord& request);
    static void send(QTcpSocket* socket, const HttpResponse& response);

    QTcpServer* server_;
    QHash<QString, Handler> routes_;
    Handler fallback_;
    QHash<QTcpSocket*, Pending> pending_;
    QList<HttpRequestRecord> requests_;
    QList<Held> held_;
};

}  // namespace testing_support
