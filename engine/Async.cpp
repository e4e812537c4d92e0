#include "engine/Async.h"

#include <QMutex>
#include <QThread>

#include <memory>
#include <vector>

namespace engine::detail {

namespace {

using Callback = std::shared_ptr<std::function<void(bool)>>;

// The application that outcomes are handed to. A worker that finishes a future posts into
// the application's queue; the application's destruction closes this gate first (its post
// routines run before anything of it goes), and a post holds the gate while it checks and
// posts, so no worker posts into an application that is being destroyed.
struct DeliveryGate {
    QMutex mutex;
    QCoreApplication* open = nullptr;
};
DeliveryGate& deliveryGate() {
    static DeliveryGate* gate = new DeliveryGate;  // never destroyed: workers may outlive main
    return *gate;
}

void closeDeliveryGate() {
    DeliveryGate& gate = deliveryGate();
    const QMutexLocker lock(&gate.mutex);
    gate.open = nullptr;
}

// Opens the gate for the running application (once per application).
bool openDeliveryGate() {
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr || QCoreApplication::closingDown())
        return false;
    DeliveryGate& gate = deliveryGate();
    const QMutexLocker lock(&gate.mutex);
    if (gate.open != application) {
        gate.open = application;
        qAddPostRoutine(closeDeliveryGate);
    }
    return true;
}

// Hands the outcome to the UI thread: at once when called there, else through its event
// queue. While the application is being destroyed (work still under way resolves or is
// dropped as its objects go) there is no UI thread to continue on: the wait is dropped,
// and nothing is posted into a queue that is being torn down.
void deliver(const Callback& callback, bool cancelled) {
    DeliveryGate& gate = deliveryGate();
    QMutexLocker lock(&gate.mutex);
    if (gate.open == nullptr || gate.open != QCoreApplication::instance() || QCoreApplication::closingDown())
        return;
    if (QThread::currentThread() == gate.open->thread()) {
        lock.unlock();
        (*callback)(cancelled);
        return;
    }
    QMetaObject::invokeMethod(gate.open, [callback, cancelled] { (*callback)(cancelled); }, Qt::QueuedConnection);
}

// A QFuture carries one continuation: attaching a second one replaces the first, and
// replacing it while the worker that finished the future runs it destroys it under that
// worker. So each unfinished future gets one continuation here, and the waits on it are
// kept beside it and handed the outcome together.
struct Watched {
    QFutureInterfaceBase state;
    quint64 serial;
    std::vector<Callback> waits;
};

// Never destroyed: a wait still open when the process ends must not be destroyed by the
// static destructors (its promise would then try to finish into this very list).
struct WatchList {
    QMutex mutex;
    std::vector<Watched> entries;
    quint64 serial = 0;
};
WatchList& watchList() {
    static WatchList* list = new WatchList;
    return *list;
}

// Adds the wait to the future's entry and returns 0, or makes the entry and returns its
// serial (the caller then attaches the one continuation, which knows the entry by that
// serial: holding the future's state itself would keep the state alive through its own
// continuation).
quint64 join(const QFutureInterfaceBase& state, const Callback& wait) {
    WatchList& list = watchList();
    const QMutexLocker lock(&list.mutex);
    for (Watched& entry : list.entries)
        if (entry.state == state) {
            entry.waits.push_back(wait);
            return 0;
        }
    const quint64 serial = ++list.serial;
    list.entries.push_back({state, serial, {wait}});
    return serial;
}

void deliverAll(quint64 serial, bool cancelled) {
    WatchList& list = watchList();
    std::vector<Callback> waits;
    {
        const QMutexLocker lock(&list.mutex);
        for (auto it = list.entries.begin(); it != list.entries.end(); ++it)
            if (it->serial == serial) {
                waits = std::move(it->waits);
                list.entries.erase(it);
                break;
            }
    }
    for (const Callback& wait : waits)
        deliver(wait, cancelled);
}

}  // namespace

void continueOnUiThread(QFuture<void> future, std::function<void(bool cancelled)> done) {
    if (!openDeliveryGate())
        return;
    auto callback = std::make_shared<std::function<void(bool)>>(std::move(done));
    const quint64 serial = join(QFutureInterfaceBase::get(future), callback);
    if (serial == 0)
        return;
    future.then([serial](QFuture<void>) { deliverAll(serial, false); }).onCanceled([serial] {
        deliverAll(serial, true);
    });
}

}  // namespace engine::detail
