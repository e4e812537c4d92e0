/*
 * Follows one pointer at a time from press to release and turns a mostly vertical movement into a
 * choice among registered rows. An application-wide event filter feeds the pointer handlers, which
 * keep the state: tracked_ is the pointer followed, start_ its origin, and held_ and sliding_ what
 * it has become. While sliding, track() moves the highlight from row to row, and finish() clears
 * everything and then runs the chosen row's action. Rows find the nearest navigation above them
 * and register themselves, whichever of the two is made first.
 */
#include "design/SlideNavigation.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/SeriesHaptics.h"

#include <QApplication>
#include <QEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QTouchEvent>

#include <cmath>

namespace notes {

namespace {

// The mouse has no touch point id, so it is followed under this one, through the same handlers as
// a finger.
constexpr int kMousePointer = -1;
const char* const kNavigationProperty = "slideNavigation";

}  // namespace

// SlideNavigation -------------------------------------------------------------------------

SlideNavigation::SlideNavigation(QWidget* area) : QObject(area), area_(area) {
    area->setProperty(kNavigationProperty, QVariant::fromValue(static_cast<QObject*>(this)));
    hold_ = new QTimer(this);
    hold_->setSingleShot(true);
    hold_->setInterval(kHoldMs);
    connect(hold_, &QTimer::timeout, this, &SlideNavigation::holdElapsed);
    // The pointers go to the rows below the area: listen to them on their way.
    qApp->installEventFilter(this);
    // Targets made before the navigation join it now.
    for (SlideNavigationTarget* target : area->findChildren<SlideNavigationTarget*>())
        target->attach();
}

// Rows can outlive the navigation, so their link to it is cleared and their own destructors then
// have nothing to report to.
SlideNavigation::~SlideNavigation() {
    qApp->removeEventFilter(this);
    for (const QPointer<SlideNavigationTarget>& target : targets_)
        if (target)
            target->navigation_ = nullptr;
}

// The search starts at the widget itself and goes up through its parents, so with nested areas the
// innermost one wins.
SlideNavigation* SlideNavigation::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        const QVariant value = w->property(kNavigationProperty);
        if (value.isValid())
            if (auto* navigation = qobject_cast<SlideNavigation*>(value.value<QObject*>()))
                return navigation;
    }
    return nullptr;
}

QList<SlideNavigationTarget*> SlideNavigation::targets() const {
    QList<SlideNavigationTarget*> list;
    for (const QPointer<SlideNavigationTarget>& target : targets_)
        if (target)
            list.append(target);
    return list;
}

void SlideNavigation::add(SlideNavigationTarget* target) {
    if (!targets_.contains(target))
        targets_.append(target);
}

// Also drops entries whose widget has gone. Forgetting the highlight keeps a running slide from
// choosing a row that has left.
void SlideNavigation::remove(SlideNavigationTarget* target) {
    targets_.removeAll(target);
    targets_.removeAll(nullptr);
    if (highlighted_ == target)
        highlighted_ = nullptr;
}

// Hidden rows are skipped, and where rows overlap the one registered first wins. With half-open
// edges, a point at y 40 of a 40-high row belongs to the row below it.
SlideNavigationTarget* SlideNavigation::targetAt(QPointF globalPosition) const {
    for (const QPointer<SlideNavigationTarget>& target : targets_) {
        if (!target || !target->isVisible())
            continue;
        const QPointF local = target->mapFromGlobal(globalPosition);
        // Left and top inclusive, right and bottom exclusive.
        if (local.x() >= 0 && local.y() >= 0 && local.x() < target->width() && local.y() < target->height())
            return target;
    }
    return nullptr;
}

// A press outside the rows is not followed, so moving onto a row later starts nothing. A second
// pointer leaves the state of the first untouched.
void SlideNavigation::pointerDown(int pointer, QPointF globalPosition) {
    if (tracked_)
        return;
    if (!targetAt(globalPosition))
        return;
    tracked_ = pointer;
    start_ = globalPosition;
    held_ = false;
    sliding_ = false;
    hold_->start();
}

// Stops the timer itself because it can also be called directly, before the timer has run out.
void SlideNavigation::holdElapsed() {
    hold_->stop();
    if (tracked_ && !sliding_)
        held_ = true;
}

void SlideNavigation::pointerMove(int pointer, QPointF globalPosition) {
    if (tracked_ != pointer || !start_)
        return;
    if (!sliding_) {
        // Clearing start_ makes later moves return at the top, while tracked_ stays set until the
        // pointer lifts, so no other finger can take over meanwhile.
        if (held_) {
            // Held still first: this pointer no longer starts a slide.
            start_.reset();
            return;
        }
        // Both tests measure from the press, not from the last move. A movement of (15, 22) starts
        // a slide, as 22 reaches both 20 and 1.2 * 15 = 18; (20, 22) does not, as it would need
        // 24, but a later move may still pass. Once sliding, neither test is made again.
        const QPointF d = globalPosition - *start_;
        if (std::abs(d.y()) < kSlideDistance)
            return;
        if (std::abs(d.y()) < kVerticalRatio * std::abs(d.x()))
            return;
        sliding_ = true;
        hold_->stop();
    }
    track(globalPosition);
}

