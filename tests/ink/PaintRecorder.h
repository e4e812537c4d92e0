#pragma once

#include <QBrush>
#include <QLineF>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainterPath>
#include <QPen>
#include <QRectF>
#include <QTransform>
#include <memory>

namespace testing_support {

// One drawing call as the painter handed it to the device, with the state in force.
struct PaintOp {
    enum Kind { Line, Ellipse, Path, Polygon, Rect, Image };
    Kind kind;
    QLineF line;         // Line
    QRectF rect;         // Ellipse, Rect, Image target
    QPainterPath path;   // Path
    QPolygonF polygon;   // Polygon
    QPen pen;
    QBrush brush;
    QTransform transform;
    bool clipped = false;
};

// A paint device that records the drawing calls made on it instead of rasterising
// them, so tests can check the exact geometry a painter draws.
class PaintRecorder : public QPaintDevice {
public:
    explicit PaintRecorder(QSize size = {2000, 2000});
    ~PaintRecorder() override;

    QPaintEngine* paintEngine() const override;
    const QList<PaintOp>& ops() const;
    QList<PaintOp> ops(PaintOp::Kind kind) const;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    QSize size_;
    std::unique_ptr<QPaintEngine> engine_;
};

}  // namespace testing_support
