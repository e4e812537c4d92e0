#pragma once

#include <QObject>
#include <QPointer>

#include <deque>
#include <functional>
#include <memory>

namespace notes {

class InkActivity;
class PhotoDecodeQueue;

// One photo decode waiting for, or holding, one of the queue's slots.
class PhotoDecodeTicket : public std::enable_shared_from_this<PhotoDecodeTicket> {
public:
    // Receives the ticket's finish function, to call when the decode is over.
    using Start = std::function<void(std::function<void()> finish)>;

    // The decode is over or no longer needed: frees the slot, or leaves the queue.
    void finish();
    // Withdraws a ticket that has not started; a started one is not affected.
    void cancel();

    bool started() const { return started_; }
    bool finished() const { return finished_; }

private:
    friend class PhotoDecodeQueue;
    QPointer<PhotoDecodeQueue> queue_;
    Start start_;
    bool started_ = false;
    bool finished_ = false;
};

using PhotoDecodeTicketPtr = std::shared_ptr<PhotoDecodeTicket>;

// The process-wide queue through which every photo on screen starts its decodes: at
// most two at a time, in the order asked, and none while ink input is busy. Pumps run
// from the event loop, right after the work in progress, once however often they are
// asked for. Runs on the UI thread.
class PhotoDecodeQueue : public QObject {
    Q_OBJECT
public:
    static constexpr int kLimit = 2;

    // The one queue of the process, listening to InkActivity::instance().
    static PhotoDecodeQueue& shared();

    // A separate queue listening to `activity` (not owned), for tests.
    explicit PhotoDecodeQueue(InkActivity* activity, QObject* parent = nullptr);
    ~PhotoDecodeQueue() override;

    // A new ticket, already queued; its start callback runs when its turn comes.
    PhotoDecodeTicketPtr request(PhotoDecodeTicket::Start start);

    int running() const { return running_; }
    qsizetype waiting() const { return qsizetype(waiting_.size()); }
    bool isPumpScheduled() const { return scheduled_; }

private:
    friend class PhotoDecodeTicket;
    void schedule();
    void pump();
    void finished(PhotoDecodeTicket& ticket);

    InkActivity* activity_;
    std::deque<PhotoDecodeTicketPtr> waiting_;
    int running_ = 0;
    bool pumping_ = false;
    bool scheduled_ = false;
};

}  // namespace notes
