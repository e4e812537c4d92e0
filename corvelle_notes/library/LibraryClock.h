#pragma once

// The time source of the library screen: the current time and the timers it waits with.
// The screen asks its clock for both, so that tests can move time by hand and fire the
// timers without waiting for real seconds.

#include <QDateTime>
#include <QObject>

namespace notes {

// A timer made by a LibraryClock: one-shot or repeating, started with a delay in
// milliseconds.
class LibraryTimer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual void start(qint64 ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
    // The delay of the last start.
    virtual qint64 interval() const = 0;

Q_SIGNALS:
    void timeout();
};

class LibraryClock {
public:
    virtual ~LibraryClock() = default;

    // The clock of the system with QTimer-based timers.
    static LibraryClock& system();

    virtual QDateTime now() const = 0;
    // A new stopped timer owned by parent.
    virtual LibraryTimer* createTimer(QObject* parent, bool repeating) = 0;
};

}  // namespace notes
