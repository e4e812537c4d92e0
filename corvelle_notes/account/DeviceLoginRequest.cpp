/*
 * Carries a login request from its creation to its outcome. create opens it and arms a timer, each
 * tick runs poll, and poll either arms the timer again or ends with an approval or a message.
 * Since the object can be closed or restarted during any wait, create and close raise generation_,
 * and a step that wakes up with an older number gives up its result. Cancelling works on copies of
 * the transport and the flow, so it can finish after the object is gone.
 */
#include "account/DeviceLoginRequest.h"

#include "engine/AsyncTask.h"
#include "account/NotesProfileApi.h"
#include "account/SeriesDeviceLoginTicket.h"
#include "account/ServiceAddress.h"
#include "account/ServiceJson.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "model/AppClock.h"

#include <QCryptographicHash>
#include <QPointer>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <openssl/rand.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace notes {

const QString DeviceLoginRequest::kCreateFailed =
    QStringLiteral("コードを表示できませんでした。しばらくしてから再度お試しください。");
const QString DeviceLoginRequest::kExpired = QStringLiteral("コードの有効期限が切れました。");
const QString DeviceLoginRequest::kDenied = QStringLiteral("ログインがキャンセルされました。");

namespace {

// Used for both the verifier and the challenge. Without padding, 32 bytes are 256 bits, which at 6
// bits a character give 43 characters.
const QByteArray::Base64Options kUrlSafe = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(pattern).match(text).hasMatch();
}

// A whole number of seconds from an optional numeric member: `fallback` when absent or
// null; a value that is no finite number fails the reply.
qint64 wholeSeconds(const boost::json::object& reply, std::string_view key, qint64 fallback) {
    const boost::json::value* value = servicejson::find(reply, key);
    if (!value || value->is_null())
        return fallback;
    if (value->is_int64())
        return value->as_int64();
    // The cap is applied before the cast, because a large unsigned value would not fit the signed
    // result.
    if (value->is_uint64())
        return value->as_uint64() > quint64(1) << 40 ? qint64(1) << 40 : qint64(value->as_uint64());
    // Fractions are cut off, so 4.9 gives 4. The clamp comes before the cast, since converting a
    // double outside the integer's range is undefined.
    if (value->is_double() && std::isfinite(value->as_double()))
        return qint64(std::clamp(std::trunc(value->as_double()), -1e12, 1e12));
    throw std::invalid_argument("not a number of seconds");
}

// "app_first_uri" may stand in for the verification link only when it names the same
// request, on the service host, for this application.
bool replacesVerificationUri(const QString& appFirst, const QString& verification) {
    const QString serviceHost = ServiceAddress::base().host();
    const QUrl url(appFirst.trimmed(), QUrl::StrictMode);
    if (!url.isValid() || url.scheme() != QLatin1String("https") ||
        url.host().compare(serviceHost, Qt::CaseInsensitive) != 0)
        return false;
    const bool notesPath = url.path() == QLatin1String("/device-login/notes/");
    // On the shared path the client is read from the fragment, which is parsed like a query, as in
    // "#client=notes".
    const bool sharedPath = url.path() == QLatin1String("/device-login/") &&
                            QUrlQuery(url.fragment(QUrl::FullyEncoded))
                                    .queryItemValue(QStringLiteral("client"), QUrl::FullyDecoded) ==
                                QLatin1String("notes");
    if (!notesPath && !sharedPath)
        return false;
    // Both links must parse and give equal tickets; otherwise the verification link stays in use.
    const auto replacing = SeriesDeviceLoginTicket::parse(appFirst, serviceHost);
    const auto current = SeriesDeviceLoginTicket::parse(verification, serviceHost);
    return replacing && current && *replacing == *current;
}

// Poll and cancel both identify the request by its id and device token. A missing member is sent
// as an empty string.
boost::json::object actionBody(const char* action, const boost::json::object& flow) {
    boost::json::object body;
    body["action"] = action;
    body["request_id"] = servicejson::string(servicejson::memberAsText(flow, "request_id").value_or(QString()));
    body["device_token"] = servicejson::string(servicejson::memberAsText(flow, "device_token").value_or(QString()));
    return body;
}

}  // namespace