void SlideNavigation::track(QPointF globalPosition) {
    SlideNavigationTarget* found = targetAt(globalPosition);
    // Staying on the same row ends here, so the haptic click comes once for each row entered. Over
    // a gap `found` is null, which clears the highlight, and a release there activates nothing.
    if (found == highlighted_)
        return;
    if (highlighted_)
        highlighted_->highlight(false);
    highlighted_ = found;
    if (found) {
        found->highlight(true);
        const QSizeF screen = area_ ? series::SeriesMedia::of(area_).size : QSizeF();
        // The click is kept to small screens by their shorter side: 390 x 844 clicks, 820 x 1180
        // does not. Without an area the size is invalid and there is no click.
        if (screen.isValid() && std::min(screen.width(), screen.height()) < 600)
            series::SeriesHaptics::selectionClick();
    }
}

void SlideNavigation::pointerUp(int pointer) {
    if (tracked_ == pointer)
        finish(true);
}

void SlideNavigation::pointerCancel(int pointer) {
    if (tracked_ == pointer)
        finish(false);
}

// Runs the row highlighted by the last move; the release position is not looked up again. Without
// a slide nothing is activated here, which leaves a plain tap to the row itself.
void SlideNavigation::finish(bool activate) {
    const bool activating = activate && sliding_;
    QPointer<SlideNavigationTarget> chosen = highlighted_;
    if (highlighted_)
        highlighted_->highlight(false);
    highlighted_ = nullptr;
    start_.reset();
    tracked_.reset();
    hold_->stop();
    held_ = false;
    sliding_ = false;
    // The action comes last, after the state is reset, since it may close the list or delete this
    // object. No member is touched after it.
    if (activating && chosen)
        chosen->activateChoice();
}

// Sees the events of the whole application, so the type is checked first. It returns false
// throughout, which lets each event go on to its receiver.
bool SlideNavigation::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TouchCancel:
        break;
    default:
        return false;
    }
    // An event that a row ignores is passed on to its parent and comes through here again. A
    // repeated press then finds tracked_ set and a repeated release finds it empty, so neither has
    // a second effect.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !area_ || (widget != area_ && !area_->isAncestorOf(widget)))
        return false;
    if (auto* mouse = dynamic_cast<QMouseEvent*>(event)) {
        if (event->type() == QEvent::MouseButtonPress && mouse->button() == Qt::LeftButton)
            pointerDown(kMousePointer, mouse->globalPosition());
        else if (event->type() == QEvent::MouseMove)
            pointerMove(kMousePointer, mouse->globalPosition());
        else if (event->type() == QEvent::MouseButtonRelease && mouse->button() == Qt::LeftButton)
            pointerUp(kMousePointer);
        return false;
    }
    if (auto* touch = dynamic_cast<QTouchEvent*>(event)) {
        // One touch event carries several fingers in different states, so each point is handled by
        // its own state, except on a cancel, which applies to them all.
        for (const QEventPoint& point : touch->points()) {
            const int id = point.id();
            if (event->type() == QEvent::TouchCancel) {
                pointerCancel(id);
                continue;
            }
            switch (point.state()) {
            case QEventPoint::Pressed:
                pointerDown(id, point.globalPosition());
                break;
            case QEventPoint::Updated:
                pointerMove(id, point.globalPosition());
                break;
            case QEventPoint::Released:
                pointerUp(id);
                break;
            default:
                break;
            }
        }
    }
    return false;
}

// SlideNavigationTarget ---------------------------------------------------------------------

SlideNavigationTarget::SlideNavigationTarget(QWidget* row, std::function<void()> onActivate, QWidget* parent)
    : QWidget(parent), row_(row), onActivate_(std::move(onActivate)) {
    // setParent() hides a widget, so the row has to be shown again.
    if (row) {
        row->setParent(this);
        row->show();
    }
    setSizePolicy(row ? row->sizePolicy() : sizePolicy());
    attach();
}

SlideNavigationTarget::~SlideNavigationTarget() {
    if (navigation_)
        navigation_->remove(this);
}

// The search starts at the parent. When the navigation found is another one, the row leaves the
// old list before it joins the new, so it is never registered in two.
void SlideNavigationTarget::attach() {
    SlideNavigation* found = parentWidget() ? SlideNavigation::of(parentWidget()) : nullptr;
    if (found == navigation_)
        return;
    if (navigation_)
        navigation_->remove(this);
    navigation_ = found;
    if (found)
        found->add(this);
}

bool SlideNavigationTarget::event(QEvent* event) {
    // A row built without a parent finds no navigation in its constructor; it joins one when it is
    // placed.
    if (event->type() == QEvent::ParentChange)
        attach();
    return QWidget::event(event);
}

void SlideNavigationTarget::highlight(bool on) {
    if (highlighted_ == on)
        return;
    highlighted_ = on;
    update();
}

void SlideNavigationTarget::activateChoice() {
    if (onActivate_)
        onActivate_();
}

QSize SlideNavigationTarget::sizeHint() const { return row_ ? row_->sizeHint() : QSize(); }
QSize SlideNavigationTarget::minimumSizeHint() const { return row_ ? row_->minimumSizeHint() : QSize(); }

void SlideNavigationTarget::resizeEvent(QResizeEvent*) {
    if (row_)
        row_->setGeometry(rect());
}

// Painted by the parent of the row and therefore beneath it, so the tint shows only where the row
// leaves its background clear.
void SlideNavigationTarget::paintEvent(QPaintEvent*) {
    if (!highlighted_)
        return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary);
    fill.setAlphaF(0.12);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), kRadius, kRadius);
}

}  // namespace notes
