/*
 * Decides whether this start becomes the listening program or passes its arguments to one that
 * already listens. Start tries the hand-over first and opens a server only when that fails;
 * HandOver and Accept are the two ends of one small protocol. A message is a four-byte length
 * followed by the magic number, the working folder and the arguments, and it is answered with one
 * receipt byte. Accept needs a running event loop, while HandOver blocks with timeouts.
 */
#include "runner/SingleInstance.h"

#include <QDataStream>
#include <QtEndian>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

#include <memory>

namespace quillvane {

namespace {

constexpr quint32 kMagic = 0x51564931;  // "QVI1"
constexpr int kConnectMs = 2000;
constexpr int kLockMs = 10000;
constexpr int kReceiptMs = 30000;
// A message larger than this is no hand-over of ours.
constexpr qint64 kMaxMessageBytes = 1 << 20;
constexpr char kReceipt = 'k';

}  // namespace

QString SingleInstance::DefaultSocketPath() {
    QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        folder = QDir::tempPath();
    return folder + QStringLiteral("/quillvane-instance");
}

SingleInstance::SingleInstance(QString socketPath, QObject* parent)
    : QObject(parent), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() {
    if (server_)
        server_->close();
}

bool SingleInstance::listening() const { return server_ && server_->isListening(); }

SingleInstance::Outcome SingleInstance::Start(const QStringList& arguments, const QString& workingDirectory) {
    // The lock file and the socket share this folder, so it must exist before either is made.
    QDir().mkpath(QFileInfo(socketPath_).absolutePath());
    // The lock is a local object: it is held through the check, the removal and the listening, and
    // released on every return.
    QLockFile lock(socketPath_ + QStringLiteral(".lock"));
    // Without the lock the socket must not be removed or replaced, so the only thing left to try
    // is a hand-over to whoever listens by now.
    if (!lock.tryLock(kLockMs))
        return HandOver(arguments, workingDirectory) ? Outcome::HandedOver : Outcome::Alone;
    if (HandOver(arguments, workingDirectory))
        return Outcome::HandedOver;
    // Under the lock nobody else starts listening, so a socket nobody answers on is a
    // stale one.
    QLocalServer::removeServer(socketPath_);
    server_ = std::make_unique<QLocalServer>();
    // Must be set before listen(), since it decides the access rights the socket is created with.
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        server_.reset();
        return Outcome::Alone;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::Accept);
    return Outcome::Primary;
}

// True once a running program has the arguments: it confirmed them, or it took the
// connection and the message (a program that is slow to confirm still reads them later).
bool SingleInstance::HandOver(const QStringList& arguments, const QString& workingDirectory) {
    QLocalSocket socket;
    socket.connectToServer(socketPath_);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    QByteArray message;
    {
        QDataStream out(&message, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // Accept reads these three in the same order and with the same stream version; change both
        // ends together.
        out << kMagic << workingDirectory << arguments;
    }
    QByteArray framed;
    {
        QDataStream out(&framed, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_6_0);
        // QDataStream writes big-endian, which Accept relies on. A message of 100 bytes goes out
        // as 104, and Accept waits for all 104.
        out << quint32(message.size());
    }
    framed += message;
    socket.write(framed);
    while (socket.bytesToWrite() > 0) {
        if (!socket.waitForBytesWritten(kConnectMs))
            return false;
    }
    // The receipt: the running program has the arguments. A closed connection without
    // one means it refused them.
    while (socket.bytesAvailable() < 1) {
        if (!socket.waitForReadyRead(kReceiptMs))
            return socket.state() == QLocalSocket::ConnectedState;
    }
    char receipt = 0;
    return socket.getChar(&receipt) && receipt == kReceipt;
}

void SingleInstance::Accept() {
    while (QLocalSocket* socket = server_->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        // Each connection has its own buffer, kept alive by the lambda that fills it.
        auto buffer = std::make_shared<QByteArray>();
        connect(socket, &QLocalSocket::readyRead, this, [this, socket, buffer] {
            *buffer += socket->readAll();
            // A message may arrive in pieces, so every readyRead appends and returns until the
            // length, then the whole body, is there.
            if (buffer->size() < 4)
                return;
            const quint32 size = qFromBigEndian<quint32>(buffer->constData());
            // Checked before waiting for the body, so an oversized length ends the connection
            // instead of filling the buffer.
            if (size > kMaxMessageBytes) {
                socket->abort();
                return;
            }
            if (buffer->size() < 4 + qsizetype(size))
                return;
            QDataStream body(buffer->mid(4, size));
            body.setVersion(QDataStream::Qt_6_0);
            buffer->clear();
            quint32 magic = 0;
            QString workingDirectory;
            QStringList arguments;
            body >> magic >> workingDirectory >> arguments;
            // The status catches a body that ends too early, the magic number one that belongs to
            // something else. Aborting without a receipt makes HandOver return false.
            if (body.status() != QDataStream::Ok || magic != kMagic) {
                socket->abort();
                return;
            }
            // The receipt goes out before the signal, so slow listeners do not keep the later
            // start waiting.
            socket->putChar(kReceipt);
            socket->flush();
            Q_EMIT argumentsReceived(arguments, workingDirectory);
        });
    }
}

}  // namespace quillvane
