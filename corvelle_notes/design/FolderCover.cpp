/*
 * Draws a folder cover in two steps: a static computation turns box size, colours and openness
 * into a layout, and a static paint call puts its layers down from back to front. The widget holds
 * the state and runs that same paint call into its own box, so it matches a preview given the same
 * values. Openness is one animated number; its changes ask for a repaint, and the layout is
 * computed anew each time rather than stored.
 */
#include "design/FolderCover.h"

#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "design/FolderDesignPainter.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

constexpr double kPerspective = 0.0015;
constexpr double kTilt = 0.5;          // radians when fully open
constexpr double kPaperTilt = 0.035;   // radians between papers
constexpr double kPaperRise = 0.055;   // of the height when fully open
constexpr double kPaperRadius = 5;
// fromRgba keeps the alpha byte (0x15, about 8 percent); the QColor constructor taking a QRgb
// would ignore it and give solid black.
const QColor kPaperShadow = QColor::fromRgba(0x15000000);
const QColor kPaperTint = QColor::fromRgba(0xFFDCE4E1);

QRectF inset(QSizeF box, double left, double top, double right, double bottom) {
    return QRectF(QPointF(left, top), QPointF(box.width() - right, box.height() - bottom));
}

QPainterPath rounded(const QRectF& rect, double radius) {
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

}  // namespace

FolderCoverLayout FolderCoverLayout::compute(QSizeF box, QColor color, bool hasItems, double v) {
    const double w = box.width();
    const double h = box.height();
    const double s = std::min(w, h);
    FolderCoverLayout layout;

    layout.backColor = series::seriesLerp(color, QColor(Qt::black), 0.15);
    layout.backRadius = std::clamp(0.045 * s, 1.5, 12.0);
    layout.back = inset(box, 0.05 * w, 0.17 * h, 0.05 * w, 0.08 * h);

    layout.tabRadius = std::clamp(0.045 * s, 1.5, 10.0);
    layout.tab = QRectF(0.05 * w, 0.08 * h, 0.4 * w, 0.22 * h);

    if (hasItems) {
        for (int i = 0; i < 3; ++i) {
            Paper paper;
            paper.color = series::seriesLerp(QColor(Qt::white), kPaperTint, 0.15 * i);
            paper.rotation = (i - 1) * kPaperTilt;
            // Each paper is 0.75 of the width and sits 0.025 further right than the one before:
            // left margins 0.1, 0.125, 0.15. The bottom margin is fixed, so opening lifts only the
            // top edge and the paper grows taller.
            paper.rect = inset(box, (0.1 + 0.025 * i) * w, (0.22 + 0.025 * i - kPaperRise * v) * h,
                               (0.1 + 0.025 * (2 - i)) * w, 0.12 * h);
            layout.papers.append(paper);
        }
    }

    layout.flap = inset(box, 0.04 * w, 0.29 * h, 0.04 * w, 0.08 * h);
    layout.flapRadius = std::clamp(0.045 * s, 1.5, 12.0);
    layout.flapLight = series::seriesLerp(color, QColor(Qt::white), 0.22);
    layout.shadowOpacity = 0.12 + 0.06 * v;
    // For a height of 80 the offset is 3.6 closed and 8.6 fully open; the clamp covers only the
    // resting part.
    layout.shadowOffset = QPointF(0, std::clamp(0.045 * h, 1.0, 4.0) + 5 * v);
    layout.shadowBlur = std::clamp(0.12 * w, 3.0, 12.0);

    // Rotation about the x axis followed by the perspective divide, about the flap's bottom
    // centre: x' = x, y' = y cos a, w = 1 + p y sin a.
    const double a = -kTilt * v;
    layout.flapTilt = a;
    const QPointF pivot(layout.flap.center().x(), layout.flap.bottom());
    // Fully open, a is -0.5: a point 50 above the pivot (y = -50) gets w = 1 + 0.0015 * 50 * 0.479
    // = 1.036 and lands 42.4 above it. Its x shrinks by the same divisor, so the top edge looks
    // further away.
    const QTransform tilt(1, 0, 0, 0, std::cos(a), kPerspective * std::sin(a), 0, 0, 1);
    // Qt applies the leftmost factor first: pivot to the origin, tilt, then back. The bottom edge
    // has y = 0 during the tilt and so stays put.
    layout.flapTransform = QTransform::fromTranslate(-pivot.x(), -pivot.y()) * tilt *
                           QTransform::fromTranslate(pivot.x(), pivot.y());
    return layout;
}

