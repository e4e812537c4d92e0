/*
 * Filters the events of the whole application and picks out presses on the area or its
 * descendants, so child widgets added later are covered too.
 */
#include "editor/PointerDownWatch.h"

#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace notes {

PointerDownWatch::PointerDownWatch(QWidget* area, std::function<void()> onDown)
    : QObject(area), area_(area), onDown_(std::move(onDown)) {
    QCoreApplication::instance()->installEventFilter(this);
}

PointerDownWatch::~PointerDownWatch() {
    // The application object may already be gone when the watch is destroyed.
    if (QCoreApplication* application = QCoreApplication::instance())
        application->removeEventFilter(this);
}

bool PointerDownWatch::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
        // Events also pass through here for objects that are not widgets, which the cast skips.
        if (auto* widget = qobject_cast<QWidget*>(watched); widget && (widget == area_ || area_->isAncestorOf(widget)))
            if (onDown_)
                onDown_();
        break;
    default:
        break;
    }
    return false;
}

}  // namespace notes
