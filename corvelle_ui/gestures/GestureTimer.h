#pragma once

#include <QObject>
#include <functional>

namespace series {

// The single-shot timer recognisers wait with. Tests replace the factory with one whose
// timers they fire by hand; by default it is a QTimer.
class GestureTimer : public QObject {
    Q_OBJECT

public:
    using Factory = std::function<GestureTimer*(QObject* parent)>;

    static GestureTimer* create(QObject* parent);
    // An empty factory restores QTimer-based timers.
    static void setFactory(Factory factory);

    virtual void start(int ms) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

Q_SIGNALS:
    void timeout();

protected:
    using QObject::QObject;
};

}  // namespace series
