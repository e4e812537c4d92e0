/*
 * Hands out a limited number of decode slots to tickets in arrival order. A request puts its
 * ticket at the back of the deque and posts one pump to the event loop; the pump moves tickets
 * from the front into free slots and gives each start callback a finish function. That function
 * leads through the ticket back to the queue, which frees the slot and posts the next pump.
 */
#include "documents/PhotoDecodeQueue.h"

#include "ink/InkActivity.h"

#include <algorithm>

namespace notes {

void PhotoDecodeTicket::finish() {
    // A second call changes nothing, so one decode cannot give back two slots.
    if (finished_)
        return;
    finished_ = true;
    start_ = nullptr;  // what the decode held goes with it
    // The QPointer is null once the queue is destroyed; a ticket may outlive it.
    if (queue_)
        queue_->finished(*this);
}

void PhotoDecodeTicket::cancel() {
    if (!started_)
        finish();
}

PhotoDecodeQueue& PhotoDecodeQueue::shared() {
    static PhotoDecodeQueue* queue = new PhotoDecodeQueue(InkActivity::instance());  // lives as long as the process
    return *queue;
}

PhotoDecodeQueue::PhotoDecodeQueue(InkActivity* activity, QObject* parent) : QObject(parent), activity_(activity) {
    connect(activity_, &InkActivity::activeChanged, this, &PhotoDecodeQueue::schedule);
}

PhotoDecodeQueue::~PhotoDecodeQueue() = default;

PhotoDecodeTicketPtr PhotoDecodeQueue::request(PhotoDecodeTicket::Start start) {
    auto ticket = std::make_shared<PhotoDecodeTicket>();
    ticket->queue_ = this;
    ticket->start_ = std::move(start);
    waiting_.push_back(ticket);
    schedule();
    return ticket;
}

void PhotoDecodeQueue::finished(PhotoDecodeTicket& ticket) {
    if (ticket.started_) {
        running_ = std::max(0, running_ - 1);
    } else {
        // A ticket withdrawn while waiting holds no slot, so it is only taken out of the deque.
        const auto found = std::find_if(waiting_.begin(), waiting_.end(),
                                        [&](const PhotoDecodeTicketPtr& waiting) { return waiting.get() == &ticket; });
        if (found != waiting_.end())
            waiting_.erase(found);
    }
    schedule();
}

void PhotoDecodeQueue::schedule() {
    // Five requests in one turn of the event loop post a single pump.
    if (scheduled_)
        return;
    scheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            // Cleared before pumping, so a request made by a start callback can post another pump.
            scheduled_ = false;
            pump();
        },
        Qt::QueuedConnection);
}

void PhotoDecodeQueue::pump() {
    // Nothing is posted again while ink is busy; activeChanged brings the next pump.
    if (pumping_ || activity_->busy())
        return;
    pumping_ = true;
    while (running_ < kLimit && !waiting_.empty()) {
        // A start callback runs inside this loop, so the state is asked again before each ticket.
        if (activity_->busy())
            break;
        PhotoDecodeTicketPtr ticket = std::move(waiting_.front());
        waiting_.pop_front();
        if (ticket->finished_)
            continue;
        ticket->started_ = true;
        ++running_;
        // Moved to a local, so a callback that finishes at once does not destroy itself while
        // running.
        PhotoDecodeTicket::Start start = std::move(ticket->start_);
        try {
            start([ticket] { ticket->finish(); });
        } catch (...) {
            // A start that fails frees its slot at once; the failure stays here, where
            // nothing could show it.
            ticket->finish();
        }
    }
    pumping_ = false;
}

}  // namespace notes
