/*
 * Shows one dock entry as a widget whose place and nib length are animated. The setters store
 * state and ask for a repaint, while slide_ and length_ report each animation step through
 * signals. The widget never moves itself: its owner has to place it from index() and offset() when
 * offsetChanged arrives.
 */
#include "editor/AnimatedPenSlot.h"

#include "editor/PenDockGeometry.h"
#include "editor/PenNib.h"

#include "corvelle_ui/motion/SeriesCurves.h"

#include <QPainter>

namespace notes {

AnimatedPenSlot::AnimatedPenSlot(const QString& id, std::optional<DockEntryKind> kind, int index, bool vertical, bool slides,
                                 QWidget* parent)
    : QWidget(parent), id_(id), kind_(kind), index_(index), vertical_(vertical), slides_(slides) {
    setAttribute(Qt::WA_TranslucentBackground);
    // 50 of band plus 24 of overhang on both sides makes 98 across.
    const int across = int(50 + 2 * kOverhang);
    resize(vertical ? QSize(across, int(kPenSlotLength)) : QSize(int(kPenSlotLength), across));
    connect(&slide_, &series::AnimatedValueBase::changed, this, [this] {
        Q_EMIT offsetChanged();
        update();
    });
    connect(&length_, &series::AnimatedValueBase::changed, this, [this] {
        update();
        Q_EMIT nibLengthChanged();
    });
}

double AnimatedPenSlot::offset() const {
    // slide_ runs linearly and the easing is applied here, so the shift shrinks from startOffset_
    // to 0 as the progress reaches 1.
    const double t = series::SeriesCurves::easeOutCubic().valueForProgress(slide_.value());
    return startOffset_ * (1 - t);
}

void AnimatedPenSlot::setIndex(int index, bool vertical) {
    if (vertical != vertical_) {
        vertical_ = vertical;
        index_ = index;
        // With no start offset, offset() is 0 whatever the slide's progress, so a distance along
        // the old axis is never applied to the new one.
        startOffset_ = 0;
        const int across = int(50 + 2 * kOverhang);
        resize(vertical ? QSize(across, int(kPenSlotLength)) : QSize(int(kPenSlotLength), across));
        slide_.jumpTo(1.0);
        Q_EMIT offsetChanged();
        return;
    }
    if (index == index_)
        return;
    if (slides_) {
        // The shift is measured from where the slot shows now, so it must be read before the slide
        // restarts. Going from index 1 to 3 at rest gives -2 slot lengths, which is the old place;
        // a slide under way adds what is left of it.
        startOffset_ = offset() + (index_ - index) * kPenSlotLength;
        slide_.jumpTo(0.0);
        slide_.animateTo(1.0, kSlideMs, QEasingCurve(QEasingCurve::Linear));
    }
    index_ = index;
    // Sent once index_ is new, so a listener reads a matching index and offset. Slots that do not
    // slide depend on this signal too.
    Q_EMIT offsetChanged();
}

void AnimatedPenSlot::setKind(std::optional<DockEntryKind> kind) {
    if (kind == kind_)
        return;
    kind_ = kind;
    update();
}

void AnimatedPenSlot::setColor(quint32 color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void AnimatedPenSlot::setEdge(const QString& edge) {
    if (edge == edge_)
        return;
    edge_ = edge;
    update();
}

void AnimatedPenSlot::setRaised(bool raised) {
    if (raised == raised_)
        return;
    raised_ = raised;
    // raised_ flips at once while nibLength() follows over the animation, so the two can disagree
    // until it ends.
    length_.animateTo(raised ? kRaisedNibLength : kNibLength, kRaiseMs, QEasingCurve(QEasingCurve::Linear));
}

void AnimatedPenSlot::setClip(const QPainterPath& clip) {
    clip_ = clip;
    update();
}

void AnimatedPenSlot::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The clip is set before the painter is moved and turned, because it is given in the slot's
    // own coordinates. An empty path means no clipping.
    if (!clip_.isEmpty())
        painter.setClipPath(clip_);
    // The band of the dock inside the slot: from kOverhang to kOverhang + 50 across.
    const double band0 = kOverhang;
    const double band1 = kOverhang + 50;
    const double mid = kPenSlotLength / 2;
    if (!kind_) {
        const QPointF c = vertical_ ? QPointF((band0 + band1) / 2, mid) : QPointF(mid, (band0 + band1) / 2);
        QPen pen(palette().color(QPalette::WindowText), 2.2, Qt::SolidLine, Qt::RoundCap);
        painter.setPen(pen);
        painter.drawLine(c + QPointF(-8, 0), c + QPointF(8, 0));
        painter.drawLine(c + QPointF(0, -8), c + QPointF(0, 8));
        return;
    }
    // The base of the nib on the dock's edge side, its tip turned away from the edge.
    QPointF base;
    // Unrotated, the nib points up from its base, and positive angles turn clockwise: 90 on the
    // left edge points it right. An edge with another name is treated as top.
    double angle = 0;
    if (edge_ == u"left") {
        base = QPointF(band0, mid);
        angle = 90;
    } else if (edge_ == u"right") {
        base = QPointF(band1, mid);
        angle = 270;
    } else if (edge_ == u"bottom") {
        base = QPointF(mid, band1);
        angle = 0;
    } else {
        base = QPointF(mid, band0);
        angle = 180;
    }
    painter.translate(base);
    painter.rotate(angle);
    const double length = length_.value();
    // On the left edge the base is at x = 24, so a resting tip reaches 64. A raised one reaches
    // 82, past the band's end at 74 but inside the 98 of the widget.
    paintPenNib(painter, QRectF(-kNibWidth / 2, -length, kNibWidth, length), *kind_, color_);
}

}  // namespace notes
