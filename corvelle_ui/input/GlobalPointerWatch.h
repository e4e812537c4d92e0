#pragma once

#include "corvelle_ui/input/PointerEvent.h"

#include <QObject>
#include <QPointF>
#include <QPointer>

class QWidget;

namespace series {

// A pointer going down anywhere in the application.
struct PointerPress {
    PointerKind kind = PointerKind::Mouse;
    QPointF screenPosition;
    qint64 timestamp = 0;      // microseconds, the pointer stream's clock
    QPointer<QWidget> widget;  // the widget the press was delivered to, when one
};

// Reports every press (mouse press, touch begin, tablet press) once, before any widget sees
// it: an application event filter that drops the copies Qt sends while it propagates one
// press to parents (same type and place with no release between, until the event loop
// turns).
class GlobalPointerWatch : public QObject {
    Q_OBJECT

public:
    static GlobalPointerWatch* instance();

Q_SIGNALS:
    void pressed(const series::PointerPress& press);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit GlobalPointerWatch(QObject* parent);

    const void* m_lastAddress = nullptr;
    int m_lastType = 0;
    QPointF m_lastScreen;
    bool m_clearQueued = false;
};

}  // namespace series
