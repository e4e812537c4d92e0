/*
 * Plays an HTTP server on the loopback address for tests. Bytes gather in a buffer per socket
 * until a whole request is there; it is then recorded, matched to a handler and answered at once,
 * late, on release, or not at all. Each response closes its connection, so a client connects anew
 * for every request. All of it is driven by signals and timers, so an event loop must run in the
 * server's thread.
 */
#include "support/LocalHttpServer.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace testing_support {

namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 201: return "Created";
    case 204: return "No Content";
    case 302: return "Found";
    case 308: return "Resume Incomplete";
    case 400: return "Bad Request";
    case 401: return "Unauthorized";
    case 403: return "Forbidden";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    default: return "Status";
    }
}

}  // namespace

LocalHttpServer::LocalHttpServer(QObject* parent) : QObject(parent), server_(new QTcpServer(this)) {
    connect(server_, &QTcpServer::newConnection, this, &LocalHttpServer::onNewConnection);
}

LocalHttpServer::~LocalHttpServer() { stop(); }

// Port 0 lets the system choose a free port, so tests running side by side do not collide. Calling
// it again while listening keeps the port.
bool LocalHttpServer::start() { return server_->isListening() || server_->listen(QHostAddress::LocalHost, 0); }

void LocalHttpServer::stop() {
    server_->close();
    held_.clear();
    // The keys are copied before the table is emptied, as the sockets are still needed for the
    // loop.
    const QList<QTcpSocket*> sockets = pending_.keys();
    pending_.clear();
    for (QTcpSocket* socket : sockets) {
        // Cut off first, because abort() can emit disconnected, whose handler would also touch the
        // table and schedule the deletion.
        socket->disconnect(this);
        socket->abort();
        socket->deleteLater();
    }
}

bool LocalHttpServer::isListening() const { return server_->isListening(); }
quint16 LocalHttpServer::port() const { return server_->serverPort(); }

QUrl LocalHttpServer::baseUrl() const { return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port())); }

void LocalHttpServer::route(const QString& path, Handler handler) { routes_.insert(path, std::move(handler)); }

void LocalHttpServer::route(const QString& path, const HttpResponse& response) {
    routes_.insert(path, [response](const HttpRequestRecord&) { return response; });
}

QList<HttpRequestRecord> LocalHttpServer::requests(const QString& path) const {
    if (path.isEmpty())
        return requests_;
    QList<HttpRequestRecord> matching;
    for (const HttpRequestRecord& request : requests_)
        if (request.path == path)
            matching.append(request);
    return matching;
}

void LocalHttpServer::releaseHeld() {
    // The list is taken out before sending, so the loop runs over a fixed set and a second release
    // does not answer the same requests again. A delay set on a held response is not applied.
    const QList<Held> held = std::exchange(held_, {});
    for (const Held& entry : held)
        if (entry.socket)
            send(entry.socket, entry.response);
}

void LocalHttpServer::onNewConnection() {
    // One signal may stand for several waiting connections, so the queue is drained.
    while (QTcpSocket* socket = server_->nextPendingConnection()) {
        pending_.insert(socket, Pending{});
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadable(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            pending_.remove(socket);
            socket->deleteLater();
        });
    }
}

void LocalHttpServer::onReadable(QTcpSocket* socket) {
    auto it = pending_.find(socket);
    if (it == pending_.end())
        return;
    // A request may arrive in pieces; each call adds to the buffer and returns until the blank
    // line, and later the whole body, has come.
    it->buffer += socket->readAll();
    const qsizetype headerEnd = it->buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0)
        return;
    const QList<QByteArray> lines = it->buffer.left(headerEnd).split('\n');
    HttpRequestRecord request;
    const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
    request.method = requestLine.value(0);
    // The target is kept as sent, query included, and routes match it exactly: a request for
    // /a?b=1 does not find the route /a.
    request.path = QString::fromUtf8(requestLine.value(1));
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        // Names are stored in lower case, so lookups must use lower case too. Lines with no colon,
        // or starting with one, are skipped.
        if (colon > 0)
            request.headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
    }
    // Without the header the length is 0 and the request is complete at the blank line. With
    // headerEnd 40 and a length of 10, the body starts at 44 and 54 bytes are needed.
    const qsizetype length = request.headers.value("content-length", "0").toLongLong();
    const qsizetype bodyStart = headerEnd + 4;
    if (it->buffer.size() < bodyStart + length)
        return;
    request.body = it->buffer.mid(bodyStart, length);
    // Must come before dispatch, which can abort the socket and so remove this entry, leaving the
    // iterator invalid.
    it->buffer.clear();
    dispatch(socket, request);
}

void LocalHttpServer::dispatch(QTcpSocket* socket, const HttpRequestRecord& request) {
    // Recorded before any answer is chosen, so dropped and held requests show up in requests()
    // too.
    requests_.append(request);
    const auto route = routes_.constFind(request.path);
    // An exact route wins over the fallback, and with neither the answer is a 404 in JSON. The
    // order of the checks below matters as well: dropping beats holding, and holding beats a
    // delay.
    const HttpResponse response = route != routes_.constEnd() ? (*route)(request)
                                  : fallback_                 ? fallback_(request)
                                                              : HttpResponse::json(404, "{\"message\":\"not found\"}");
    if (response.dropConnection) {
        socket->abort();
        return;
    }
    if (response.hold) {
        held_.append(Held{socket, response});
        return;
    }
    if (response.delayMs > 0) {
        // The client may hang up during the delay and the socket be deleted; the guarded pointer
        // is then null and nothing is sent.
        QPointer<QTcpSocket> guarded(socket);
        QTimer::singleShot(response.delayMs, this, [guarded, response] {
            if (guarded)
                send(guarded, response);
        });
        return;
    }
    send(socket, response);
}

void LocalHttpServer::send(QTcpSocket* socket, const HttpResponse& response) {
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    if (!response.contentType.isEmpty())
        head += "Content-Type: " + response.contentType + "\r\n";
    for (const auto& header : response.headers)
        head += header.first + ": " + header.second + "\r\n";
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\nConnection: close\r\n\r\n";
    socket->write(head + response.body);
    // Closes only after the bytes just written have gone out, whereas abort() would discard them.
    socket->disconnectFromHost();
}

}  // namespace testing_support
