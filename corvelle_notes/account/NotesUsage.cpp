/*
 * Posts a small daily usage notice to the service for the signed-in account, or for the device
 * when nobody is signed in. The first frame after begin(), an account change and a return to the
 * foreground each lead to report(), whose steps run as a coroutine in UsageSteps. There the day
 * and account form a key, reported_ and inFlight_ drop repeats, and the participant id is kept in
 * participant_ for later reports. A failure ends inside the coroutine and leaves the key open for
 * the next trigger.
 */
#include "account/NotesUsage.h"

#include "engine/AsyncTask.h"
#include "account/NotesAccount.h"
#include "account/ServiceAddress.h"
#include "account/ServiceHttpClient.h"
#include "account/ServiceJson.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "model/AppClock.h"
#include "model/LocalStore.h"
#include "shell/NextFrame.h"

#include <QCryptographicHash>
#include <QDateTime>


#include <stdexcept>

namespace notes {

namespace {

constexpr qint64 kJapanOffsetMs = 9LL * 3600 * 1000;

bool usageStarted = false;

}  // namespace

struct UsageSteps {
    static AsyncTask<QString> makeParticipant(NotesUsage* self) {
        const QFuture<QString> loading = self->store_->installationId();
        const QString installationId = co_await loading;
        co_return NotesUsage::participantFor(installationId);
    }

    static AsyncTask<void> report(NotesUsage* self) {
        const QString day = NotesUsage::dayText(AppClock::current().nowMs());
        if (day != self->lastDay_) {
            // reported_ describes lastDay_ alone, so both change together, before the lookup
            // below.
            self->lastDay_ = day;
            self->reported_.clear();
        }
        const std::optional<QString> token = NotesAccount::token();
        const std::optional<QString> id = NotesAccount::publicId();
        // With a token but no public id there is no key to record; going on would count the
        // account as the signed-out device.
        if (token && !id)
            co_return;
        const NotesUsage::Key key = token ? id : std::nullopt;
        if (self->reported_.count(key) != 0)
            co_return;
        const std::pair<QString, NotesUsage::Key> entry{day, key};
        // The day is part of the entry: a post still open from yesterday does not hold back
        // today's, while a second trigger on the same day stops here.
        if (!self->inFlight_.insert(entry).second)
            co_return;

        const auto client = std::make_unique<ServiceHttpClient>();
        try {
            if (!self->participant_)
                self->participant_ = std::make_unique<SharedWait<QString>>(makeParticipant(self).future());
            // A copy of its own, because another report may reset participant_ while this one
            // waits.
            const SharedWait<QString> participantWait = *self->participant_;
            const QFuture<QString> waiting = participantWait.subscribe();
            QString participant;
            try {
                participant = co_await waiting;
            } catch (...) {
                // Made again by the next report.
                if (self->participant_ && self->participant_->isFinished())
                    self->participant_.reset();
                throw;
            }
            // The account may have changed during the wait. A post for the old token is then
            // dropped, and its key stays unreported.
            if (NotesAccount::token() == token) {
                HttpHeaders headers{{"Content-Type", "application/json"}};
                if (token)
                    headers.append({"Authorization", "Bearer " + token->toUtf8()});
                boost::json::object body;
                body["participant"] = servicejson::string(participant);
                const QFuture<HttpReply> posting =
                    client->post(ServiceAddress::endpoint(QStringLiteral("notes-activity.php")), headers,
                                 servicejson::encode(body), NotesUsage::kTimeoutMs);
                const HttpReply answer = co_await posting;
                // If the day turned while the post was open and another report cleared the set,
                // this key must not count for the new day.
                if (answer.status == 200 && self->lastDay_ == day)
                    self->reported_.insert(key);
            }
        } catch (...) {
            // Left unreported for a later trigger.
        }
        // Reached after success and failure alike; an entry left behind would block this key for
        // the rest of its day.
        self->inFlight_.erase(entry);
    }
};

NotesUsage* NotesUsage::instance() {
    static NotesUsage* usage = new NotesUsage();
    return usage;
}

void NotesUsage::start() {
    usageStarted = true;
    instance()->begin();
}

bool NotesUsage::started() { return usageStarted; }

NotesUsage::NotesUsage(QObject* parent) : QObject(parent), store_(std::make_unique<LocalStore>()) {}

NotesUsage::~NotesUsage() = default;

void NotesUsage::begin() {
    if (begun_)
        return;
    begun_ = true;
    connect(series::SeriesAppLifecycle::instance(), &series::SeriesAppLifecycle::stateChanged, this,
            [this](series::AppLifecycleState state) {
                if (state == series::AppLifecycleState::resumed)
                    startDetached(report());
            });
    connect(NotesAccount::changesNotifier(), &NotesAccountChanges::changed, this, &NotesUsage::onAccountChanged);
    afterNextFrame(this, [this] { onAccountChanged(); });
}

void NotesUsage::onAccountChanged() {
    // The lifecycle is always known here; it reports while in front.
    if (series::SeriesAppLifecycle::instance()->resumed())
        startDetached(report());
}

QFuture<void> NotesUsage::report() { return UsageSteps::report(this); }

QString NotesUsage::dayText(qint64 msSinceEpoch) {
    // The shifted moment is formatted as UTC, so no time zone data is needed. For example
    // 54,000,000 ms (15:00 UTC) plus 32,400,000 is 86,400,000, which gives "1970-01-02".
    return QDateTime::fromMSecsSinceEpoch(msSinceEpoch + kJapanOffsetMs, Qt::UTC)
        .toString(Qt::ISODate)
        .left(10);
}

QString NotesUsage::participantFor(const QString& installationId) {
    const QByteArray source = QByteArrayLiteral("notes-activity:") + installationId.toUtf8();
    return QString::fromLatin1(QCryptographicHash::hash(source, QCryptographicHash::Sha256).toHex());
}

}  // namespace notes
