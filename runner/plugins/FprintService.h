#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace engine {
class PluginRegistrar;
}

namespace quillvane {

// One answer of the fingerprint service. `error` is empty when the call succeeded, and
// otherwise the service's error name (for example "net.reactivated.Fprint.Error.NoSuchDevice").
struct FprintReply {
    QString error;
    QString message;
    QString device;       // GetDefaultDevice: the reader's object path
    QStringList fingers;  // ListEnrolledFingers
    bool ok() const { return error.isEmpty(); }
};
using FprintCallback = std::function<void(const FprintReply&)>;

// The calls of the Linux fingerprint service (fprintd) that local authentication makes.
// Every call answers exactly once, later, from the event loop.
class FprintService : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void defaultDevice(FprintCallback done) = 0;
    // The fingers of the user who runs the program.
    virtual void listEnrolledFingers(const QString& device, FprintCallback done) = 0;
    virtual void claim(const QString& device, FprintCallback done) = 0;
    // Verifies against any enrolled finger; the outcome arrives as verifyStatus.
    virtual void verifyStart(const QString& device, FprintCallback done) = 0;
    virtual void verifyStop(const QString& device, FprintCallback done) = 0;
    virtual void release(const QString& device, FprintCallback done) = 0;

Q_SIGNALS:
    // A reader's verification status ("verify-match", "verify-no-match", "verify-retry-scan"...);
    // `done` is set when the verification has ended.
    void verifyStatus(const QString& device, const QString& result, bool done);
};

// fprintd on the system bus; tests pass the address of a private bus of their own.
std::unique_ptr<FprintService> CreateDBusFprintService(const QString& busAddress = {});

// Registers the local-authentication channel on the given fingerprint service.
void RegisterLocalAuthPlugin(engine::PluginRegistrar* registrar, std::unique_ptr<FprintService> service);

}  // namespace quillvane