struct DeviceLoginSteps {
    // Cancels a request at the service; every failure is dropped.
    static AsyncTask<void> cancel(DeviceLoginRequest::Request request, std::optional<boost::json::object> flow) {
        if (!flow)
            co_return;
        try {
            const QFuture<boost::json::object> cancelling = request(actionBody("cancel", *flow));
            co_await cancelling;
        } catch (...) {
        }
    }

    // Not bound to the object's life: a reply that arrives after the object is gone is
    // still cancelled at the service.
    static AsyncTask<void> create(QPointer<DeviceLoginRequest> self) {
        if (!self || self->creating_)
            co_return;
        // The transport is copied because it is still needed for a cancel when the object is gone
        // after a wait.
        const DeviceLoginRequest::Request request = self->request_;
        // From here on, a poll of the previous request that is still waiting counts as outdated.
        const int generation = ++self->generation_;
        self->timer_.reset();
        self->creating_ = true;
        self->message_.reset();
        // Emptying flow_ before the signal makes the link and the number read as empty while the
        // new request is being opened.
        const std::optional<boost::json::object> previous = std::exchange(self->flow_, std::nullopt);
        Q_EMIT self->changed();
        const QFuture<void> cancelling = cancel(request, previous);
        // cancel swallows its failures, so an unreachable service does not stop the new attempt at
        // this point.
        co_await cancelling;
        if (!self || !self->shown_ || generation != self->generation_)
            co_return;

        try {
            const QString verifier = DeviceLoginRequest::makeVerifier();
            boost::json::object body;
            body["action"] = "create";
            body["client"] = "notes";
            body["link_version"] = 2;
            body["device_name"] = servicejson::string(self->deviceName_);
            body["code_challenge"] = servicejson::string(DeviceLoginRequest::challengeFor(verifier));
            const QFuture<boost::json::object> creating = request(body);
            boost::json::object reply = co_await creating;

            const std::optional<QString> appFirst = servicejson::textMember(reply, "app_first_uri");
            const QString verification = servicejson::memberAsText(reply, "verification_uri").value_or(QString());
            // The reply itself is changed, so the check below and verificationUri both work with
            // the replacing link.
            if (appFirst && replacesVerificationUri(*appFirst, verification))
                reply["verification_uri"] = servicejson::string(*appFirst);

            // close found no flow to cancel while this reply was on its way, so the cancel is sent
            // here with the id and token that have just arrived.
            if (!self || !self->shown_ || generation != self->generation_) {
                startDetached(QFuture<void>(cancel(request, reply)));
                co_return;
            }

            const QString link = servicejson::memberAsText(reply, "verification_uri").value_or(QString());
            const QString deviceToken = servicejson::memberAsText(reply, "device_token").value_or(QString());
            const QString displayCode = servicejson::memberAsText(reply, "display_code").value_or(QString());
            // All three values are checked before anything is stored. A failure jumps to the
            // handler below, leaving flow_ empty and no timer running.
            if (!SeriesDeviceLoginTicket::parse(link, ServiceAddress::base().host()) ||
                !matches(QStringLiteral("^[A-Za-z0-9_-]{43}$"), deviceToken) ||
                !matches(QStringLiteral("^[A-F0-9]{8}$"), displayCode))
                throw std::invalid_argument("invalid device-login reply");

            // A missing interval gives 3 seconds; a sent 1 becomes 3 and a sent 30 becomes 10.
            const qint64 interval = std::clamp<qint64>(wholeSeconds(reply, "interval", 3),
                                                       DeviceLoginRequest::kMinIntervalSeconds,
                                                       DeviceLoginRequest::kMaxIntervalSeconds);
            // A sent 600 is cut to 180 and a sent 0 is raised to 1, so the code is never stored as
            // already expired.
            const qint64 expiresIn = std::clamp<qint64>(wholeSeconds(reply, "expires_in", 180), 1,
                                                        DeviceLoginRequest::kMaxExpirySeconds);
            self->intervalSeconds_ = int(interval);
            // Counted from the arrival of the reply: at a reading of 10,000 ms with 180 seconds,
            // the code expires at 190,000.
            self->expiryMs_ = AppClock::current().monotonicMs() + expiresIn * 1000;
            self->flow_ = std::move(reply);
            self->codeVerifier_ = verifier;
            self->creating_ = false;
            Q_EMIT self->changed();
            self->schedule();
        } catch (...) {
            // An attempt that was closed meanwhile reports nothing, since its failure no longer
            // concerns the view.
            if (self && self->shown_ && generation == self->generation_) {
                self->creating_ = false;
                self->message_ = DeviceLoginRequest::kCreateFailed;
                Q_EMIT self->changed();
            }
        }
    }

