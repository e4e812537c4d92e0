/*
 * Shows a short text in a glass capsule near the top of the root overlay, fades it in and removes
 * it after a fixed time. One notice shows at a time: showToolStateNotice stops the old timer and
 * removes the old entry before inserting the next, tracking both in process-wide weak slots. The
 * overlay asks a callback for the geometry, and ToolStateNoticeLayout fits the size hint inside
 * the padding and moves it down past obstacles. Size hint and placement describe the capsule
 * alone; the margin its shadow needs is added last.
 */
#include "design/ToolStateNotice.h"

#include "design/GlassCapsule.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/gestures/GestureTimer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QAccessible>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr QRgb kShadowColor = 0x18000000;
constexpr double kShadowOffset = 3;
constexpr double kShadowBlur = 14;
constexpr double kTopGap = 12;
// Larger than kObstacleMargin, so a notice moved below an obstacle (12 away) no longer counts as
// overlapping it (within 10).
constexpr double kObstacleGap = 12;
constexpr double kObstacleMargin = 10;

// The two process-wide slots: the notice shown and the timer that removes it.
QPointer<series::SeriesOverlayEntry>& shownEntry() {
    // A QPointer turns null by itself when the entry is destroyed, so the slot never dangles; a
    // removed entry may still be in it, hence the isInserted() checks.
    static QPointer<series::SeriesOverlayEntry> entry;
    return entry;
}

QPointer<series::GestureTimer>& removalTimer() {
    static QPointer<series::GestureTimer> timer;
    return timer;
}

}  // namespace

// The 24 is kTopGap above and below, which keeps the range in place() from inverting when there is
// room. An overlay smaller than its padding gives 0, not a negative size.
QSizeF ToolStateNoticeLayout::maxSize(QSizeF overlay) const {
    return QSizeF(std::max(0.0, overlay.width() - padding.left() - padding.right() - 32),
                  std::max(0.0, overlay.height() - padding.top() - padding.bottom() - 24));
}

QRectF ToolStateNoticeLayout::place(QSizeF overlay, QSizeF preferred) const {
    const QSizeF limit = maxSize(overlay);
    const QSizeF size(std::min(preferred.width(), limit.width()), std::min(preferred.height(), limit.height()));
    // Centred in the whole overlay; uneven left and right padding does not shift it.
    const double x = (overlay.width() - size.width()) / 2;
    const double top = padding.top() + kTopGap;
    double y = top;
    QList<QRectF> sorted = obstacles;
    // One pass is enough in order of top edges: y only grows, so obstacles already passed stay
    // clear, and a notice ending above one obstacle also ends above the later ones. With y 32,
    // height 30 and obstacles spanning 40 to 90 and 95 to 140 in its column, y becomes 102, then
    // 152.
    std::stable_sort(sorted.begin(), sorted.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    for (const QRectF& obstacle : std::as_const(sorted)) {
        const bool overlaps = x + size.width() > obstacle.left() - kObstacleMargin &&
                              x < obstacle.right() + kObstacleMargin &&
                              y + size.height() > obstacle.top() - kObstacleMargin &&
                              y < obstacle.bottom() + kObstacleMargin;
        if (overlaps)
            y = obstacle.bottom() + kObstacleGap;
    }
    // The max keeps the bounds ordered, as std::clamp requires. Staying inside the overlay wins
    // over clearing obstacles: a notice pushed too far is pulled back up, even onto one.
    const double lowest = std::max(top, overlay.height() - padding.bottom() - size.height() - kTopGap);
    y = std::clamp(y, top, lowest);
    return QRectF(QPointF(x, y), size);
}

namespace {

// The notice's text, centred, elided when the capsule is cut short.
class NoticeText : public QWidget {
public:
    explicit NoticeText(const ToolStateNotice* notice) : notice_(notice) {
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        // The same font sizeHint() measures with, so a capsule at its preferred width holds the
        // text unelided.
        const QFont f = notice_->textFont();
        painter.setFont(f);
        painter.setPen(QColor::fromRgba(ToolStateNotice::kTextColor));
        const QRectF box = QRectF(rect()).adjusted(ToolStateNotice::kPaddingH, ToolStateNotice::kPaddingV,
                                                   -ToolStateNotice::kPaddingH, -ToolStateNotice::kPaddingV);
        painter.drawText(box, Qt::AlignCenter, QFontMetricsF(f).elidedText(notice_->text(), Qt::ElideRight, box.width()));
    }

private:
    // Not owned, and read at every paint, so the notice must outlive this widget.
    const ToolStateNotice* notice_;
};

}  // namespace

ToolStateNotice::ToolStateNotice(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("tool-state-notice"));
    setAccessibleName(text);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The glass capsule's shadow is painted here, in the margin around the capsule: overlay
    // entries have no shadow host above them, and the notice takes no pointer.
    series::ShadowRegistration::markHost(this);
    auto* capsule = new GlassCapsule(999, std::nullopt, false, this);
    capsule->setChild(new NoticeText(this));
    capsule_ = capsule;
    opacity_.setFollowsReducedMotion(false);
    // The fade runs through a transient effect: the capsule and its text fade as one.
    series::SeriesMotionEffect::ensure(this)->setOpacity(0);
    // Connected before the animation starts so no change is missed. At full opacity the effect is
    // released and the notice paints directly; a value below 1 brings it back.
    connect(&opacity_, &series::AnimatedValueBase::changed, this, [this] {
        if (opacity_.value() >= 1)
            series::SeriesMotionEffect::release(this);
        else
            series::SeriesMotionEffect::ensure(this)->setOpacity(opacity_.value());
    });
    opacity_.animateTo(1.0, kFadeInMs, series::SeriesCurves::linear());
}

