#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>
#include <optional>

namespace engine {
class Messenger;
}

namespace quillvane {

// Watches the kernel's memory pressure: every 10 s it reads the share of time tasks
// stalled on memory ("some avg10" of the pressure file, /proc/pressure/memory) and the
// memory still available (MemAvailable of /proc/meminfo). Memory runs short while the
// stall share is at least kStallPercent or less than kAvailableShare of the memory is
// available; each crossing from enough into short calls `onPressure` once. (The kernel's
// own pressure triggers would notify sooner, but they need CAP_SYS_RESOURCE.)
class MemoryPressureWatcher : public QObject {
    Q_OBJECT
public:
    static constexpr int kIntervalMs = 10'000;
    static constexpr double kStallPercent = 10.0;
    static constexpr double kAvailableShare = 0.05;

    struct Sources {
        QString pressureFile = QStringLiteral("/proc/pressure/memory");
        QString meminfoFile = QStringLiteral("/proc/meminfo");
    };

    MemoryPressureWatcher(Sources sources, std::function<void()> onPressure, QObject* parent = nullptr);

    // Starts the 10 s readings (the first one at once).
    void start();
    // One reading; true when it found a crossing (and reported it).
    bool poll();
    bool pressing() const { return pressing_; }

    // "some avg10" of a pressure file's text; none when it is not there.
    static std::optional<double> stallShare(const QByteArray& pressure);
    // MemAvailable and MemTotal of a meminfo text, in kB; none when either is missing.
    static std::optional<std::pair<qint64, qint64>> availableMemory(const QByteArray& meminfo);

private:
    Sources sources_;
    std::function<void()> onPressure_;
    QTimer timer_;
    bool pressing_ = false;
};

// A watcher over `sources` that sends one "didHaveMemoryPressure" on the memory pressure
// channel of `messenger` per crossing; not started. Owned by `owner`.
MemoryPressureWatcher* watchMemoryPressure(engine::Messenger* messenger, MemoryPressureWatcher::Sources sources,
                                           QObject* owner);

}  // namespace quillvane