    static AsyncTask<void> poll(DeviceLoginRequest* self) {
        if (!self->shown_ || self->finished_ || self->polling_ || !self->flow_)
            co_return;
        // Checked before the foreground test, so a code also expires while the application is in
        // the background. A reading equal to expiryMs_ already counts as expired. No timer is
        // armed again, which ends the polling.
        if (!self->expiryMs_ || AppClock::current().monotonicMs() >= *self->expiryMs_) {
            self->message_ = DeviceLoginRequest::kExpired;
            Q_EMIT self->changed();
            co_return;
        }
        // Nothing is sent in the background, but the timer keeps going, so polling resumes at the
        // first tick after the return.
        if (!self->inForeground()) {
            self->schedule();
            co_return;
        }
        self->polling_ = true;
        // Remembered before the wait, to tell afterwards whether the reply still belongs to the
        // current request.
        const int generation = self->generation_;
        std::optional<boost::json::object> reply;
        try {
            const QFuture<boost::json::object> polling = self->request_(actionBody("poll", *self->flow_));
            reply = co_await polling;
        } catch (...) {
            // A failed poll; polling goes on.
        }
        // The reply belongs to a closed or replaced request and is ignored. polling_ must still be
        // cleared, or the guard at the top would block the polls of a newer request.
        if (!self->shown_ || generation != self->generation_) {
            self->polling_ = false;
            co_return;
        }
        const QString status = reply ? servicejson::memberAsText(*reply, "status").value_or(QString()) : QString();
        if (status == QLatin1String("approved")) {
            const QString code = servicejson::memberAsText(*reply, "code").value_or(QString());
            // An approval whose code has the wrong form is not accepted; it falls through to the
            // end and polling goes on.
            if (matches(QStringLiteral("^[A-Za-z0-9_-]{43,128}$"), code)) {
                // Set before the handler runs, because the handler may close or delete this
                // object, and close would otherwise cancel the request just approved.
                self->finished_ = true;
                self->polling_ = false;
                boost::json::object approval;
                approval["code"] = servicejson::string(code);
                approval["code_verifier"] = servicejson::string(self->codeVerifier_);
                // The handler may delete this object, so the signal is sent only if it still
                // exists.
                const QPointer<DeviceLoginRequest> alive(self);
                if (self->onApproved_)
                    self->onApproved_(approval);
                if (alive)
                    Q_EMIT self->changed();
                co_return;
            }
        } else if (status == QLatin1String("denied")) {
            // The message ends the polling until create clears it. finished_ stays false, so a
            // later close still sends a cancel.
            self->message_ = DeviceLoginRequest::kDenied;
            self->polling_ = false;
            Q_EMIT self->changed();
            co_return;
        } else if (status == QLatin1String("slow_down")) {
            // Each such answer adds 3 seconds up to the limit: from 3 the waits become 6, 9, 12
            // and 15, from 10 they become 13 and 15. The longer wait lasts until create stores a
            // new interval.
            self->intervalSeconds_ =
                std::min(self->intervalSeconds_ + 3, DeviceLoginRequest::kMaxSlowedIntervalSeconds);
        }
        self->polling_ = false;
        // Failed polls and statuses not handled above arrive here as well and simply lead to the
        // next tick.
        if (self->shown_ && !self->finished_ && !self->message_)
            self->schedule();
    }
};

