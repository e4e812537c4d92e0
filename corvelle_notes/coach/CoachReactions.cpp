/*
 * Holds the names of the chat reactions and draws each one as vector shapes. paintCoachReaction()
 * looks the name up, maps a 24 × 24 grid onto the target square and calls the matching drawing
 * function. Those functions work in grid units and set their own pens and brushes, so the size and
 * place of the picture are decided in one spot.
 */
#include "coach/CoachReactions.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace notes {

// The position in this list selects the picture in paintCoachReaction(), so reordering names means
// reordering the cases there.
const QStringList& coachReactionNames() {
    static const QStringList names{QStringLiteral("heart"), QStringLiteral("like"), QStringLiteral("laugh"),
                                   QStringLiteral("wow"), QStringLiteral("fire")};
    return names;
}

bool isCoachReaction(const QString& name) { return coachReactionNames().contains(name); }

namespace {

const QColor kFaceFill(0xFF, 0xC9, 0x3C);
// Also outlines the thumb, so a change shows in three pictures.
const QColor kFaceLine(0x8A, 0x5A, 0x00);

// The pictures are drawn on a 24 × 24 grid.
void heart(QPainter& p) {
    QPainterPath path;
    path.moveTo(12, 21);
    // The outline starts at the bottom tip, climbs the left side to the notch at (12, 5.8) and
    // returns on the right. The halves mirror about x = 12: each x on one side pairs with 24 - x
    // on the other, as 1.5 with 22.5, so edit both together.
    path.cubicTo(5, 16, 1.5, 12.5, 1.5, 8.2);
    path.cubicTo(1.5, 5, 4, 2.8, 6.9, 2.8);
    path.cubicTo(9, 2.8, 10.9, 4, 12, 5.8);
    path.cubicTo(13.1, 4, 15, 2.8, 17.1, 2.8);
    path.cubicTo(20, 2.8, 22.5, 5, 22.5, 8.2);
    path.cubicTo(22.5, 12.5, 19, 16, 12, 21);
    QLinearGradient fill(0, 3, 0, 21);
    fill.setColorAt(0, QColor(0xFF, 0x5A, 0x6E));
    fill.setColorAt(1, QColor(0xE0, 0x1E, 0x3C));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(path);
    // A half-transparent white spot for shine; it needs the red shape under it.
    p.setBrush(QColor(255, 255, 255, 110));
    p.drawEllipse(QRectF(5, 5.5, 4, 3));
}

void thumbUp(QPainter& p) {
    const QColor skin(0xFF, 0xC9, 0x3C);
    p.setPen(QPen(kFaceLine, 1.1, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(skin);
    // The cuff.
    p.drawRoundedRect(QRectF(2.5, 10, 4.5, 11), 1.2, 1.2);
    // The hand with its raised thumb.
    QPainterPath hand;
    hand.moveTo(8, 10.5);
    hand.lineTo(11.5, 3.5);
    hand.cubicTo(12.2, 2.2, 14.6, 2.6, 14.3, 4.6);
    hand.lineTo(13.6, 9);
    hand.lineTo(19.5, 9);
    hand.cubicTo(21.2, 9, 22, 10.4, 21.6, 11.8);
    hand.lineTo(19.8, 19.4);
    hand.cubicTo(19.5, 20.5, 18.6, 21, 17.6, 21);
    hand.lineTo(8, 21);
    hand.closeSubpath();
    p.drawPath(hand);
    // The two lines part the fingers and stop just inside the hand's slanted right edge, which is
    // near x = 21.3 at y = 13 and 20.4 at y = 17.
    p.drawLine(QPointF(14.5, 13), QPointF(21, 13));
    p.drawLine(QPointF(14.5, 17), QPointF(20.2, 17));
}

// The opaque disc under both faces, so it has to be drawn before their features. It leaves its own
// pen and brush set, and the callers replace them.
void face(QPainter& p) {
    // The light centre lies up and left of the disc's centre at (12, 12), which makes the face
    // look round.
    QRadialGradient fill(QPointF(10, 8), 13);
    fill.setColorAt(0, QColor(0xFF, 0xE0, 0x7A));
    fill.setColorAt(1, kFaceFill);
    p.setPen(QPen(kFaceLine, 0.9));
    p.setBrush(fill);
    p.drawEllipse(QRectF(2, 2, 20, 20));
}

void laugh(QPainter& p) {
    face(p);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(0x4A, 0x30, 0x00), 1.4, Qt::SolidLine, Qt::RoundCap));
    // Eyes closed with joy.
    p.drawArc(QRectF(6.5, 8, 4, 3.6), 0, 180 * 16);
    p.drawArc(QRectF(13.5, 8, 4, 3.6), 0, 180 * 16);
    // The open mouth.
    QPainterPath mouth;
    mouth.moveTo(6.5, 13);
    mouth.lineTo(17.5, 13);
    mouth.cubicTo(17.5, 17.5, 14.8, 19.5, 12, 19.5);
    mouth.cubicTo(9.2, 19.5, 6.5, 17.5, 6.5, 13);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x6B, 0x1E, 0x1E));
    p.drawPath(mouth);
    p.setBrush(QColor(0xFF, 0x7A, 0x8A));
    // The tongue goes over the mouth and ends at y = 19.2, just above the mouth's lowest point at
    // 19.5.
    p.drawEllipse(QRectF(9.5, 16.2, 5, 3));
}

