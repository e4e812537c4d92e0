/*
 * Draws an icon that morphs between a five-pointed star and a circle, with a check mark when
 * marked. The widget holds the state and animates one value from 0 (star) to 1 (circle); each
 * change of it schedules a repaint, and paintEvent hands the drawing to the morph's paint. Star
 * and circle are sampled at the same number of points, so any value between them is a plain blend.
 */
#include "library/LibraryFavoriteIcon.h"

#include "corvelle_ui/motion/SeriesCurves.h"

#include <QPainter>
#include <QPen>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

double radiusOf(const QRectF& area) { return 0.43 * std::min(area.width(), area.height()); }

}  // namespace

// Even points lie on the outer radius, odd ones at 0.48 of it, 36 degrees apart. Subtracting a
// quarter turn puts point 0 at the top, since y grows downwards.
QList<QPointF> FavoriteMorph::starPoints(QPointF centre, double radius) {
    QList<QPointF> points;
    points.reserve(10);
    for (int k = 0; k < 10; ++k) {
        const double r = k % 2 == 0 ? radius : 0.48 * radius;
        const double angle = k * std::numbers::pi / 5 - std::numbers::pi / 2;
        points.append(centre + QPointF(std::cos(angle), std::sin(angle)) * r);
    }
    return points;
}

QPainterPath FavoriteMorph::outline(const QRectF& area, double t) {
    const QPointF centre = area.center();
    const double radius = radiusOf(area);
    const QList<QPointF> star = starPoints(centre, radius);
    QPainterPath path;
    for (int s = 0; s < kSamples; ++s) {
        // Each of the ten edges gets 8 samples, so kSamples must not exceed 80. Sample 12 lies on
        // edge 1, 4/8 of the way from star[1] to star[2]; the modulo joins edge 9 back to star[0].
        const QPointF a = star[s / 8];
        const QPointF b = star[(s / 8 + 1) % 10];
        const QPointF q = a + (b - a) * ((s % 8) / 8.0);
        const QPointF d = q - centre;
        const double length = std::hypot(d.x(), d.y());
        // Pushes the sample out along its ray to the full radius; the check avoids dividing by
        // zero when the area is empty.
        const QPointF c = length > 0 ? centre + d * (radius / length) : q;
        const QPointF sample = q + (c - q) * t;
        if (s == 0)
            path.moveTo(sample);
        else
            path.lineTo(sample);
    }
    path.closeSubpath();
    return path;
}

// An invalid colour means no fill. An opaque favourite at t 0.25 is filled at alpha 0.75, while a
// marked one keeps the full colour throughout.
QColor FavoriteMorph::fill() const {
    if (marked_)
        return color_;
    if (favorite_ && t_ < 1) {
        QColor faded = color_;
        faded.setAlphaF(float(color_.alphaF() * (1 - t_)));
        return faded;
    }
    return QColor();
}

QPainterPath FavoriteMorph::checkMark(const QRectF& area) {
    const QPointF c = area.center();
    const double r = radiusOf(area);
    QPainterPath path;
    path.moveTo(c.x() - 0.5 * r, c.y());
    path.lineTo(c.x() - 0.1 * r, c.y() + 0.35 * r);
    path.lineTo(c.x() + 0.52 * r, c.y() - 0.38 * r);
    return path;
}

void FavoriteMorph::paint(QPainter& painter, const QRectF& area) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const QPainterPath shape = outline(area, t_);
    // The fill goes first so that the outline stays on top of it.
    if (const QColor f = fill(); f.isValid())
        painter.fillPath(shape, f);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color_, kStrokeWidth, Qt::SolidLine, Qt::FlatCap, Qt::RoundJoin));
    painter.drawPath(shape);
    if (marked_) {
        QColor white(Qt::white);
        white.setAlphaF(float(std::clamp(t_, 0.0, 1.0)));
        painter.setPen(QPen(white, kStrokeWidth, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPath(checkMark(area));
    }
    painter.restore();
}

LibraryFavoriteIcon::LibraryFavoriteIcon(bool selecting, bool selected, bool favorite, QColor color,
                                         double size, QWidget* parent)
    : QWidget(parent),
      selecting_(selecting),
      selected_(selected),
      favorite_(favorite),
      color_(color),
      size_(size),
      morph_(selecting ? 1.0 : 0.0) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(&morph_, &series::AnimatedValueBase::changed, this, qOverload<>(&QWidget::update));
}

void LibraryFavoriteIcon::setSelecting(bool selecting) {
    if (selecting == selecting_)
        return;
    // The animation starts only on a real change, so repeated calls do not restart it.
    selecting_ = selecting;
    morph_.animateTo(selecting ? 1.0 : 0.0, kMorphMs, series::SeriesCurves::easeInOutCubic());
    update();
}

void LibraryFavoriteIcon::setSelected(bool selected) {
    if (selected == selected_)
        return;
    selected_ = selected;
    update();
}

void LibraryFavoriteIcon::setFavorite(bool favorite) {
    if (favorite == favorite_)
        return;
    favorite_ = favorite;
    update();
}

void LibraryFavoriteIcon::setColor(QColor color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

QSize LibraryFavoriteIcon::sizeHint() const {
    // Rounds up so a fractional size is not clipped: 22.5 asks for 23.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void LibraryFavoriteIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QRectF area((width() - size_) / 2, (height() - size_) / 2, size_, size_);
    painter().paint(p, area);
}

}  // namespace notes
