#pragma once

#include <QObject>

namespace notes {

// The process-wide notice that memory runs short. The caches of PDF documents and pages
// listen to it and let go of everything they keep; whoever learns of the shortage (the
// application's host) calls notify.
class MemoryPressure : public QObject {
    Q_OBJECT
public:
    static MemoryPressure& instance();
    void notify() { Q_EMIT pressure(); }

Q_SIGNALS:
    void pressure();
};

}  // namespace notes
