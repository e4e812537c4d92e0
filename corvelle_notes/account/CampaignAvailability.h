#pragma once

#include "account/NotesProfileApi.h"

#include <QFuture>
#include <QWidget>
#include <boost/json/object.hpp>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class AppTimer;

// Whether the maker's invitation campaign runs, as a view around content that depends on
// it (the profile setup page shows its invite-code field only during the campaign). It
// asks the service when first shown, whenever the application returns to the
// foreground, and then after 60 seconds, or exactly at the announced start or end when
// that comes sooner; at an announced end the content turns inactive at once, before the
// service is asked again. One request at a time, one timer at most.
class CampaignAvailability : public QWidget {
    Q_OBJECT
public:
    // Builds the content for the active flag, as a child of the given parent.
    using Builder = std::function<QWidget*(QWidget* parent, bool active)>;

    static constexpr qint64 kPollMs = 60'000;

    CampaignAvailability(NotesProfileApi api, Builder builder, QWidget* parent = nullptr);
    ~CampaignAvailability() override;

    bool active() const { return active_; }
    bool isStarted() const { return started_; }
    bool isLoading() const { return loading_; }
    QWidget* content() const { return content_; }

    // Asks the service now unless a request is under way (the first showing, a return to
    // the foreground and the timer come here).
    QFuture<void> load();

    // A date-time of the reply in milliseconds since the epoch: ISO 8601, a time without a
    // zone read as local time; none when it cannot be read.
    static std::optional<qint64> parseMoment(const QString& text);

Q_SIGNALS:
    void activeChanged(bool active);

protected:
    void showEvent(QShowEvent* event) override;

private:
    friend struct CampaignSteps;
    void setActive(bool active);
    void onTimer();

    NotesProfileApi api_;
    Builder builder_;
    QWidget* content_ = nullptr;
    bool active_ = false;
    bool started_ = false;
    bool loading_ = false;
    bool flip_ = false;
    std::unique_ptr<AppTimer> timer_;
};

}  // namespace notes