void FolderCover::paint(QPainter& painter, const QRectF& box, QColor color, const QString& design, bool hasItems,
                        double openness) {
    const FolderCoverLayout layout = FolderCoverLayout::compute(box.size(), color, hasItems, openness);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.translate(box.topLeft());

    painter.fillPath(rounded(layout.back, layout.backRadius), layout.backColor);
    painter.fillPath(rounded(layout.tab, layout.tabRadius), color);

    for (const FolderCoverLayout::Paper& paper : layout.papers) {
        painter.save();
        const QPointF centre = paper.rect.center();
        painter.translate(centre);
        painter.rotate(paper.rotation * 180 / std::numbers::pi);
        painter.translate(-centre);
        series::SeriesShadow::paint(
            painter, series::ShadowStyle::roundedRect(paper.rect, kPaperRadius, kPaperShadow, QPointF(), 3));
        painter.fillPath(rounded(paper.rect, kPaperRadius), paper.color);
        painter.restore();
    }

    painter.save();
    // Combining (true) keeps the translation to the box's corner and the caller's own transform.
    painter.setTransform(layout.flapTransform, true);
    QColor shadow(Qt::black);
    shadow.setAlphaF(float(layout.shadowOpacity));
    series::SeriesShadow::paint(painter, series::ShadowStyle::roundedRect(layout.flap, layout.flapRadius, shadow,
                                                                          layout.shadowOffset, layout.shadowBlur));
    const QPainterPath flap = rounded(layout.flap, layout.flapRadius);
    QLinearGradient gradient(layout.flap.topLeft(), layout.flap.bottomRight());
    gradient.setColorAt(0, layout.flapLight);
    gradient.setColorAt(1, color);
    painter.fillPath(flap, gradient);
    // Clipping waits until the shadow is drawn, since the shadow reaches beyond the flap and would
    // be cut off. Intersecting respects a clip the caller has set.
    painter.setClipPath(flap, Qt::IntersectClip);
    painter.translate(layout.flap.topLeft());
    FolderDesignPainter(design).paint(painter, layout.flap.size());
    painter.restore();

    painter.restore();
}

// Openness starts at its end value, so a cover created open does not animate into place.
FolderCover::FolderCover(QColor color, const QString& design, bool hasItems, bool open, QWidget* parent)
    : QWidget(parent), color_(color), design_(design), hasItems_(hasItems), open_(open), openness_(open ? 1.0 : 0.0) {
    setAttribute(Qt::WA_TranslucentBackground);
    // A picture: pointers go to what holds it (its margin must not take them either).
    setAttribute(Qt::WA_TransparentForMouseEvents);
    connect(&openness_, &series::AnimatedValueBase::changed, this, qOverload<>(&QWidget::update));
}

void FolderCover::setColor(QColor color) {
    if (color != color_) {
        color_ = color;
        update();
    }
}

void FolderCover::setDesign(const QString& design) {
    if (design != design_) {
        design_ = design;
        update();
    }
}

void FolderCover::setHasItems(bool hasItems) {
    if (hasItems != hasItems_) {
        hasItems_ = hasItems;
        update();
    }
}

// open() answers the new state at once, while openness() follows over kOpenMs.
void FolderCover::setOpen(bool open) {
    if (open == open_)
        return;
    open_ = open;
    openness_.animateTo(open ? 1.0 : 0.0, kOpenMs, series::SeriesCurves::easeInOutCubic());
}

// Changes the margin but not the geometry: until placeBox runs again, box() is cut from the old
// widget size. Negative values count as 0.
void FolderCover::setOverflow(int overflow) {
    overflow_ = std::max(0, overflow);
    update();
}

void FolderCover::placeBox(const QRect& box) {
    setGeometry(box.adjusted(-overflow_, -overflow_, overflow_, overflow_));
}

QRectF FolderCover::box() const {
    const QRectF all(rect());
    // Capped at half of each side: a 20 by 20 widget with overflow 16 gives an empty box at its
    // centre, not one of negative size.
    const double inset = std::min({double(overflow_), all.width() / 2, all.height() / 2});
    return all.adjusted(inset, inset, -inset, -inset);
}

FolderCoverLayout FolderCover::layout() const {
    return FolderCoverLayout::compute(box().size(), color_, hasItems_, openness());
}

void FolderCover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, box(), color_, design_, hasItems_, openness());
}

}  // namespace notes