DeviceLoginRequest::DeviceLoginRequest(Request request, QString deviceName, Approved onApproved, QObject* parent)
    : QObject(parent),
      request_(std::move(request)),
      deviceName_(std::move(deviceName)),
      onApproved_(std::move(onApproved)) {
    auto* lifecycle = series::SeriesAppLifecycle::instance();
    // An inactive application still counts as in front, so losing the focus alone does not pause
    // the polls.
    auto inFront = [](series::AppLifecycleState state) {
        return state == series::AppLifecycleState::resumed || state == series::AppLifecycleState::inactive;
    };
    foreground_ = inFront(lifecycle->state());
    connect(lifecycle, &series::SeriesAppLifecycle::stateChanged, this,
            [this, inFront](series::AppLifecycleState state) { onLifecycle(inFront(state)); });
}

// Closing here cancels an unapproved request even when the owner never called close.
DeviceLoginRequest::~DeviceLoginRequest() { close(); }

DeviceLoginRequest::Request DeviceLoginRequest::serviceRequest() {
    return [](const boost::json::object& body) {
        return NotesProfileApi(std::nullopt).request(QStringLiteral("device-login.php"), body, false);
    };
}

void DeviceLoginRequest::create() {
    startDetached(QFuture<void>(DeviceLoginSteps::create(QPointer<DeviceLoginRequest>(this))));
}

// Only the first call has an effect, so the destructor may follow an explicit close. With no flow
// yet, the cancel does nothing, and a create still waiting for its reply cancels that one itself.
void DeviceLoginRequest::close() {
    if (!shown_)
        return;
    shown_ = false;
    ++generation_;
    disconnect(series::SeriesAppLifecycle::instance(), nullptr, this, nullptr);
    timer_.reset();
    if (!finished_)
        startDetached(QFuture<void>(DeviceLoginSteps::cancel(request_, flow_)));
}

// Assigning timer_ replaces the earlier timer, so at most one is held. The interval is read anew
// each time, which lets a slowed interval take effect at once.
void DeviceLoginRequest::schedule() {
    timer_ = AppClock::current().startTimer(qint64(intervalSeconds_) * 1000, [this] { poll(); });
}

void DeviceLoginRequest::poll() { startDetached(QFuture<void>(DeviceLoginSteps::poll(this))); }

// The argument is also true for an inactive application. Only the flag changes here; the next tick
// reads it.
void DeviceLoginRequest::onLifecycle(bool resumed) { foreground_ = resumed; }

QString DeviceLoginRequest::verificationUri() const {
    return flow_ ? servicejson::memberAsText(*flow_, "verification_uri").value_or(QString()) : QString();
}

QString DeviceLoginRequest::displayCode() const {
    return flow_ ? servicejson::memberAsText(*flow_, "display_code").value_or(QString()) : QString();
}

QString DeviceLoginRequest::makeVerifier() {
    unsigned char random[32];
    // Without secure random bytes no verifier is made. The exception is caught in create, which
    // then shows the creation failure.
    if (RAND_bytes(random, sizeof random) != 1)
        throw std::runtime_error("The secure random source failed");
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(random), sizeof random).toBase64(kUrlSafe));
}

QString DeviceLoginRequest::challengeFor(const QString& verifier) {
    // The hash covers the 43 characters of the verifier as text, not the 32 random bytes behind
    // them; the two must not be mixed up, since the verifier is later handed over as text.
    const QByteArray ascii = verifier.toLatin1();
    return QString::fromLatin1(QCryptographicHash::hash(ascii, QCryptographicHash::Sha256).toBase64(kUrlSafe));
}

}  // namespace notes
