/*
 * Draws a speech bubble in two layers that share one outline built from side, anchor and size:
 * NotesBubbleShadow paints the shadow and hairline, then the blurred backdrop is painted over
 * them. The setters for side, anchor and darkness, a resize and a change reported by the glass
 * watch all end in refresh(), which gives the backdrop its shape and tint. A new value that alters
 * the outline or tint must therefore go through refresh(), not just update().
 */
#include "design/NotesBubbleSurface.h"

#include "design/GlassForeground.h"

#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QPainter>

namespace notes {

using series::BubbleOutline;

QPainterPath NotesBubbleShadow::outline(QSizeF box) const {
    return BubbleOutline::path(BubbleOutline::sideFrom(side), anchor, box);
}

QColor NotesBubbleShadow::hairlineColor() const {
    // rgb() drops the alpha, so a translucent black surface still counts as black and gets the
    // white line. 0x1F is 31 of 255, about 0.12.
    return color.rgb() == QColor(Qt::black).rgb() ? QColor::fromRgba(0x1FFFFFFF) : QColor::fromRgba(0x1F000000);
}

QColor NotesBubbleShadow::fillColor() const {
    QColor c = color;
    // Replaces the colour's own alpha instead of scaling it: 0.78 * 255 = 198.9 rounds to 199.
    c.setAlpha(qRound(0.78 * 255));
    return c;
}

void NotesBubbleShadow::paint(QPainter& painter, QSizeF box) const {
    const BubbleOutline::Side s = BubbleOutline::sideFrom(side);
    const QPainterPath path = BubbleOutline::path(s, anchor, box);
    // Elevation 8: one shadow 4 px down with blur 8, cached by the outline's form.
    series::SeriesShadow::paint(painter, series::ShadowStyle::forPath(path, BubbleOutline::key(s, anchor, box),
                                                                      QColor::fromRgba(0x61000000), QPointF(0, 4), 8));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fillColor());
        painter.drawPath(path);
    }
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(hairlineColor(), kHairlineWidth));
    painter.drawPath(path);
    painter.restore();
}

QPainterPath NotesBubbleClip::clip(QSizeF box) const {
    return BubbleOutline::path(BubbleOutline::sideFrom(side), anchor, box);
}

NotesBubbleSurface::NotesBubbleSurface(const QString& side, QPointF anchor, std::optional<bool> dark, QWidget* child,
                                       QWidget* parent)
    : QWidget(parent), side_(side), anchor_(anchor), dark_(dark), backdrop_(new series::SeriesBackdrop(this, 30)),
      watch_(new GlassContextWatch(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSurfaceChild(this, child);
    connect(watch_, &GlassContextWatch::changed, this, &NotesBubbleSurface::refresh);
    refresh();
}

NotesBubbleSurface::~NotesBubbleSurface() = default;

void NotesBubbleSurface::setSide(const QString& side) {
    if (side_ == side)
        return;
    side_ = side;
    refresh();
}

void NotesBubbleSurface::setAnchor(QPointF anchor) {
    if (anchor_ == anchor)
        return;
    anchor_ = anchor;
    refresh();
}

void NotesBubbleSurface::setDark(std::optional<bool> dark) {
    if (dark_ == dark)
        return;
    dark_ = dark;
    refresh();
}

QWidget* NotesBubbleSurface::child() const { return surfaceChild(this); }
void NotesBubbleSurface::setChild(QWidget* child) { setSurfaceChild(this, child); }

// An override of false also wins, since value_or() tests for presence, not for truth.
bool NotesBubbleSurface::dark() const { return dark_.value_or(GlassForeground::darkBackdropOf(this)); }

NotesBubbleShadow NotesBubbleSurface::shadowPainter() const {
    // fill stays false because the tinted backdrop covers the inside.
    return {side_, anchor_, dark() ? QColor(Qt::black) : QColor(Qt::white), false};
}

void NotesBubbleSurface::refresh() {
    const QRectF r(rect());
    const QPainterPath outline = clipper().clip(r.size());
    if (backdrop_->shape() != outline)
        backdrop_->setShape(outline);
    // The tint is set even when the shape is unchanged, because the darkness may have switched at
    // the same size.
    backdrop_->setTint(QBrush(series::seriesNotesGlassGradient(dark(), true).over(r)));
    update();
}

void NotesBubbleSurface::resizeEvent(QResizeEvent*) { refresh(); }

void NotesBubbleSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // The outline's 20 px margin holds the shadow and the arrow.
    shadowPainter().paint(painter, QSizeF(size()));
    backdrop_->paint(painter);
}

}  // namespace notes
