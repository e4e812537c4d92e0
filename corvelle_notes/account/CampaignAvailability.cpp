/*
 * Shows content that depends on whether a campaign is active and keeps asking the service about
 * it. The first show starts the first load; a load ends by starting a timer, and the timer loads
 * again, so the polling goes on after a failed answer too. When the campaign ends before the next
 * poll is due, the timer is set to that moment and onTimer switches the content off without
 * waiting for the service.
 */
#include "account/CampaignAvailability.h"

#include "engine/AsyncTask.h"
#include "account/ServiceJson.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "model/AppClock.h"

#include <QDateTime>
#include <QVBoxLayout>

#include <stdexcept>

namespace notes {

struct CampaignSteps {
    static AsyncTask<void> load(CampaignAvailability* self) {
        // A call during a load finishes at once and does not join it, so requests never overlap.
        if (self->loading_)
            co_return;
        self->loading_ = true;
        self->flip_ = false;
        qint64 delay = CampaignAvailability::kPollMs;
        try {
            const QFuture<boost::json::object> asking = self->api_.campaignStatus();
            const boost::json::object reply = co_await asking;
            const bool active = servicejson::isTrue(reply, "campaign_active");
            self->setActive(active);
            // The moment that matters; a missing one is none, one that cannot be read
            // fails the answer.
            const boost::json::value* moment = servicejson::find(reply, active ? "ends_at" : "starts_at");
            std::optional<qint64> at;
            if (moment && !moment->is_null()) {
                at = moment->is_string() ? CampaignAvailability::parseMoment(servicejson::text(moment->as_string()))
                                         : std::nullopt;
                if (!at)
                    throw std::invalid_argument("unreadable campaign moment");
            }
            if (at) {
                const qint64 remaining = *at - AppClock::current().nowMs();
                // Only a moment still ahead and nearer than the next poll shortens the wait: with
                // 20 seconds left and a longer poll interval, the timer runs for 20,000 ms. flip_
                // is set for an end only; a start is shown once the service confirms it.
                if (remaining > 0 && remaining < CampaignAvailability::kPollMs) {
                    delay = remaining;
                    self->flip_ = active;
                }
            }
        } catch (...) {
            // A failed answer counts as no campaign, even if this reply had just set the flag and
            // only its moment was unreadable.
            self->setActive(false);
            delay = CampaignAvailability::kPollMs;
        }
        self->loading_ = false;
        // Takes the place of a timer still pending from an earlier load, as happens when the app's
        // resume asked for this one.
        self->timer_ = AppClock::current().startTimer(delay, [self] { self->onTimer(); });
    }
};

CampaignAvailability::CampaignAvailability(NotesProfileApi api, Builder builder, QWidget* parent)
    : QWidget(parent), api_(std::move(api)), builder_(std::move(builder)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (builder_) {
        content_ = builder_(this, active_);
        if (content_)
            layout->addWidget(content_);
    }
    connect(series::SeriesAppLifecycle::instance(), &series::SeriesAppLifecycle::stateChanged, this,
            [this](series::AppLifecycleState state) {
                // Before the first show a resume does not start the polling.
                if (state == series::AppLifecycleState::resumed && started_)
                    startDetached(load());
            });
}

CampaignAvailability::~CampaignAvailability() { timer_.reset(); }

QFuture<void> CampaignAvailability::load() { return CampaignSteps::load(this); }

void CampaignAvailability::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (started_)
        return;
    started_ = true;
    startDetached(load());
}

void CampaignAvailability::onTimer() {
    timer_.reset();
    // Read before load, which clears flip_.
    if (flip_)
        setActive(false);
    startDetached(load());
}

void CampaignAvailability::setActive(bool active) {
    // The content is built again only when the flag changes, so that what the user typed
    // into it survives an answer that changes nothing.
    if (active == active_)
        return;
    active_ = active;
    if (builder_) {
        QWidget* next = builder_(this, active_);
        if (content_) {
            layout()->removeWidget(content_);
            content_->deleteLater();
        }
        content_ = next;
        if (content_)
            layout()->addWidget(content_);
    }
    Q_EMIT activeChanged(active_);
}

std::optional<qint64> CampaignAvailability::parseMoment(const QString& text) {
    QString trimmed = text.trimmed();
    // An ISO date takes ten characters, so index 10 is where the T belongs.
    if (trimmed.size() > 10 && trimmed.at(10) == QLatin1Char(' '))
        trimmed[10] = QLatin1Char('T');
    QDateTime moment = QDateTime::fromString(trimmed, Qt::ISODateWithMs);
    if (!moment.isValid())
        return std::nullopt;
    // A text without a zone is read as if it were UTC and then corrected by the clock's offset:
    // 12:00 at an offset of 7200 seconds becomes 10:00 UTC. A text with its own zone skips this.
    if (moment.timeSpec() == Qt::LocalTime) {
        // Local time as the application clock sees it.
        const QDateTime asUtc(moment.date(), moment.time(), Qt::UTC);
        return asUtc.toMSecsSinceEpoch() - qint64(AppClock::current().utcOffsetSeconds()) * 1000;
    }
    return moment.toMSecsSinceEpoch();
}

}  // namespace notes
