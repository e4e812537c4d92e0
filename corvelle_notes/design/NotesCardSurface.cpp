/*
 * Paints the card background in one of two ways, decided by lookFor(): a flat fill, or shadow,
 * backdrop and border. refresh() turns the look into long-lived helpers, creating, updating or
 * deleting backdrop_ and shadow_, while paintEvent() computes the look again and draws with the
 * helpers that exist. Setters for radius and neutral, resizing and the glass watch go through
 * refresh(), so the helpers follow radius, size and darkness.
 */
#include "design/NotesCardSurface.h"

#include "design/GlassForeground.h"
#include "design/NotesFormSheetScope.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace notes {

NotesCardSurface::Look NotesCardSurface::lookFor(qreal radius, bool neutral, bool dark, bool inFormSheet,
                                                 QColor formSheetColor) {
    Look look;
    // Returning here keeps the other fields at their defaults, so two flat looks with the same
    // fill compare equal whatever the radius or darkness.
    if (inFormSheet) {
        look.flat = true;
        look.flatFill = formSheetColor;
        return look;
    }
    const bool rounded = radius != 0;
    look.shadow = rounded;
    look.shadowColor = QColor::fromRgba(series::withOpacity(0xFF000000, dark ? 0.30 : 0.14));
    look.shadowOffset = QPointF(0, 8);
    look.shadowBlur = 28;
    look.sigma = 30;
    look.gradient = series::seriesNotesGlassGradient(dark, neutral);
    look.border = rounded;
    look.borderColor = QColor::fromRgba(series::withOpacity(0xFFFFFFFF, dark ? 0.30 : 0.90));
    look.borderWidth = 1;
    return look;
}

NotesCardSurface::NotesCardSurface(qreal radius, bool neutral, QWidget* parent)
    : QWidget(parent), radius_(radius), neutral_(neutral), watch_(new GlassContextWatch(this)) {
    setAttribute(Qt::WA_TranslucentBackground);
    connect(watch_, &GlassContextWatch::changed, this, &NotesCardSurface::refresh);
    refresh();
}

NotesCardSurface::~NotesCardSurface() = default;

void NotesCardSurface::setRadius(qreal radius) {
    if (radius_ == radius)
        return;
    radius_ = radius;
    refresh();
}

void NotesCardSurface::setNeutral(bool neutral) {
    if (neutral_ == neutral)
        return;
    neutral_ = neutral;
    refresh();
}

QWidget* NotesCardSurface::child() const { return surfaceChild(this); }
void NotesCardSurface::setChild(QWidget* child) { setSurfaceChild(this, child); }

bool NotesCardSurface::insideFormSheet(const QWidget* context) { return NotesFormSheetScope::of(context); }

QColor NotesCardSurface::formSheetColor(const QWidget* context) { return notesFormSheetColor(context); }

bool NotesCardSurface::dark() const { return GlassForeground::darkBackdropOf(this); }

NotesCardSurface::Look NotesCardSurface::look() const {
    const bool sheet = insideFormSheet(this);
    return lookFor(radius_, neutral_, dark(), sheet, sheet ? formSheetColor(this) : QColor());
}

void NotesCardSurface::refresh() {
    const Look l = look();
    const QRectF r(rect());
    // The corner can't exceed half the shorter side: radius 16 on a 100 by 20 card becomes 10.
    // paintEvent() repeats this so that fill, shadow and border agree.
    const qreal radius = std::max<qreal>(0, std::min<qreal>(radius_, std::min(r.width(), r.height()) / 2));
    // A flat card blurs nothing, so it keeps no backdrop (which would be captured).
    if (l.flat) {
        delete backdrop_;
        backdrop_ = nullptr;
    } else {
        // sigma is given at creation and not updated later, which works while lookFor() returns
        // the same 30 for both glass variants, dark and light.
        if (!backdrop_)
            backdrop_ = new series::SeriesBackdrop(this, l.sigma);
        QPainterPath path;
        path.addRoundedRect(r, radius, radius);
        if (backdrop_->shape() != path)
            backdrop_->setShape(path);
        backdrop_->setTint(QBrush(l.gradient.over(r)));
    }
    if (l.shadow) {
        const series::ShadowStyle style =
            series::ShadowStyle::roundedRect(r, radius, l.shadowColor, l.shadowOffset, l.shadowBlur);
        if (!shadow_)
            shadow_ = new series::ShadowRegistration(this, style);
        else
            updateShadowStyle(shadow_, style);
    } else if (shadow_) {
        delete shadow_;
        shadow_ = nullptr;
    }
    update();
}

void NotesCardSurface::resizeEvent(QResizeEvent*) { refresh(); }

void NotesCardSurface::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const Look l = look();
    const QRectF r(rect());
    const qreal radius = std::max<qreal>(0, std::min<qreal>(radius_, std::min(r.width(), r.height()) / 2));
    if (l.flat) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(l.flatFill);
        painter.drawRoundedRect(r, radius, radius);
        return;
    }
    // The look is read anew for this paint, so it can already be glass before refresh() has built
    // the backdrop; such a paint draws nothing.
    if (!backdrop_)
        return;
    // A shadow that isn't hosted is drawn here. The clip leaves just the corners between the
    // rectangle and the rounded shape, so the shadow doesn't darken the area under the glass.
    if (shadow_ && !shadow_->hosted()) {
        painter.save();
        QPainterPath outside;
        outside.addRect(r);
        painter.setClipPath(outside.subtracted(backdrop_->shape()));
        shadow_->paintFallback(painter);
        painter.restore();
    }
    backdrop_->paint(painter);
    if (l.border) {
        // A pen is centred on its path, so the path moves in by half the width to keep the line
        // inside the widget: width 1 and radius 16 give an inset of 0.5 and a radius of 15.5.
        const qreal inset = l.borderWidth / 2;
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(l.borderColor, l.borderWidth));
        painter.drawRoundedRect(r.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset),
                                std::max<qreal>(0, radius - inset));
    }
}

}  // namespace notes
