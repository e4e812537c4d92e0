/*
 * Keeps an angle label over the line being drawn. setLine stores the stroke and the look, refresh
 * turns them into text, a transform and bounds, and paint draws only what refresh left in label_.
 * A new setLine, a tick of the repaint counter and a change of the host's view transform each lead
 * to refresh, which reads the stroke's end points again.
 */
#include "editor/StraightLineAngleNode.h"

#include "editor/EditorObservables.h"
#include "editor/NoteDegrees.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "design/SelectionSurface.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

namespace notes {

StraightLineAngleNode::StraightLineAngleNode(RepaintCounter* repaint) : repaint_(repaint) {
    setPointerPolicy(series::PointerPolicy::Ignore);
    setLive(true);
}

StraightLineAngleNode::~StraightLineAngleNode() {
    // Both lambdas capture this and were connected without a context object, so Qt would not drop
    // them with the node; a later signal would call refresh on a destroyed object.
    QObject::disconnect(repaintConnection_);
    QObject::disconnect(viewConnection_);
}

void StraightLineAngleNode::hostChanged() {
    QObject::disconnect(viewConnection_);
    viewConnection_ = {};
    if (host())
        viewConnection_ = QObject::connect(host(), &series::CanvasHost::viewTransformChanged, [this] { refresh(); });
}

void StraightLineAngleNode::setLine(InkPtr ink, double pageScale, bool darkTheme, QRgb onSurface) {
    // The ticks matter only while there is a line to follow.
    if (ink && repaint_ && !repaintConnection_) {
        repaintConnection_ = QObject::connect(repaint_, &RepaintCounter::changed, [this] { refresh(); });
    } else if (!ink && repaintConnection_) {
        QObject::disconnect(repaintConnection_);
        repaintConnection_ = {};
    }
    ink_ = std::move(ink);
    pageScale_ = pageScale;
    dark_ = darkTheme;
    onSurface_ = onSurface;
    refresh();
}

void StraightLineAngleNode::refresh() {
    QString label;
    if (ink_ && ink_->points.size() >= 2) {
        const QPointF f = ink_->points.first();
        const QPointF l = ink_->points.last();
        label = QString::number(signedNoteDegrees(std::atan2(l.y() - f.y(), l.x() - f.x()))) + QStringLiteral("°");
        const double zoom = host() && host()->zoom() > 0 ? host()->zoom() : 1.0;
        // Screen lengths are divided by the zoom because the view magnifies them again. With page
        // scale 1, zoom 2 and a line from (100, 200) to (300, 100), the corner is (200 - 16, 100 -
        // 22) = (184, 78).
        const QPointF topLeft((f.x() + l.x()) / 2 * pageScale_ - kWidth / 2 / zoom,
                              std::min(f.y(), l.y()) * pageScale_ - kLift / zoom);
        // Scaling comes first, so it does not shrink the translation.
        setTransform(QTransform::fromScale(1 / zoom, 1 / zoom) * QTransform::fromTranslate(topLeft.x(), topLeft.y()));
    }
    const QRectF shown = label.isEmpty() ? QRectF() : QRectF(-12, -12, kWidth + 24, kHeight + 24);
    // The transform is already set by now, so a line that moves at a constant angle still carries
    // its label along without a repaint.
    if (label == label_ && shown == bounds())
        return;
    label_ = label;
    setBounds(shown);
    markNeedsPaint();
}

void StraightLineAngleNode::paint(QPainter& painter, const series::CanvasPaintContext&) {
    if (label_.isEmpty())
        return;
    const SelectionSurface::Look look = SelectionSurface::lookFor(dark_, onSurface_, false);
    const QRectF box(0, 0, kWidth, kHeight);
    const qreal radius = std::min(SelectionSurface::kCornerRadius, kHeight / 2);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    if (look.shadowColor.alpha() > 0) {
        // A soft shadow: a few widening translucent outlines under the surface.
        QColor shade = look.shadowColor;
        shade.setAlphaF(shade.alphaF() / 4);
        // With a blur of 16 the shapes grow by 2, 4, 6 and 8; all four overlap next to the box and
        // only the last reaches the rim, which gives the fade.
        for (int i = 1; i <= 4; ++i) {
            QPainterPath path;
            const qreal grow = look.shadowBlur * i / 8;
            path.addRoundedRect(box.translated(look.shadowOffset).adjusted(-grow, -grow, grow, grow), radius + grow,
                                radius + grow);
            painter.fillPath(path, shade);
        }
    }
    QPainterPath surface;
    surface.addRoundedRect(box, radius, radius);
    painter.fillPath(surface, look.fill);
    if (look.borderWidth > 0)
        painter.strokePath(surface, QPen(look.border, look.borderWidth));
    QFont font = painter.font();
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(box, Qt::AlignCenter, label_);
    painter.restore();
}

}  // namespace notes
