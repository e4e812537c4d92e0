#pragma once

#include <QtGlobal>

#include <functional>
#include <memory>

namespace notes {

// A running time-out; destroying it stops it.
class ServiceDeadline {
public:
    virtual ~ServiceDeadline() = default;
};

// The clock of the service clients' time-outs. The real one uses timers of the event
// loop; tests install a clock they advance by hand, so that a 90-second time-out is
// checked without waiting for it.
class ServiceClock {
public:
    virtual ~ServiceClock() = default;

    // Calls `expired` once, `milliseconds` from now, unless the deadline is destroyed
    // first. `expired` runs on the UI thread.
    virtual std::unique_ptr<ServiceDeadline> start(qint64 milliseconds, std::function<void()> expired) = 0;

    static ServiceClock& current();
    // Installs a clock (not owned); nullptr restores the real one.
    static void setForTesting(ServiceClock* clock);
};

}  // namespace notes
