/*
 * Carries the fingerprint operations to fprintd over D-Bus and hands each answer to the caller's
 * callback as an FprintReply. Every operation goes through call(), which gets the connection from
 * bus(), sends the message and waits for the answer with a watcher. The result of a verification
 * does not come with the answer to verifyStart but later, as a D-Bus signal that onVerifyStatus
 * passes on. The class keeps no record of claims, so the order of claim, verifyStart, verifyStop
 * and release is up to the caller.
 */
#include "runner/plugins/FprintService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QUuid>

namespace quillvane {

namespace {

const QString kService = QStringLiteral("net.reactivated.Fprint");
const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");

// Talks to fprintd with asynchronous calls only: the UI thread never waits on the bus.
class DBusFprintService final : public FprintService {
    Q_OBJECT
public:
    // An empty address selects the system bus. Nothing is connected yet; the first call does that.
    explicit DBusFprintService(QString busAddress) : busAddress_(std::move(busAddress)) {}

    ~DBusFprintService() override {
        // Only a connection opened here under its own name is closed. The system bus connection is
        // shared by the whole process and has to stay open for its other users.
        if (connected_ && !busAddress_.isEmpty())
            QDBusConnection::disconnectFromBus(connectionName_);
    }

    void defaultDevice(FprintCallback done) override {
        call(kManagerPath, kManagerInterface, QStringLiteral("GetDefaultDevice"), {}, std::move(done),
             [](const QDBusMessage& answer, FprintReply& reply) {
                 // An answer without the expected argument yields an empty path, not an error, so
                 // ok() alone does not prove that there is a device.
                 reply.device = answer.arguments().value(0).value<QDBusObjectPath>().path();
             });
    }
    void listEnrolledFingers(const QString& device, FprintCallback done) override {
        // The empty user name stands for the user who makes the call.
        call(device, kDeviceInterface, QStringLiteral("ListEnrolledFingers"), {QString()}, std::move(done),
             [](const QDBusMessage& answer, FprintReply& reply) {
                 reply.fingers = answer.arguments().value(0).toStringList();
             });
    }
    void claim(const QString& device, FprintCallback done) override {
        call(device, kDeviceInterface, QStringLiteral("Claim"), {QString()}, std::move(done));
    }
    void verifyStart(const QString& device, FprintCallback done) override {
        call(device, kDeviceInterface, QStringLiteral("VerifyStart"), {QStringLiteral("any")}, std::move(done));
    }
    void verifyStop(const QString& device, FprintCallback done) override {
        call(device, kDeviceInterface, QStringLiteral("VerifyStop"), {}, std::move(done));
    }
    void release(const QString& device, FprintCallback done) override {
        call(device, kDeviceInterface, QStringLiteral("Release"), {}, std::move(done));
    }

private Q_SLOTS:
    // Found by name through the SLOT text in bus(), so a change of name or parameter must be made
    // there too. It takes the whole message because the reader's path is in the message and not
    // among the signal's arguments.
    void onVerifyStatus(const QDBusMessage& message) {
        const QVariantList arguments = message.arguments();
        Q_EMIT verifyStatus(message.path(), arguments.value(0).toString(), arguments.value(1).toBool());
    }

private:
    // The bus, connected on first use so that a program that never asks for a fingerprint
    // never talks to the service. A bus that cannot be reached then is not tried again
    // (every later call answers "Disconnected" at once): the system bus is there from
    // start-up on or not at all, and fprintd itself is started by the bus on demand.
    QDBusConnection bus() {
        if (!connected_) {
            // Means "tried", not "succeeded", and is set before the attempt; call() checks the
            // connection itself every time.
            connected_ = true;
            if (busAddress_.isEmpty()) {
                connectionName_ = QDBusConnection::systemBus().name();
            } else {
                // A random part keeps the name unique in the process, so two services on private
                // buses neither share a connection nor close each other's.
                connectionName_ = QStringLiteral("quillvane-fprint-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
                QDBusConnection::connectToBus(busAddress_, connectionName_);
            }
            QDBusConnection connection(connectionName_);
            // The empty path subscribes to the signal from every reader; verifyStatus names the
            // one it came from.
            if (connection.isConnected())
                connection.connect(kService, QString(), kDeviceInterface, QStringLiteral("VerifyStatus"), this,
                                   SLOT(onVerifyStatus(QDBusMessage)));
        }
        return QDBusConnection(connectionName_);
    }

    // Sends one method call. `read` copies the results out of a successful answer into the reply;
    // operations without results leave it out, and their callers learn only success or the error.
    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
              FprintCallback done, std::function<void(const QDBusMessage&, FprintReply&)> read = {}) {
        QDBusConnection connection = bus();
        if (!connection.isConnected()) {
            FprintReply reply;
            reply.error = QStringLiteral("org.freedesktop.DBus.Error.Disconnected");
            reply.message = connection.lastError().message();
            // Queued, so that `done` does not run before the caller's own function has returned,
            // just as with a real answer. If the service object is destroyed first, the callback
            // is dropped.
            QMetaObject::invokeMethod(this, [done = std::move(done), reply] { done(reply); }, Qt::QueuedConnection);
            return;
        }
        QDBusMessage message = QDBusMessage::createMethodCall(kService, path, interface, method);
        message.setArguments(arguments);
        // The watcher is a child of this object, so destroying the service also ends the wait and
        // `done` is not called.
        auto* watcher = new QDBusPendingCallWatcher(connection.asyncCall(message), this);
        connect(watcher, &QDBusPendingCallWatcher::finished, this,
                [done = std::move(done), read = std::move(read)](QDBusPendingCallWatcher* finished) {
                    // Deleted later because its own signal is still being delivered.
                    finished->deleteLater();
                    const QDBusMessage answer = finished->reply();
                    FprintReply reply;
                    if (answer.type() == QDBusMessage::ErrorMessage) {
                        reply.error = answer.errorName();
                        reply.message = answer.errorMessage();
                    } else if (read) {
                        read(answer, reply);
                    }
                    done(reply);
                });
    }

    QString busAddress_;
    QString connectionName_;
    bool connected_ = false;
};

}  // namespace

std::unique_ptr<FprintService> CreateDBusFprintService(const QString& busAddress) {
    return std::make_unique<DBusFprintService>(busAddress);
}

}  // namespace quillvane

#include "FprintService.moc"
