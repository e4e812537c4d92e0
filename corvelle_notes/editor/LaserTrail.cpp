/*
 * Keeps the laser's strokes from the first touch until they have faded. down() opens a stroke,
 * add() lengthens its path and glow through extend(), and up() stamps the end time from which the
 * fade is computed. While the pointer rests, the hold timer may swap the freehand line for a
 * tidied shape, after which further points are ignored. Once a stroke has ended, the ticker
 * repaints the fading ones and erases those that are done. Changes go through dirty() with an
 * area, so that little is repainted.
 */
#include "editor/LaserTrail.h"

#include "ink/ShapeTidy.h"

#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace notes {

LaserTrail::LaserTrail() {
    clock_.start();
    setPointerPolicy(series::PointerPolicy::Ignore);
    holdTimer_ = std::make_unique<QTimer>();
    holdTimer_->setSingleShot(true);
    holdTimer_->setInterval(kHoldMs);
    QObject::connect(holdTimer_.get(), &QTimer::timeout, [this] { fireHold(); });
    ticker_ = std::make_unique<QTimer>();
    ticker_->setInterval(16);
    QObject::connect(ticker_.get(), &QTimer::timeout, [this] { tick(); });
}

LaserTrail::~LaserTrail() = default;

void LaserTrail::setClockForTesting(std::function<qint64()> clock) { testClock_ = std::move(clock); }

// A test clock also keeps armHold and startTicker from starting their timers, so time then moves
// only as the test sets it.
qint64 LaserTrail::now() const { return testClock_ ? testClock_() : clock_.elapsed(); }

bool LaserTrail::holdArmed() const { return holdTimer_->isActive(); }

bool LaserTrail::fading() const {
    return std::any_of(strokes_.cbegin(), strokes_.cend(), [](const Stroke& s) { return s.endTime.has_value(); });
}

double LaserTrail::fadeOf(const Stroke& stroke) const {
    if (!stroke.endTime)
        return 1;
    // Falls in a straight line from 1 at the end time to 0 after kFadeMs; halfway through it is
    // 0.5.
    return std::clamp(double(*stroke.endTime - now() + kFadeMs) / kFadeMs, 0.0, 1.0);
}

void LaserTrail::down(QPointF point, double pressure) {
    // A second press during a stroke is ignored, so the running stroke stays the current one.
    if (tracking_)
        return;
    holdTimer_->stop();
    holdPosition_.reset();
    shaped_ = false;
    tracking_ = true;
    current_ = ++counter_;
    const double p = std::clamp(pressure, 0.0, 1.0);
    Stroke stroke;
    // A pressure of 0.5 cancels the sensitivity term and gives the look's own width. At
    // sensitivity 1, full pressure gives 1.75 times that width and none gives 0.25 times.
    stroke.width = look_.width * ((p * 1.5 - 0.75) * look_.sensitivity + 1);
    // Trails whose samples are gone leave nothing behind.
    for (auto it = strokes_.begin(); it != strokes_.end();)
        it = it->count == 0 ? strokes_.erase(it) : std::next(it);
    strokes_.insert(current_, stroke);
    currentPoints_.clear();
    // Must follow the insert and tracking_, as add() returns early without them. It lays the first
    // dot and arms the hold.
    add(point);
}

void LaserTrail::add(QPointF point) {
    if (!tracking_ || shaped_)
        return;
    armHold(point);
    auto found = strokes_.find(current_);
    if (found == strokes_.end())
        return;
    extend(*found, point);
    currentPoints_.append(point);
}

void LaserTrail::extend(Stroke& stroke, QPointF point) {
    // The glow is 1.6 times the stroke's width, blurred with a sigma of 0.55 times the
    // laser's width (not the stroke's).
    const double glowWidth = 1.6 * (stroke.width > 0 ? stroke.width : look_.width);
    if (!stroke.glow || stroke.count == 0)
        stroke.glow = std::make_shared<LaserGlow>(0.55 * look_.width, look_.color);
    // How far ink can lie from the path: half the glow's width plus the blur's reach. Bounds
    // without it would leave the glow's rim out of repaints.
    const double reach = std::max(stroke.width, look_.width) * 1.6 / 2 + stroke.glow->reach();
    if (stroke.count == 0) {
        stroke.glow->addSegment(point, point, glowWidth);
        QPainterPath piece;
        piece.moveTo(point);
        stroke.pieces = {piece};
        stroke.pieceBounds = {QRectF(point, QSizeF()).adjusted(-reach, -reach, reach, reach)};
        stroke.first = point;
        stroke.count = 1;
        dirty(stroke.pieceBounds.last());
        return;
    }
    QPainterPath& last = stroke.pieces.last();
    const QPointF from = last.currentPosition();
    // Long trails are split so that paint can leave out pieces whose bounds miss the clip.
    if (last.elementCount() > kPieceLength) {
        // A new piece starting where the last one ends.
        QPainterPath piece;
        piece.moveTo(from);
        stroke.pieces.append(piece);
        stroke.pieceBounds.append(QRectF(from, QSizeF()).adjusted(-reach, -reach, reach, reach));
    }
    // The piece is fetched anew, because the append above may have moved the list's storage and
    // left the earlier reference dangling.
    stroke.pieces.last().lineTo(point);
    stroke.glow->addSegment(from, point, glowWidth);
    const QRectF segment = QRectF(from, point).normalized().adjusted(-reach, -reach, reach, reach);
    stroke.pieceBounds.last() = stroke.pieceBounds.last().united(segment);
    ++stroke.count;
    dirty(segment);
}