void wow(QPainter& p) {
    face(p);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x4A, 0x30, 0x00));
    p.drawEllipse(QRectF(7.2, 7.5, 2.6, 3.4));
    p.drawEllipse(QRectF(14.2, 7.5, 2.6, 3.4));
    p.setBrush(QColor(0x6B, 0x1E, 0x1E));
    p.drawEllipse(QRectF(9.6, 13, 4.8, 5.8));
    // Raised brows.
    p.setPen(QPen(QColor(0x4A, 0x30, 0x00), 1.1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Runs from 30° to 150°, just the top of the ellipse, so the brow is a shallow bow.
    p.drawArc(QRectF(6.5, 4.6, 4, 2.6), 30 * 16, 120 * 16);
    p.drawArc(QRectF(13.5, 4.6, 4, 2.6), 30 * 16, 120 * 16);
}

void flame(QPainter& p) {
    QPainterPath outer;
    outer.moveTo(12, 22);
    outer.cubicTo(6.5, 22, 3.8, 18.4, 3.8, 14.6);
    outer.cubicTo(3.8, 10.4, 7, 8, 8.2, 4.2);
    outer.cubicTo(10, 6, 10.4, 8, 10.2, 9.6);
    outer.cubicTo(12.6, 7.6, 13.8, 4.6, 13.2, 1.8);
    outer.cubicTo(17.6, 4.6, 20.2, 9.4, 20.2, 14.6);
    outer.cubicTo(20.2, 18.6, 17.2, 22, 12, 22);
    QLinearGradient fill(0, 2, 0, 22);
    fill.setColorAt(0, QColor(0xFF, 0x8A, 0x1E));
    fill.setColorAt(1, QColor(0xE8, 0x36, 0x0E));
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawPath(outer);
    QPainterPath inner;
    inner.moveTo(12, 21);
    inner.cubicTo(9.2, 21, 7.8, 19.2, 7.8, 17.2);
    inner.cubicTo(7.8, 14.8, 9.8, 13.4, 10.6, 11.2);
    inner.cubicTo(11.8, 12.4, 12.2, 13.6, 12, 14.6);
    inner.cubicTo(13.4, 13.8, 14.2, 12.6, 14.4, 11.4);
    inner.cubicTo(15.8, 13, 16.2, 15, 16.2, 17.2);
    inner.cubicTo(16.2, 19.4, 14.6, 21, 12, 21);
    // Painted over the outer flame; its base at y = 21 leaves a rim of the darker colour below.
    p.setBrush(QColor(0xFF, 0xD8, 0x4A));
    p.drawPath(inner);
}

}  // namespace

void paintCoachReaction(QPainter& painter, const QRectF& box, const QString& name) {
    const int index = int(coachReactionNames().indexOf(name));
    if (index < 0)
        return;
    // The shorter side sets the scale, so the picture is never stretched. A box of 48 × 32 at the
    // origin gives side 32, an offset of (8, 0) and a scale of 1.33.
    const double side = std::min(box.width(), box.height());
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.center().x() - side / 2, box.center().y() - side / 2);
    painter.scale(side / 24.0, side / 24.0);
    // The cases follow the order of coachReactionNames(). The last name falls to default, and so
    // would a name appended after it.
    switch (index) {
    case 0: heart(painter); break;
    case 1: thumbUp(painter); break;
    case 2: laugh(painter); break;
    case 3: wow(painter); break;
    default: flame(painter); break;
    }
    // Undoes the scale, pens and brushes, so the caller's painter is as it was.
    painter.restore();
}

}  // namespace notes
