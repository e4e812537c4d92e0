#pragma once

// A clock for the service clients' time-outs that moves only when the test advances it,
// so that long time-outs are checked without waiting. Installed for its lifetime.
// Header-only: include it from tests that link the account layer.

#include "account/ServiceClock.h"

#include <QList>

#include <algorithm>
#include <functional>
#include <memory>

namespace testing_support {

class ManualServiceClock : public notes::ServiceClock {
public:
    ManualServiceClock() { notes::ServiceClock::setForTesting(this); }
    ~ManualServiceClock() override { notes::ServiceClock::setForTesting(nullptr); }

    std::unique_ptr<notes::ServiceDeadline> start(qint64 milliseconds, std::function<void()> expired) override {
        auto entry = std::make_shared<Entry>(Entry{now_ + milliseconds, std::move(expired), false});
        entries_.append(entry);
        requested_.append(milliseconds);
        return std::make_unique<Handle>(entry);
    }

    // Moves the clock on and calls every deadline that is due, earliest first.
    void advance(qint64 milliseconds) {
        now_ += milliseconds;
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const auto& a, const auto& b) { return a->due < b->due; });
        const QList<std::shared_ptr<Entry>> entries = entries_;
        for (const auto& entry : entries) {
            if (entry->due > now_ || entry->cancelled)
                continue;
            entry->cancelled = true;
            entry->expired();
        }
        entries_.removeIf([](const auto& entry) { return entry->cancelled; });
    }

    // The time-outs asked for so far, in milliseconds.
    const QList<qint64>& requested() const { return requested_; }
    int runningCount() const {
        return int(std::count_if(entries_.begin(), entries_.end(), [](const auto& e) { return !e->cancelled; }));
    }

private:
    struct Entry {
        qint64 due;
        std::function<void()> expired;
        bool cancelled;
    };
    struct Handle : notes::ServiceDeadline {
        explicit Handle(std::shared_ptr<Entry> entry) : entry(std::move(entry)) {}
        ~Handle() override { entry->cancelled = true; }
        std::shared_ptr<Entry> entry;
    };

    qint64 now_ = 0;
    QList<std::shared_ptr<Entry>> entries_;
    QList<qint64> requested_;
};

}  // namespace testing_support
