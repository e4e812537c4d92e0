/*
 * Paints a tile's background from the theme's colours and its pressed, hovered and focused state.
 * Entering and leaving set the hover flag and ask for a repaint, which picks the fill's opacity.
 */
#include "editor/MenuTile.h"

#include "corvelle_ui/context/SeriesTheme.h"

#include <QPainter>

namespace notes {

void MenuTile::paintSurface(QPainter& painter) {
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = QColor::fromRgba(scheme.surfaceContainerHigh);
    fill.setAlphaF(isDown() ? 0.95 : hovered_ ? 0.8 : 0.6);
    painter.setPen(QPen(QColor::fromRgba(series::withOpacity(scheme.outlineVariant, 0.6)), 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(box, 14, 14);
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(scheme.primary), 2));
        painter.setBrush(Qt::NoBrush);
        // Inset by 1 with the radius cut from 14 to 13, the ring's corners keep the border
        // corners' centres.
        painter.drawRoundedRect(box.adjusted(1, 1, -1, -1), 13, 13);
    }
}

void MenuTile::enterEvent(QEnterEvent* event) {
    hovered_ = true;
    update();
    QAbstractButton::enterEvent(event);
}

void MenuTile::leaveEvent(QEvent* event) {
    hovered_ = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace notes