void ToolStateNotice::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    capsule_->setGeometry(capsuleRect());
}

QRect ToolStateNotice::capsuleRect() const {
    return rect().marginsRemoved(QMargins(kShadowMargin, kShadowMargin, kShadowMargin, kShadowMargin));
}

// Without a state the label stands alone; "Ruler" with true gives "Ruler  オン".
QString ToolStateNotice::textFor(const QString& label, std::optional<bool> on) {
    if (!on)
        return label;
    return label + QStringLiteral("  ") + (*on ? QStringLiteral("オン") : QStringLiteral("オフ"));
}

QFont ToolStateNotice::textFont() const {
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    return f;
}

QSize ToolStateNotice::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    // Rounded up so a fractional advance is not cut: 71.3 counts as 72 before the padding.
    return QSize(int(std::ceil(metrics.horizontalAdvance(text_))) + 2 * kPaddingH,
                 int(std::ceil(metrics.height())) + 2 * kPaddingV);
}

void ToolStateNotice::paintEvent(QPaintEvent*) {
    // White at 0.9 under the glass capsule, which draws over it.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF capsule = capsuleRect();
    // Half the height gives fully round ends: a capsule 32 high gets radius 16.
    const double radius = std::min(999.0, capsule.height() / 2);
    series::SeriesShadow::paint(painter, series::ShadowStyle::roundedRect(capsule, radius, QColor::fromRgba(kShadowColor),
                                                                          QPointF(0, kShadowOffset), kShadowBlur));
    QPainterPath path;
    path.addRoundedRect(capsule, radius, radius);
    painter.fillPath(path, QColor(255, 255, 255, int(std::lround(0.9 * 255))));
}

ToolStateNotice* ToolStateNotice::current() {
    series::SeriesOverlayEntry* entry = currentEntry();
    return entry ? qobject_cast<ToolStateNotice*>(entry->widget()) : nullptr;
}

// An entry already taken out of the overlay counts as none, even while its object still exists.
series::SeriesOverlayEntry* ToolStateNotice::currentEntry() {
    series::SeriesOverlayEntry* entry = shownEntry();
    return entry && entry->isInserted() ? entry : nullptr;
}

series::SeriesOverlayEntry* showToolStateNotice(QWidget* context, const QString& label, std::optional<bool> on,
                                                const QList<QRectF>& obstacles) {
    if (removalTimer())
        removalTimer()->stop();
    if (series::SeriesOverlayEntry* previous = shownEntry(); previous && previous->isInserted())
        previous->remove();
    // Cleared before the overlay lookup, so the early return below leaves no old entry in the
    // slot. The previous notice is gone in that case too.
    shownEntry() = nullptr;

    series::SeriesOverlay* overlay = series::SeriesOverlay::root(context);
    if (!overlay)
        return nullptr;
    auto* notice = new ToolStateNotice(ToolStateNotice::textFor(label, on), overlay->host());
    QPointer<ToolStateNotice> guard(notice);
    const ToolStateNoticeLayout layout{obstacles, {}};
    series::SeriesOverlayEntry* entry = overlay->insert(
        notice, {.passThrough = true, .layout = [guard, layout](QSize host, const series::SeriesMedia& media) {
                     // The callback belongs to the entry and may run once the notice is destroyed;
                     // it then gives an empty rectangle.
                     if (!guard)
                         return QRect();
                     // The captured layout is const, so a copy takes the padding, read afresh at
                     // each layout to follow changes in the insets.
                     ToolStateNoticeLayout placed = layout;
                     placed.padding = media.padding;
                     const int m = ToolStateNotice::kShadowMargin;
                     // Obstacles are compared with the capsule, not with its shadow; capsuleRect()
                     // takes the same margin off again.
                     return placed.place(QSizeF(host), QSizeF(guard->sizeHint())).toAlignedRect().marginsAdded(QMargins(m, m, m, m));
                 }});
    shownEntry() = entry;

    auto* timer = series::GestureTimer::create(notice);
    removalTimer() = timer;
    QPointer<series::SeriesOverlayEntry> mine(entry);
    // The notice is the receiver, so the connection ends with it. The timer removes its own entry,
    // and the comparison leaves the slot alone if a newer notice holds it; if removal destroyed
    // the entry, both pointers are null and clearing is harmless.
    QObject::connect(timer, &series::GestureTimer::timeout, notice, [mine] {
        if (mine && mine->isInserted())
            mine->remove();
        if (shownEntry() == mine)
            shownEntry() = nullptr;
    });
    // The lifetime counts from here and so includes the fade-in.
    timer->start(ToolStateNotice::kLifetimeMs);

    // A live region: assistive technology reads the new notice out.
    QAccessibleEvent alert(notice, QAccessible::Alert);
    QAccessible::updateAccessibility(&alert);
    return entry;
}

}  // namespace notes
