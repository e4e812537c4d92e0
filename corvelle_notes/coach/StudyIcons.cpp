/*
 * Draws small line icons from code and provides a round button that shows one of them. The
 * button's paintEvent lays down a theme-coloured disc and passes the same painter to
 * paintStudyIcon for the glyph. Shapes are given as fractions of the box, so they scale with the
 * button. The setters store state and request a repaint, and colours are looked up at each paint.
 */
#include "coach/StudyIcons.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace notes {

void paintStudyIcon(QPainter& painter, StudyIcon icon, const QRectF& box, QColor color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // The shorter side sets the scale, so a box that isn't square still gets an undistorted,
    // centred icon.
    const double s = std::min(box.width(), box.height());
    const QPointF c = box.center();
    // The stroke is a tenth of the size but never under 1.5, which takes effect below a size of 15
    // and keeps tiny icons visible.
    QPen pen(color, std::max(1.5, s * 0.1), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // Maps fractions of the size, measured from the centre with y pointing down, to painter
    // coordinates. In a 20 by 30 box, at(0.3, 0) lies 6 to the right of the centre.
    auto at = [&](double x, double y) { return QPointF(c.x() + x * s, c.y() + y * s); };
    switch (icon) {
    case StudyIcon::Timer: {
        // The dial sits 0.06 below the centre, so its top is at -0.30 and leaves a gap under the
        // button stroke at -0.42.
        const double r = s * 0.36;
        painter.drawEllipse(at(0, 0.06), r, r);
        painter.drawLine(at(0, 0.06), at(0, -0.12));
        painter.drawLine(at(0, 0.06), at(0.12, 0.14));
        painter.drawLine(at(-0.12, -0.42), at(0.12, -0.42));
        break;
    }
    case StudyIcon::Paused: {
        const double r = s * 0.4;
        painter.drawEllipse(c, r, r);
        painter.drawLine(at(-0.1, -0.14), at(-0.1, 0.14));
        painter.drawLine(at(0.1, -0.14), at(0.1, 0.14));
        break;
    }
    case StudyIcon::Play: {
        QPainterPath path;
        path.moveTo(at(-0.2, -0.3));
        path.lineTo(at(0.3, 0));
        path.lineTo(at(-0.2, 0.3));
        path.closeSubpath();
        // The pen stays on as well as the brush, so its round joins soften the triangle's corners.
        // The points lie further right than left to balance the shape's weight around the centre.
        painter.setBrush(color);
        painter.drawPath(path);
        break;
    }
    case StudyIcon::Pause:
        // Without a pen the bars keep their exact size: each is 0.18 wide, with a gap of 0.12
        // between them.
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(at(-0.24, -0.28), at(-0.06, 0.28)), s * 0.04, s * 0.04);
        painter.drawRoundedRect(QRectF(at(0.06, -0.28), at(0.24, 0.28)), s * 0.04, s * 0.04);
        break;
    case StudyIcon::Stop:
        painter.setPen(Qt::NoPen);
        painter.setBrush(color);
        painter.drawRoundedRect(QRectF(at(-0.24, -0.24), at(0.24, 0.24)), s * 0.06, s * 0.06);
        break;
    case StudyIcon::Plus:
        painter.drawLine(at(-0.3, 0), at(0.3, 0));
        painter.drawLine(at(0, -0.3), at(0, 0.3));
        break;
    case StudyIcon::Open:
        painter.drawLine(at(-0.18, 0.22), at(0.26, -0.22));
        painter.drawLine(at(-0.04, -0.24), at(0.26, -0.24));
        painter.drawLine(at(0.26, -0.24), at(0.26, 0.06));
        break;
    case StudyIcon::Remove: {
        const double r = s * 0.36;
        painter.drawEllipse(c, r, r);
        painter.drawLine(at(-0.16, 0), at(0.16, 0));
        break;
    }
    case StudyIcon::ChevronUp:
        painter.drawPolyline(QList<QPointF>{at(-0.24, 0.12), at(0, -0.12), at(0.24, 0.12)});
        break;
    case StudyIcon::ChevronDown:
        painter.drawPolyline(QList<QPointF>{at(-0.24, -0.12), at(0, 0.12), at(0.24, -0.12)});
        break;
    case StudyIcon::ChevronLeft:
        painter.drawPolyline(QList<QPointF>{at(0.12, -0.24), at(-0.12, 0), at(0.12, 0.24)});
        break;
    case StudyIcon::ChevronRight:
        painter.drawPolyline(QList<QPointF>{at(-0.12, -0.24), at(0.12, 0), at(-0.12, 0.24)});
        break;
    case StudyIcon::Close:
        painter.drawLine(at(-0.2, -0.2), at(0.2, 0.2));
        painter.drawLine(at(0.2, -0.2), at(-0.2, 0.2));
        break;
    case StudyIcon::Check:
        painter.drawPolyline(QList<QPointF>{at(-0.26, 0.02), at(-0.08, 0.2), at(0.28, -0.18)});
        break;
    }
    painter.restore();
}

StudyIconButton::StudyIconButton(StudyIcon icon, const QString& tooltip, int size, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), size_(size) {
    // Calls this class's own setIcon, so the tooltip and accessible name are set from the start.
    setIcon(icon, tooltip);
    setCursor(Qt::PointingHandCursor);
    // The button is reachable with the Tab key, but a click doesn't take focus away from the
    // widget being used.
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(size, size);
}

void StudyIconButton::setIcon(StudyIcon icon, const QString& tooltip) {
    icon_ = icon;
    setToolTip(tooltip);
    // The button shows no text, so the tooltip also serves as the name for screen readers. Both
    // must change along with the icon.
    setAccessibleName(tooltip);
    update();
}

void StudyIconButton::setFilled(bool filled) {
    filled_ = filled;
    update();
}

QSize StudyIconButton::sizeHint() const { return {size_, size_}; }

void StudyIconButton::paintEvent(QPaintEvent*) {
    const series::ColorScheme scheme = series::Theme::of(this).colorScheme;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const double opacity = isEnabled() ? 1.0 : 0.38;
    // Applies to the disc and the glyph alike, because paintStudyIcon leaves the painter's opacity
    // alone.
    painter.setOpacity(opacity);
    QColor fill = filled_ ? QColor::fromRgba(scheme.primary) : QColor::fromRgba(scheme.onSurface);
    // An unfilled button is a faint tint that doubles from 0.08 to 0.16 while pressed; a filled
    // one is opaque, so it darkens instead.
    if (!filled_)
        fill.setAlphaF(isDown() ? 0.16 : 0.08);
    else if (isDown())
        fill = fill.darker(115);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
    const QColor glyph = QColor::fromRgba(filled_ ? scheme.onPrimary : scheme.onSurface);
    // A 40-pixel button gives the glyph a 22.4 box starting 8.8 from each edge, which keeps it
    // well inside the disc.
    const double inner = size_ * 0.56;
    paintStudyIcon(painter, icon_, QRectF((width() - inner) / 2, (height() - inner) / 2, inner, inner), glyph);
}

}  // namespace notes
