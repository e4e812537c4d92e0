/*
 * Issues increasing ids from the clock through one atomic, unless a replacement source is set.
 */
#include "model/Ids.h"

#include <atomic>
#include <chrono>

namespace notes {

namespace {

std::atomic<qint64> lastIssued{0};
std::atomic<QString (*)()> replacement{nullptr};

qint64 clockMicroseconds() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace

QString newId() {
    if (QString (*const source)() = replacement.load(std::memory_order_acquire))
        return source();
    const qint64 now = clockMicroseconds();
    qint64 previous = lastIssued.load(std::memory_order_relaxed);
    qint64 next;
    do {
        // With the clock at 100 and 105 issued last, this gives 106; a failed exchange reloads
        // previous, so the next round counts from the other thread's id.
        next = now > previous ? now : previous + 1;
    } while (!lastIssued.compare_exchange_weak(previous, next, std::memory_order_relaxed));
    return QString::number(next);
}

void setIdSourceForTesting(QString (*source)()) { replacement.store(source, std::memory_order_release); }

}  // namespace notes
