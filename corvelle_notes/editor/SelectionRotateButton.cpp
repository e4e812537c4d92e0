/*
 * Funnels mouse, tablet and touch events into one press, move and release sequence, reported to
 * the handlers in global positions. event() translates the events, while press(), moveTo() and
 * release() guard the sequence with `pressed_`: moves count only between a press and its release.
 * The same flag and the hover state choose the wash that paintEvent() lays behind the icon.
 */
#include "editor/SelectionRotateButton.h"

#include "design/SelectionIcons.h"

#include "corvelle_ui/Theme.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTabletEvent>
#include <QTouchEvent>

namespace notes {

SelectionRotateButton::SelectionRotateButton(Handlers handlers, QWidget* parent)
    : QWidget(parent), handlers_(std::move(handlers)) {
    setObjectName(QStringLiteral("selection-rotate-button"));
    setToolTip(QStringLiteral("選択範囲を回転"));
    setAccessibleName(QStringLiteral("選択範囲を回転"));
    setFixedSize(kSize, kSize);
    setAttribute(Qt::WA_AcceptTouchEvents);
    setCursor(Qt::OpenHandCursor);
    auto* icon = new SelectionRotateIcon(this);
    icon->move((kSize - icon->width()) / 2, (kSize - icon->height()) / 2);
}

// A drag cut short by the button's end (the editor closing) is dropped with it.
SelectionRotateButton::~SelectionRotateButton() { handlers_ = {}; }

void SelectionRotateButton::press(QPointF global) {
    // A press that arrives while another is held, from a second device for instance, leaves the
    // running drag alone.
    if (pressed_)
        return;
    pressed_ = true;
    update();
    if (handlers_.press)
        handlers_.press(global);
}

void SelectionRotateButton::moveTo(QPointF global) {
    if (pressed_ && handlers_.move)
        handlers_.move(global);
}

void SelectionRotateButton::release(bool cancelled) {
    if (!pressed_)
        return;
    // Cleared before the handler runs: if the handler hides the button, the Hide event ends at the
    // guard above instead of reporting a second, cancelled release.
    pressed_ = false;
    update();
    if (handlers_.release)
        handlers_.release(cancelled);
}

bool SelectionRotateButton::event(QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    // Qt sends a double click in place of the second press, so without this case a quick second
    // press would start no drag.
    case QEvent::MouseButtonDblClick: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::LeftButton)
            press(mouse->globalPosition());
        event->accept();
        return true;
    }
    case QEvent::MouseMove:
        // Movement without a held press is dropped by moveTo().
        moveTo(static_cast<QMouseEvent*>(event)->globalPosition());
        event->accept();
        return true;
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            release(false);
        event->accept();
        return true;
    case QEvent::TabletPress:
        press(static_cast<QTabletEvent*>(event)->globalPosition());
        // Qt makes mouse events out of tablet events that are not accepted, so accepting keeps the
        // pen from arriving twice.
        event->accept();
        return true;
    case QEvent::TabletMove:
        moveTo(static_cast<QTabletEvent*>(event)->globalPosition());
        event->accept();
        return true;
    case QEvent::TabletRelease:
        release(false);
        event->accept();
        return true;
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd: {
        auto* touch = static_cast<QTouchEvent*>(event);
        if (!touch->points().isEmpty()) {
            // With several fingers down, the first listed point alone steers the drag.
            const QPointF global = touch->points().first().globalPosition();
            if (event->type() == QEvent::TouchBegin)
                press(global);
            else if (event->type() == QEvent::TouchUpdate)
                moveTo(global);
            else
                release(false);
        }
        // Qt delivers the updates and the end of a touch only to a widget that accepted its
        // TouchBegin.
        event->accept();
        return true;
    }
    case QEvent::TouchCancel:
    case QEvent::Hide:
        release(true);
        // Unlike the cases above, these go on to QWidget after the drag is cancelled.
        break;
    default:
        break;
    }
    return QWidget::event(event);
}

void SelectionRotateButton::paintEvent(QPaintEvent*) {
    if (!pressed_ && !underMouse())
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor wash = QColor::fromRgba(series::Theme::of(this).colorScheme.onSurface);
    wash.setAlphaF(pressed_ ? 0.12 : 0.08);
    painter.setPen(Qt::NoPen);
    painter.setBrush(wash);
    painter.drawEllipse(QRectF(rect()));
}

}  // namespace notes
