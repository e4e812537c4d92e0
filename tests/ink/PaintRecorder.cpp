/*
 * Captures what a QPainter draws through a paint engine that rasterises nothing and appends one
 * PaintOp per primitive. QPainter reports state changes to updateState, which keeps the latest
 * pen, brush, transform and clip flag; the draw methods stamp these onto their ops through base.
 * PaintRecorder owns the engine, hands it to QPainter and reads the list back, so the list
 * outlives the painter but not the recorder.
 */
#include "PaintRecorder.h"

#include <QPixmap>

namespace testing_support {
namespace {

class RecordingEngine : public QPaintEngine {
public:
    // With all features claimed, QPainter has nothing to emulate: shapes arrive in logical
    // coordinates and the transform comes separately through updateState.
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}

    QList<PaintOp> ops;

    // QPainter refuses to start if this returns false. The list is not cleared here, so a second
    // painter on the same recorder appends to it.
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    Type type() const override { return QPaintEngine::User; }

    void updateState(const QPaintEngineState& state) override {
        // Fields without a dirty flag keep their earlier value, so a pen set once is stamped on
        // all later ops until it changes.
        const auto flags = state.state();
        if (flags & DirtyPen) pen_ = state.pen();
        if (flags & DirtyBrush) brush_ = state.brush();
        if (flags & DirtyTransform) transform_ = state.transform();
        if (flags & (DirtyClipPath | DirtyClipRegion | DirtyClipEnabled)) clipped_ = state.isClipEnabled();
    }

    void drawLines(const QLineF* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            PaintOp op = base(PaintOp::Line);
            op.line = lines[i];
            ops.append(op);
        }
    }
    void drawLines(const QLine* lines, int count) override {
        for (int i = 0; i < count; ++i) {
            PaintOp op = base(PaintOp::Line);
            op.line = QLineF(lines[i]);
            ops.append(op);
        }
    }
    void drawEllipse(const QRectF& rect) override {
        PaintOp op = base(PaintOp::Ellipse);
        op.rect = rect;
        ops.append(op);
    }
    void drawRects(const QRectF* rects, int count) override {
        for (int i = 0; i < count; ++i) {
            PaintOp op = base(PaintOp::Rect);
            op.rect = rects[i];
            ops.append(op);
        }
    }
    void drawPath(const QPainterPath& path) override {
        PaintOp op = base(PaintOp::Path);
        op.path = path;
        ops.append(op);
    }
    // The points are copied because the array is only lent for the call. The draw mode is dropped,
    // so an open polyline is recorded as a Polygon too.
    void drawPolygon(const QPointF* points, int count, PolygonDrawMode) override {
        PaintOp op = base(PaintOp::Polygon);
        op.polygon = QPolygonF(QList<QPointF>(points, points + count));
        ops.append(op);
    }
    void drawPixmap(const QRectF& target, const QPixmap&, const QRectF&) override {
        PaintOp op = base(PaintOp::Image);
        op.rect = target;
        ops.append(op);
    }
    void drawImage(const QRectF& target, const QImage&, const QRectF&, Qt::ImageConversionFlags) override {
        PaintOp op = base(PaintOp::Image);
        op.rect = target;
        ops.append(op);
    }

private:
    PaintOp base(PaintOp::Kind kind) const {
        PaintOp op{};
        op.kind = kind;
        op.pen = pen_;
        op.brush = brush_;
        op.transform = transform_;
        op.clipped = clipped_;
        return op;
    }

    QPen pen_;
    QBrush brush_;
    QTransform transform_;
    bool clipped_ = false;
};

}  // namespace

PaintRecorder::PaintRecorder(QSize size) : size_(size), engine_(std::make_unique<RecordingEngine>()) {}
PaintRecorder::~PaintRecorder() = default;

QPaintEngine* PaintRecorder::paintEngine() const { return engine_.get(); }

// The cast holds because the constructor always creates a RecordingEngine. The reference also
// shows ops drawn later.
const QList<PaintOp>& PaintRecorder::ops() const { return static_cast<RecordingEngine*>(engine_.get())->ops; }

QList<PaintOp> PaintRecorder::ops(PaintOp::Kind kind) const {
    QList<PaintOp> result;
    for (const PaintOp& op : ops()) {
        if (op.kind == kind) result.append(op);
    }
    return result;
}

int PaintRecorder::metric(PaintDeviceMetric metric) const {
    switch (metric) {
    case PdmWidth: return size_.width();
    case PdmHeight: return size_.height();
    // Multiplying first matters, as 254 / 960 alone is 0 in integers. A width of 2000 gives 508000
    // / 960 = 529 mm, that is 25.4 mm per inch at 96 dpi.
    case PdmWidthMM: return size_.width() * 254 / 960;
    case PdmHeightMM: return size_.height() * 254 / 960;
    case PdmNumColors: return INT_MAX;
    case PdmDepth: return 32;
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY: return 96;
    case PdmDevicePixelRatio: return 1;
    case PdmDevicePixelRatioScaled: return static_cast<int>(QPaintDevice::devicePixelRatioFScale());
    default: return 0;
    }
}

}  // namespace testing_support
