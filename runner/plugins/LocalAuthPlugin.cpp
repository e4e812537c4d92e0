#include "runner/plugins/FprintService.h"
#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QCborArray>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <optional>

namespace quillvane {

namespace {

const QString kNotAvailable = QStringLiteral("NotAvailable");

// Our own small prompt while the reader waits for a finger: the caller's reason, a line
// of guidance that follows the reader's status, and a cancel button.
class FingerprintPrompt final : public QDialog {
public:
    FingerprintPrompt(QWidget* parent, const QString& reason) : QDialog(parent) {
        setObjectName(QStringLiteral("fingerprintPrompt"));
        setWindowTitle(QStringLiteral("指紋認証"));
        if (parent)
            setWindowModality(Qt::WindowModal);
        auto* layout = new QVBoxLayout(this);
        auto* reasonLabel = new QLabel(reason, this);
        reasonLabel->setObjectName(QStringLiteral("reason"));
        reasonLabel->setWordWrap(true);
        hint_ = new QLabel(QStringLiteral("指紋センサーに指を置いてください。"), this);
        hint_->setObjectName(QStringLiteral("hint"));
        hint_->setWordWrap(true);
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole)
            ->setObjectName(QStringLiteral("cancel"));
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        layout->addWidget(reasonLabel);
        layout->addWidget(hint_);
        layout->addWidget(buttons);
        setMinimumWidth(320);
    }

    // Guidance for a scan the reader could not use; the verification goes on.
    void showRetry(const QString& status) {
        if (status == QLatin1String("verify-swipe-too-short"))
            hint_->setText(QStringLiteral("指を動かす距離が短すぎます。もう一度やり直してください。"));
        else if (status == QLatin1String("verify-finger-not-centered"))
            hint_->setText(QStringLiteral("指をセンサーの中央に置いてください。"));
        else if (status == QLatin1String("verify-remove-and-retry"))
            hint_->setText(QStringLiteral("指を離してから、もう一度置いてください。"));
        else
            hint_->setText(QStringLiteral("読み取れませんでした。もう一度指を置いてください。"));
    }

private:
    QLabel* hint_;
};

// Local authentication on fprintd:
// "isDeviceSupported", "canCheckBiometrics", "deviceSupportsBiometrics" -> a reader is present;
// "getAvailableBiometrics", "getEnrolledBiometrics" -> ["fingerprint"] when the user has an
// enrolled finger, else [];
// "authenticate" {localizedReason, stickyAuth, ...} -> whether the user passed;
// "stopAuthentication" -> whether a running authentication was ended.
// No service, no reader or no enrolled finger is "not passed"; a reader that refuses or
// fails is the error "NotAvailable"; a second authentication while one runs is the
// error "auth_in_progress".
class LocalAuthentication final : public QObject {
public:
    LocalAuthentication(engine::PluginRegistrar* registrar, std::unique_ptr<FprintService> service)
        : registrar_(registrar), service_(std::move(service)) {
        connect(service_.get(), &FprintService::verifyStatus, this, &LocalAuthentication::onVerifyStatus);
    }

    ~LocalAuthentication() override {
        if (attempt_ && attempt_->prompt)
            delete attempt_->prompt;
    }

    void handle(const engine::MethodCall& call, const engine::MethodResultCallback& reply) {
        const QString& method = call.method;
        if (method == QLatin1String("isDeviceSupported") || method == QLatin1String("canCheckBiometrics") ||
            method == QLatin1String("deviceSupportsBiometrics")) {
            service_->defaultDevice([reply](const FprintReply& device) {
                reply(engine::MethodResult::success(device.ok() && !device.device.isEmpty()));
            });
        } else if (method == QLatin1String("getAvailableBiometrics") || method == QLatin1String("getEnrolledBiometrics")) {
            enrolledFingers([reply](const QString&, const QStringList& fingers) {
                QCborArray kinds;
                if (!fingers.isEmpty())
                    kinds.append(QStringLiteral("fingerprint"));
                reply(engine::MethodResult::success(kinds));
            });
        } else if (method == QLatin1String("authenticate")) {
            const QCborMap arguments = call.arguments.toMap();
            authenticate(arguments.value(QStringLiteral("localizedReason")).toString(),
                         arguments.value(QStringLiteral("stickyAuth")).toBool(), reply);
        } else if (method == QLatin1String("stopAuthentication")) {
            const bool running = attempt_ && !attempt_->outcome;
            if (running)
                end(engine::MethodResult::success(false));
            reply(engine::MethodResult::success(running));
        } else {
            reply(engine::MethodResult::notImplemented());
        }
    }

private:
    // One authentication, from the first call to the service until the reader is released.
    struct Attempt {
        engine::MethodResultCallback reply;
        QString device;
        bool waiting = false;    // a call to the service is under way
        bool claimed = false;    // the reader is ours
        bool verifying = false;  // a verification runs on it
        std::optional<engine::MethodResult> outcome;  // set once the attempt ends
        QPointer<FingerprintPrompt> prompt;
        QMetaObject::Connection lifecycle;
    };

