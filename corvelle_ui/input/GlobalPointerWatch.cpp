#include "corvelle_ui/input/GlobalPointerWatch.h"

#include "corvelle_ui/input/PointerConverter.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTabletEvent>
#include <QTimer>
#include <QTouchEvent>
#include <QWidget>
#include <QWindow>

namespace series {

GlobalPointerWatch* GlobalPointerWatch::instance() {
    static QPointer<GlobalPointerWatch> watch;
    if (!watch && qApp) watch = new GlobalPointerWatch(qApp);
    return watch;
}

GlobalPointerWatch::GlobalPointerWatch(QObject* parent) : QObject(parent) {
    qApp->installEventFilter(this);
}

bool GlobalPointerWatch::eventFilter(QObject* watched, QEvent* event) {
    PointerPress press;
    switch (event->type()) {
    case QEvent::MouseButtonRelease:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
    case QEvent::TabletRelease:
        // A press after this is a new one, even at the same place.
        m_lastAddress = nullptr;
        m_lastType = 0;
        return false;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (PointerConverter::isSynthesisedMouse(e)) return false;
        press.kind = PointerKind::Mouse;
        press.screenPosition = e->globalPosition();
        break;
    }
    case QEvent::TouchBegin: {
        auto* e = static_cast<QTouchEvent*>(event);
        if (e->points().isEmpty()) return false;
        press.kind = PointerKind::Touch;
        press.screenPosition = e->points().first().globalPosition();
        break;
    }
    case QEvent::TabletPress: {
        auto* e = static_cast<QTabletEvent*>(event);
        press.kind = e->pointerType() == QPointingDevice::PointerType::Eraser
                         ? PointerKind::InvertedStylus
                         : PointerKind::Stylus;
        press.screenPosition = e->globalPosition();
        break;
    }
    default:
        return false;
    }
    auto* input = static_cast<QInputEvent*>(event);
    // Qt hands one press to the window, then to the widget, then to its parents, as fresh
    // copies (tablet copies even lose their time stamp): report it once. A copy has the
    // same type and place, and no release comes between.
    if (event == m_lastAddress ||
        (int(event->type()) == m_lastType && press.screenPosition == m_lastScreen))
        return false;
    m_lastAddress = event;
    m_lastType = int(event->type());
    m_lastScreen = press.screenPosition;
    if (!m_clearQueued) {
        m_clearQueued = true;
        QTimer::singleShot(0, this, [this] {
            m_clearQueued = false;
            m_lastAddress = nullptr;
            m_lastType = 0;
        });
    }
    press.timestamp = PointerConverter::instance().timestampOf(input);
    if (auto* w = qobject_cast<QWidget*>(watched))
        press.widget = w;
    else if (qobject_cast<QWindow*>(watched))
        press.widget = QApplication::widgetAt(press.screenPosition.toPoint());
    Q_EMIT pressed(press);
    return false;
}

}  // namespace series
