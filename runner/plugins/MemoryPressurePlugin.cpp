/*
 * Turns two kernel text files into a notice to the application when memory runs short. A timer
 * calls poll(), which reads both files, has the static parsers turn their text into numbers, and
 * compares the outcome with the state kept from the reading before. Only a change from enough to
 * short reaches the callback, which watchMemoryPressure ties to the messenger. Registration starts
 * the watcher, so the first reading is done before it returns.
 */
#include "runner/plugins/MemoryPressurePlugin.h"

#include "runner/plugins/PluginSupport.h"
#include "runner/plugins/Plugins.h"

#include <QFile>
#include <QPointer>

namespace quillvane {

namespace {

constexpr const char* kChannel = "corvelle/memory_pressure";
// The files are a few hundred bytes; more is not read.
constexpr qint64 kReadCap = 65'536;

QByteArray readSmall(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Files under /proc report a size of 0, so the read goes by a cap and not by size(). An
    // unreadable file gives empty bytes, which both parsers answer with nullopt.
    return file.read(kReadCap);
}

}  // namespace

MemoryPressureWatcher::MemoryPressureWatcher(Sources sources, std::function<void()> onPressure, QObject* parent)
    : QObject(parent), sources_(std::move(sources)), onPressure_(std::move(onPressure)) {
    timer_.setInterval(kIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { poll(); });
}

void MemoryPressureWatcher::start() {
    // pressing_ begins false, so memory that is already short at the start is reported here and
    // not 10 s later.
    poll();
    timer_.start();
}

std::optional<double> MemoryPressureWatcher::stallShare(const QByteArray& pressure) {
    for (const QByteArray& line : pressure.split('\n')) {
        // The "full" line carries an avg10 field too; without this test it could be taken for the
        // "some" share.
        if (!line.startsWith("some "))
            continue;
        for (const QByteArray& field : line.split(' ')) {
            if (!field.startsWith("avg10="))
                continue;
            bool ok = false;
            const double value = field.mid(6).toDouble(&ok);
            // "avg10=12.50" leaves "12.50" after its six-character prefix and gives 12.5. The
            // range test also drops a NaN, which fails both comparisons.
            if (ok && value >= 0 && value <= 100)
                return value;
        }
    }
    return std::nullopt;
}

std::optional<std::pair<qint64, qint64>> MemoryPressureWatcher::availableMemory(const QByteArray& meminfo) {
    std::optional<qint64> available;
    std::optional<qint64> total;
    for (const QByteArray& line : meminfo.split('\n')) {
        // The kernel pads its columns: "MemTotal:   16000000 kB" becomes three parts, with the
        // number at index 1.
        const QList<QByteArray> parts = line.simplified().split(' ');
        if (parts.size() < 2)
            continue;
        bool ok = false;
        const qint64 value = parts[1].toLongLong(&ok);
        if (!ok || value < 0)
            continue;
        if (parts[0] == "MemAvailable:")
            available = value;
        else if (parts[0] == "MemTotal:")
            total = value;
    }
    if (!available || !total || *total <= 0)
        return std::nullopt;
    return std::make_pair(*available, *total);
}

bool MemoryPressureWatcher::poll() {
    bool pressing = false;
    // A file without a usable value adds nothing to the verdict. When neither has one, the state
    // falls back to "enough", and the next short reading counts as a crossing again.
    if (const std::optional<double> stall = stallShare(readSmall(sources_.pressureFile)))
        pressing = *stall >= kStallPercent;
    // Either test is sufficient. Of 16,000,000 kB the limit is 800,000 kB, so 790,000 kB available
    // is short even with no stalls.
    if (const auto memory = availableMemory(readSmall(sources_.meminfoFile)))
        pressing = pressing || double(memory->first) < kAvailableShare * double(memory->second);
    const bool crossed = pressing && !pressing_;
    // Stored before the callback runs, so a poll() made from inside it finds no second crossing.
    // Readings of short, short, enough, short return true, false, false, true.
    pressing_ = pressing;
    if (crossed && onPressure_)
        onPressure_();
    return crossed;
}

MemoryPressureWatcher* watchMemoryPressure(engine::Messenger* messenger, MemoryPressureWatcher::Sources sources,
                                           QObject* owner) {
    const QString channel = QString::fromLatin1(kChannel);
    // The watcher belongs to `owner`, which may outlive the messenger; the guarded pointer then
    // turns a late notice into nothing.
    QPointer<engine::Messenger> target(messenger);
    return new MemoryPressureWatcher(std::move(sources), [target, channel] {
        if (target)
            (void)target->invoke(channel, QStringLiteral("didHaveMemoryPressure"));
    }, owner);
}

void RegisterMemoryPressurePlugin(engine::PluginRegistrar* registrar) {
    engine::Messenger* messenger = registrar->messenger();
    const QString channel = QString::fromLatin1(kChannel);
    // The application answers the notices; calls from it have nothing to ask here.
    messenger->setMethodHandler(channel, [](const engine::MethodCall&, engine::MethodResultCallback reply) {
        reply(engine::MethodResult::notImplemented());
    });
    // The Qt parent deletes the watcher and its timer: the view if there is one, else the
    // messenger.
    QObject* owner = registrar->view() ? static_cast<QObject*>(registrar->view()) : static_cast<QObject*>(messenger);
    MemoryPressureWatcher* watcher = watchMemoryPressure(messenger, {}, owner);
    watcher->start();
}

}  // namespace quillvane