    // The default reader and the enrolled fingers of the user; an empty list when there is
    // no service, no reader or no finger.
    void enrolledFingers(std::function<void(const QString&, const QStringList&)> done) {
        service_->defaultDevice([this, done = std::move(done)](const FprintReply& device) {
            if (!device.ok() || device.device.isEmpty()) {
                done(QString(), {});
                return;
            }
            service_->listEnrolledFingers(device.device, [done, path = device.device](const FprintReply& list) {
                done(path, list.ok() ? list.fingers : QStringList());
            });
        });
    }

    void authenticate(const QString& reason, bool sticky, const engine::MethodResultCallback& reply) {
        if (attempt_) {
            reply(engine::MethodResult::error(QStringLiteral("auth_in_progress"),
                                              QStringLiteral("an authentication is already running")));
            return;
        }
        attempt_ = std::make_unique<Attempt>();
        attempt_->reply = reply;
        if (!sticky) {
            if (auto* application = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
                attempt_->lifecycle = connect(application, &QGuiApplication::applicationStateChanged, this,
                                              [this](Qt::ApplicationState state) {
                                                  if (state != Qt::ApplicationActive)
                                                      end(engine::MethodResult::success(false));
                                              });
        }
        attempt_->waiting = true;
        enrolledFingers([this, reason](const QString& device, const QStringList& fingers) {
            if (!goesOn(fingers.isEmpty(), engine::MethodResult::success(false)))
                return;
            attempt_->device = device;
            attempt_->waiting = true;
            service_->claim(device, [this, reason](const FprintReply& claimed) {
                attempt_->claimed = claimed.ok();
                if (!goesOn(!claimed.ok(), engine::MethodResult::error(kNotAvailable, claimed.message)))
                    return;
                attempt_->waiting = true;
                service_->verifyStart(attempt_->device, [this, reason](const FprintReply& started) {
                    attempt_->verifying = started.ok();
                    if (goesOn(!started.ok(), engine::MethodResult::error(kNotAvailable, started.message)))
                        showPrompt(reason);
                });
            });
        });
    }

    // After an answer of the service: whether the attempt goes on. It does not when it
    // ended meanwhile, or when the answer `failed` and ends it with `failure`; it is then
    // wound down.
    bool goesOn(bool failed, engine::MethodResult failure) {
        attempt_->waiting = false;
        if (attempt_->outcome)
            finish();
        else if (failed)
            end(std::move(failure));
        return attempt_ && !attempt_->outcome;
    }

    void showPrompt(const QString& reason) {
        QWidget* view = registrar_->view();
        auto* prompt = new FingerprintPrompt(view ? view->window() : nullptr, reason);
        prompt->setAttribute(Qt::WA_DeleteOnClose);
        connect(prompt, &QDialog::rejected, this, [this] { end(engine::MethodResult::success(false)); });
        attempt_->prompt = prompt;
        prompt->show();
    }

    void onVerifyStatus(const QString& device, const QString& result, bool done) {
        // Only the reader we hold reports to us; its status may overtake the answer to VerifyStart.
        if (!attempt_ || !attempt_->claimed || attempt_->outcome || device != attempt_->device)
            return;
        if (result == QLatin1String("verify-match"))
            end(engine::MethodResult::success(true));
        else if (result == QLatin1String("verify-no-match"))
            end(engine::MethodResult::success(false));
        else if (done)  // the reader was disconnected or failed
            end(engine::MethodResult::error(kNotAvailable, result));
        else if (attempt_->prompt)
            attempt_->prompt->showRetry(result);
    }

    // Ends the attempt with its answer (the first one counts); the answer goes out once the
    // reader is released.
    void end(engine::MethodResult outcome) {
        if (!attempt_ || attempt_->outcome)
            return;
        attempt_->outcome = std::move(outcome);
        disconnect(attempt_->lifecycle);
        if (FingerprintPrompt* prompt = attempt_->prompt) {
            attempt_->prompt = nullptr;
            prompt->disconnect(this);
            prompt->close();
        }
        if (!attempt_->waiting)
            finish();
    }

    // Stops the verification and releases the reader, whatever the service answers, then
    // gives the answer. Runs again after each of those calls.
    void finish() {
        Attempt& attempt = *attempt_;
        if (attempt.verifying) {
            attempt.verifying = false;
            attempt.waiting = true;
            service_->verifyStop(attempt.device, [this](const FprintReply&) {
                attempt_->waiting = false;
                finish();
            });
        } else if (attempt.claimed) {
            attempt.claimed = false;
            attempt.waiting = true;
            service_->release(attempt.device, [this](const FprintReply&) {
                attempt_->waiting = false;
                finish();
            });
        } else {
            const std::unique_ptr<Attempt> ended = std::move(attempt_);
            ended->reply(*ended->outcome);
        }
    }

    engine::PluginRegistrar* registrar_;
    std::unique_ptr<FprintService> service_;
    std::unique_ptr<Attempt> attempt_;
};

}  // namespace

void RegisterLocalAuthPlugin(engine::PluginRegistrar* registrar, std::unique_ptr<FprintService> service) {
    auto authentication = std::make_shared<LocalAuthentication>(registrar, std::move(service));
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kLocalAuth),
        [authentication](const engine::MethodCall& call, engine::MethodResultCallback reply) {
            authentication->handle(call, reply);
        });
}

void RegisterLocalAuthPlugin(engine::PluginRegistrar* registrar) {
    RegisterLocalAuthPlugin(registrar, CreateDBusFprintService());
}

}  // namespace quillvane
