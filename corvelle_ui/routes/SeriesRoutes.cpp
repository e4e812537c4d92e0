/*
 * Defines four kinds of route by their default settings, by where their content rests and by how
 * it moves in a transition. The sheet and the popup choose the rest rectangle in layoutContent;
 * applyTransition then places the content relative to restingContentRect(), with an offset that
 * eases to zero, while the popup leaves its transition to a delegate. Setters that affect the
 * layout store their value first and then ask the SeriesRouteHost to lay out again.
 */
#include "corvelle_ui/routes/SeriesRoutes.h"

#include "corvelle_ui/motion/RouteAnimation.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"

#include <QWidget>

#include <algorithm>

namespace series {

// SeriesPageRoute -------------------------------------------------------------------------

SeriesPageRoute::SeriesPageRoute(ContentBuilder builder, QString name)
    : SeriesRoute(defaultSettings(std::move(name)), std::move(builder)) {}

RouteSettings SeriesPageRoute::defaultSettings(QString name) {
    RouteSettings settings;
    settings.name = std::move(name);
    settings.opaque = true;
    settings.modal = false;
    settings.transitionMs = 300;
    return settings;
}

void SeriesPageRoute::applyTransition(qreal t, qreal) {
    QWidget* page = content();
    if (!page)
        return;
    const QRect rest = restingContentRect();
    const qreal shown = easeOutCubic(t);
    page->move(rest.topLeft() + QPoint(0, qRound((1 - shown) * kRise)));
    // The fade needs an effect on the live page, only while the transition runs.
    auto effect = qobject_cast<SeriesMotionEffect*>(page->graphicsEffect());
    // An effect already on the page is reused, and a new one is made only while the animation runs
    // short of its end, so a page placed at rest gets none.
    if (!effect && animation()->isAnimating() && t < 1)
        effect = SeriesMotionEffect::attachWhile(page, animation());
    if (effect)
        effect->setOpacity(shown);
}

// SeriesDialogRoute -----------------------------------------------------------------------

SeriesDialogRoute::SeriesDialogRoute(ContentBuilder builder, RouteSettings settings)
    : SeriesRoute(std::move(settings), std::move(builder)) {}

RouteSettings SeriesDialogRoute::defaultSettings() {
    RouteSettings settings;
    settings.modal = true;
    settings.barrierDismissible = true;
    settings.transitionMs = 320;
    settings.keepsDurationWhenReduced = true;
    return settings;
}

void SeriesDialogRoute::applyTransition(qreal t, qreal) {
    QWidget* page = content();
    if (!page)
        return;
    const QRect rest = restingContentRect();
    // With a rest height of 600 and an eased value of 0.75 the dialog sits 150 pixels low; reduced
    // motion makes the shift 0 for every t.
    const qreal shift = motionReduced() ? 0.0 : (1 - easeOutCubic(t)) * rest.height();
    page->move(rest.topLeft() + QPoint(0, qRound(shift)));
}

// SeriesBottomSheetRoute ------------------------------------------------------------------

SeriesBottomSheetRoute::SeriesBottomSheetRoute(ContentBuilder builder, RouteSettings settings)
    : SeriesRoute(std::move(settings), std::move(builder)) {}

RouteSettings SeriesBottomSheetRoute::defaultSettings() {
    RouteSettings settings;
    settings.modal = true;
    settings.barrierDismissible = true;
    settings.transitionMs = 250;
    settings.reverseTransitionMs = 200;
    return settings;
}

void SeriesBottomSheetRoute::setTopGap(int gap) {
    topGap_ = std::max(0, gap);
    relayout();
}

void SeriesBottomSheetRoute::setMaxWidth(int width) {
    maxWidth_ = std::max(0, width);
    relayout();
}

void SeriesBottomSheetRoute::setFullHeight(bool full) {
    fullHeight_ = full;
    relayout();
}

void SeriesBottomSheetRoute::setKeyboardInset(int inset) {
    keyboardInset_ = std::max(0, inset);
    relayout();
}

void SeriesBottomSheetRoute::relayout() {
    // While there is no host the cast yields null, so a setter only stores its value, which
    // layoutContent reads when the sheet is laid out.
    if (auto sheetHost = qobject_cast<SeriesRouteHost*>(host()))
        sheetHost->relayout();
}

// Works upwards from the host's bottom edge. In a 1000 × 800 host at (0, 0) with a gap of 40, an
// inset of 300 and a width limit of 640, 460 pixels of height are available: a full-height sheet
// lands at x 180, y 40, and one that wants 200 lands at y 300.
QRect SeriesBottomSheetRoute::layoutContent(const QRect& host) {
    const int width = maxWidth_ > 0 ? std::min(maxWidth_, host.width()) : host.width();
    const int available = std::max(0, host.height() - topGap_ - keyboardInset_);
    int height = available;
    if (!fullHeight_ && content()) {
        QWidget* sheet = content();
        // The width must be settled first, since height-for-width content depends on it. The clamp
        // turns the -1 of an invalid size hint into 0 and relies on available never being
        // negative.
        const int wanted = sheet->hasHeightForWidth() ? sheet->heightForWidth(width) : sheet->sizeHint().height();
        height = std::clamp(wanted, 0, available);
    }
    const int x = host.left() + (host.width() - width) / 2;
    const int y = host.top() + host.height() - keyboardInset_ - height;
    return QRect(x, y, width, height);
}

void SeriesBottomSheetRoute::applyTransition(qreal t, qreal) {
    QWidget* sheet = content();
    if (!sheet)
        return;
    const QRect rest = restingContentRect();
    // From just below the host's bottom edge to its place.
    const int below = host() ? host()->height() - rest.top() : rest.height();
    // In a host 800 high with a rest top of 500, below is 300, so an eased value of 0 puts the
    // sheet at y 800. A keyboard inset makes this distance longer than the sheet's own height.
    sheet->move(rest.topLeft() + QPoint(0, qRound((1 - easeOutCubic(t)) * below)));
}

// SeriesPopupRoute ------------------------------------------------------------------------

SeriesPopupRoute::SeriesPopupRoute(ContentBuilder builder, RouteSettings settings)
    : SeriesRoute(std::move(settings), std::move(builder)) {}

RouteSettings SeriesPopupRoute::defaultSettings() {
    RouteSettings settings;
    settings.modal = true;
    settings.barrierDismissible = true;
    settings.transitionMs = 320;
    return settings;
}

void SeriesPopupRoute::setLayoutDelegate(LayoutDelegate delegate) {
    layout_ = std::move(delegate);
    if (auto popupHost = qobject_cast<SeriesRouteHost*>(host()))
        popupHost->relayout();
}

void SeriesPopupRoute::setPassThroughOutside(bool passThrough) {
    settings().passThroughOutside = passThrough;
    if (passThrough)
        settings().barrierColor = Qt::transparent;
    if (auto popupHost = qobject_cast<SeriesRouteHost*>(host()))
        popupHost->relayout();
}

QRect SeriesPopupRoute::layoutContent(const QRect& host) {
    // The delegate overrides the centred default and receives content() unchecked, so it must cope
    // with null.
    if (layout_)
        return layout_(host, content());
    if (QWidget* panel = content()) {
        QRect rect(QPoint(), panel->sizeHint().boundedTo(host.size()));
        rect.moveCenter(host.center());
        return rect;
    }
    return host;
}

void SeriesPopupRoute::applyTransition(qreal t, qreal) {
    // Without a delegate the content stays where it was laid out.
    if (transition_)
        transition_(*this, t);
}

}  // namespace series