void LaserTrail::armHold(QPointF point) {
    // Movement within the radius leaves the timer running, so a trembling hand still counts as
    // resting. The distance is taken from where the rest began, so a slow drift adds up and
    // restarts the wait.
    if (holdPosition_ && QLineF(*holdPosition_, point).length() < kHoldRadius)
        return;
    holdPosition_ = point;
    if (!testClock_)
        holdTimer_->start();
    else
        holdTimer_->stop();
}

void LaserTrail::fireHold() {
    if (!tracking_ || shaped_)
        return;
    const std::optional<QList<QPointF>> shape = tidyShape(currentPoints_);
    // Without a shape the freehand line stays, and another try comes only after the pointer moves
    // out of the radius.
    if (!shape || shape->isEmpty())
        return;
    auto found = strokes_.find(current_);
    if (found == strokes_.end())
        return;
    // The old bounds are collected before the pieces are cleared; without them the replaced
    // freehand line would stay on screen.
    QRectF old;
    for (const QRectF& r : found->pieceBounds)
        old = old.united(r);
    found->pieces.clear();
    found->pieceBounds.clear();
    // The zero count makes the next extend() begin anew, with a fresh glow and first dot, before
    // the shape's other points are joined on.
    found->count = 0;
    found->glow.reset();
    for (const QPointF& p : *shape)
        extend(*found, p);
    shaped_ = true;
    dirty(old);
}

void LaserTrail::up() {
    if (!tracking_)
        return;
    holdTimer_->stop();
    tracking_ = false;
    auto found = strokes_.find(current_);
    if (found != strokes_.end()) {
        // From here on the stroke counts as fading.
        found->endTime = now();
        QRectF all;
        for (const QRectF& r : found->pieceBounds)
            all = all.united(r);
        dirty(all);
    }
    startTicker();
}

void LaserTrail::clear() {
    holdTimer_->stop();
    ticker_->stop();
    holdPosition_.reset();
    tracking_ = false;
    shaped_ = false;
    strokes_.clear();
    currentPoints_.clear();
    lastDirty_ = QRectF();
    markNeedsPaint();
}

void LaserTrail::startTicker() {
    if (!testClock_ && !ticker_->isActive())
        ticker_->start();
}

void LaserTrail::tick() {
    const qint64 t = now();
    QRectF changed;
    // The areas are gathered before erasing, so a stroke's last area is still repainted once it is
    // gone.
    for (auto it = strokes_.begin(); it != strokes_.end();) {
        if (it->endTime) {
            for (const QRectF& r : it->pieceBounds)
                changed = changed.united(r);
        }
        if (it->endTime && t - *it->endTime >= kFadeMs)
            it = strokes_.erase(it);
        else
            ++it;
    }
    if (!changed.isNull())
        dirty(changed);
    // A stroke still being drawn has no end time and does not keep the ticker running.
    if (!fading())
        ticker_->stop();
}

void LaserTrail::dirty(const QRectF& area) {
    lastDirty_ = area;
    if (host())
        markNeedsPaint(area);
}

void LaserTrail::paintStroke(QPainter& painter, const Stroke& stroke, const LaserLook& look, double fade,
                             const QRectF& clip) {
    if (stroke.count == 0 || fade <= 0)
        return;
    const QColor base = QColor::fromRgba(look.color);
    const double d = stroke.width > 0 ? stroke.width : look.width;
    const double alpha = base.alphaF();
    // The glow: the kept blurred glow at the colour's opacity x the fade x 0.32.
    if (stroke.glow)
        stroke.glow->paint(painter, clip, alpha * fade * 0.32, look.color);
    // The core, mixed 16 % toward white, at full strength.
    const QColor core = QColor::fromRgbF(base.redF() + (1 - base.redF()) * 0.16, base.greenF() + (1 - base.greenF()) * 0.16,
                                         base.blueF() + (1 - base.blueF()) * 0.16, alpha * fade);
    // One point gives a path without a line, so the core is drawn as a dot.
    if (stroke.count == 1) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(core);
        painter.drawEllipse(stroke.first, d / 2, d / 2);
        return;
    }
    // The pieces under the clip as one path, so that a see-through core does not darken
    // where two pieces meet.
    QPainterPath shown;
    for (qsizetype i = 0; i < stroke.pieces.size(); ++i)
        if (clip.isNull() || stroke.pieceBounds[i].intersects(clip))
            shown.addPath(stroke.pieces[i]);
    painter.setPen(QPen(core, d, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(shown);
}

void LaserTrail::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    if (strokes_.isEmpty())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The strokes fade separately but share the current look, so a new colour also shows on older
    // trails, while their widths stay as they were set in down().
    for (const Stroke& stroke : strokes_)
        paintStroke(painter, stroke, look_, fadeOf(stroke), context.localClip);
    painter.restore();
}

}  // namespace notes
