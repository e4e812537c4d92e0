#pragma once

// Small canvas nodes shared by the canvas tests: a flat box, a page of "strokes" and a
// stroke being written that marks only its newest segment.

#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/canvas/CanvasNode.h"

#include <QPainter>
#include <QPen>
#include <QStringList>

namespace canvas_test {

class BoxNode : public series::CanvasNode {
public:
    BoxNode(QRectF bounds, QColor color, series::PointerPolicy policy = series::PointerPolicy::Opaque)
        : color_(color) {
        setBounds(bounds);
        setPointerPolicy(policy);
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override { painter.fillRect(bounds(), color_); }

private:
    QColor color_;
};

// Rows of short strokes over the bounds.
class StrokesNode : public series::CanvasNode {
public:
    StrokesNode(QRectF bounds, int strokes) : strokes_(strokes) {
        setBounds(bounds);
        setPointerPolicy(series::PointerPolicy::Ignore);
    }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        painter.setPen(QPen(QColor(27, 38, 49), 1.6, Qt::SolidLine, Qt::RoundCap));
        const QRectF b = bounds();
        for (int i = 0; i < strokes_; ++i) {
            const qreal x = b.left() + 10 + (i % 40) * (b.width() - 20) / 40;
            const qreal y = b.top() + 12 + (i / 40) * 14;
            painter.drawLine(QPointF(x, y), QPointF(x + 6, y + 7));
        }
    }

private:
    int strokes_;
};

// The stroke being written: each new point marks only the new segment.
class LiveNode : public series::CanvasNode {
public:
    explicit LiveNode(QRectF bounds, qreal width = 3) : width_(width) {
        setBounds(bounds);
        setLive(true);
        setPointerPolicy(series::PointerPolicy::Ignore);
    }
    QRectF segmentRect(QPointF a, QPointF b) const {
        const qreal r = width_ / 2 + 1;
        return QRectF(a, b).normalized().adjusted(-r, -r, r, r);
    }
    void addPoint(QPointF p) {
        points_.append(p);
        if (points_.size() >= 2)
            markNeedsPaint(segmentRect(points_[points_.size() - 2], p));
    }
    const QList<QPointF>& points() const { return points_; }
    void paint(QPainter& painter, const series::CanvasPaintContext&) override {
        painter.setPen(QPen(Qt::blue, width_, Qt::SolidLine, Qt::RoundCap));
        for (int i = 1; i < points_.size(); ++i)
            painter.drawLine(points_[i - 1], points_[i]);
    }

private:
    qreal width_;
    QList<QPointF> points_;
};

}  // namespace canvas_test
