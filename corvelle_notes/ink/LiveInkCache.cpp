#include "ink/LiveInkCache.h"

#include "ink/Highlighter.h"
#include "ink/LinePattern.h"
#include "ink/PathContours.h"
#include "ink/PenStroke.h"
#include "ink/RasterLayer.h"
#include "ink/RoundPen.h"
#include "model/Ink.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <limits>
#include <span>
#include <tuple>

namespace notes {

namespace {

bool samePoint(const std::optional<QPointF>& kept, const QPointF& point) {
    return kept && kept->x() == point.x() && kept->y() == point.y();
}

template <typename T>
std::span<const T> spanOf(const QList<T>& list) {
    return {list.constData(), size_t(list.size())};
}

// The entries from..to (inclusive) of a parallel list, cut to what the list holds.
template <typename T>
std::span<const T> rangeOf(const QList<T>& list, qsizetype from, qsizetype to) {
    if (from >= list.size())
        return {};
    const qsizetype end = std::min(to + 1, list.size());
    return {list.constData() + from, size_t(end - from)};
}

// The round pen's outline of the points from..to (inclusive), going on in the direction of
// travel before `from` when the stroke was already painted up to there; at the pen's own
// tolerance unless one is given. Without `startTip` it leaves out the circle at `from`,
// which the part painted before holds.
QPainterPath roundOutline(const QList<QPointF>& points, const QList<double>& pressures, qsizetype from,
                          qsizetype to, double width, PenKind kind, std::optional<double> tolerance = {},
                          bool startTip = true) {
    std::optional<double> initialDirection;
    if (from >= 1) {
        const QPointF step = points[from] - points[from - 1];
        initialDirection = std::atan2(step.y(), step.x());
    }
    const auto pointRange = rangeOf(points, from, to);
    const auto pressureRange = rangeOf(pressures, from, to);
    return tolerance ? roundPenPath(pointRange, pressureRange, width, kind, initialDirection, *tolerance, startTip)
                     : roundPenPath(pointRange, pressureRange, width, kind, initialDirection);
}

}  // namespace

bool LiveInkCache::supportsSplit(const Ink& ink) {
    if (!ink.smooth() || ink.cover())
        return false;
    const LineMode mode = ink.lineStyle().mode;
    if (mode == LineMode::outline)
        return false;
    const bool solid = mode == LineMode::solid;
    if (ink.marker()) {
        if (!solid)
            return false;
    } else {
        switch (ink.penKind()) {
        case PenKind::pen:
        case PenKind::ballpoint:
        case PenKind::fountain:
        case PenKind::brush:
        case PenKind::pencil:
        case PenKind::crayon:
        case PenKind::permanent:
            break;
        default:
            return false;
        }
    }
    return solid || mode == LineMode::fine || mode == LineMode::coarse || mode == LineMode::wave;
}

void LiveInkCache::reset() {
    ++generation_;
    ++resets_;
    pictures_.clear();
    tailRuns_.clear();
    wave_.reset();
    dashCursor_.reset();
    lastDashSegment_ = 0;
    boundsIndex_ = 0;
    stableEnd_ = 0;
    sourceCount_ = 0;
    sourceFirst_.reset();
    sourceLast_.reset();
    sourceSecondLast_.reset();
    pointBounds_.reset();
    geometry_.reset();
    pigment_.reset();
    tailOutline_.reset();
    pieceOutlines_.clear();
    finestTolerance_ = std::numeric_limits<double>::infinity();
}

void LiveInkCache::readLook(const Ink& ink) {
    // The look never changes for one stroke; it is read again on every fresh start.
    split_ = supportsSplit(ink);
    marker_ = ink.marker();
    blendsWithPaper_ = ink.blendsWithPaper();
    grainPen_ = penKindDrawsStamps(ink.penKind());
    roundPen_ = ink.penKind() == PenKind::pen || ink.penKind() == PenKind::ballpoint;
    // The radius at the highest pressure over the width (roundPenRadius).
    reachFactor_ = roundPen_ ? penWidthFactor(ink.penKind(), std::numeric_limits<double>::max()) / 2 : 0;
    width_ = ink.width();
    kind_ = ink.penKind();
    color_ = QColor::fromRgba(ink.color());
}

void LiveInkCache::prepare(const Ink& ink) {
    if (ink_ != &ink) {
        reset();
        ink_ = &ink;
        readLook(ink);
    }
    const QList<QPointF>& points = ink.points.items();
    const qsizetype n = points.size();
    if (n == 0) {
        if (sourceCount_ > 0)
            reset();
        return;
    }
    if (n < sourceCount_ ||
        (sourceCount_ > 0 &&
         (!samePoint(sourceFirst_, points[0]) || !samePoint(sourceLast_, points[sourceCount_ - 1]) ||
          (sourceCount_ > 1 && !samePoint(sourceSecondLast_, points[sourceCount_ - 2])))))
        reset();

    if (sourceCount_ == 0)
        readLook(ink);

    geometry_.update(spanOf(points), spanOf(ink.pressures.items()), spanOf(ink.nibs.items()));
    sourceCount_ = n;
    sourceFirst_ = points[0];
    sourceLast_ = points[n - 1];
    if (n >= 2)
        sourceSecondLast_ = points[n - 2];
    else
        sourceSecondLast_.reset();

    // Bounds grow by the new points; the last one (two for a marker) may still move.
    const QList<QPointF>& geometryPoints = geometry_.points();
    const qsizetype count = geometryPoints.size();
    for (qsizetype i = boundsIndex_; i < count; ++i) {
        const QPointF p = geometryPoints[i];
        if (!pointBounds_) {
            pointBounds_ = QRectF(p, QSizeF(0, 0));
        } else {
            QRectF& r = *pointBounds_;
            r.setLeft(std::min(r.left(), p.x()));
            r.setRight(std::max(r.right(), p.x()));
            r.setTop(std::min(r.top(), p.y()));
            r.setBottom(std::max(r.bottom(), p.y()));
        }
    }
    boundsIndex_ = std::max<qsizetype>(0, count - 1 - (marker_ ? 1 : 0));

    if (!split_)
        return;

    const LineStyle& line = ink.lineStyle();
    if (line.mode == LineMode::wave) {
        if (!wave_)
            wave_.emplace(line.waveLength);
        wave_->update(geometry_);
    } else if (line.mode != LineMode::solid) {
        if (!dashCursor_) {
            const DashLengths lengths = dashLengthsOf(line.mode, width_);
            dashCursor_.emplace(lengths.dash, lengths.gap);
        }
        for (qsizetype i = lastDashSegment_ + 1; i <= count - 2; ++i) {
            dashCursor_->segment(geometry_, i, [&](LiveDashRun&& run) { recordRun(ink, run); });
            lastDashSegment_ = i;
        }
        tailRuns_.clear();
        LiveDashCursor tail = dashCursor_->copy();
        if (count >= 2)
            tail.segment(geometry_, count - 1, [&](LiveDashRun&& run) { tailRuns_.append(std::move(run)); });
        if (!tail.run().isEmpty())
            tailRuns_.append(tail.run());
        return;
    }

    const qsizetype limit = wave_ ? wave_->stableCount() : std::max<qsizetype>(0, count - 1 - (marker_ ? 1 : 0));
    while (stableEnd_ + kChunkSegments < limit) {
        recordChunk(ink);
        stableEnd_ += kChunkSegments;
        ++generation_;
    }
}

void LiveInkCache::recordChunk(const Ink& ink) {
    const qsizetype from = stableEnd_;
    const qsizetype to = stableEnd_ + kChunkSegments;
    if (localTail()) {
        // The outline the pen painter fills for these points when it records them at the
        // page's own scale (every point up to `to` is there: the chunk lies before the end).
        QPainterPath outline;
        if (width_ > 0 && std::isfinite(width_))
            outline = roundOutline(geometry_.points(), geometry_.pressures(), from, to, width_, ink.penKind());
        pictures_.append(LiveInkPicture(std::move(outline), localPaint()));
        return;
    }
    if (!grainPen_) {
        QPicture picture;
        {
            QPainter recorder(&picture);
            recorder.setRenderHint(QPainter::Antialiasing);
            draw(recorder, ink, from, to, &pigment_);
        }
        pictures_.append(LiveInkPicture(std::move(picture)));
        return;
    }
    // Keep the piece's own copy of what it draws, with the pigment cursor as it was at
    // its start; lay the particles once to carry the live cursor on.
    const bool useWave = wave_ && !wave_->points().isEmpty();
    const QList<QPointF>& points = useWave ? wave_->points() : geometry_.points();
    const QList<double>& pressures = wave_ ? wave_->pressures() : geometry_.pressures();
    const QList<QPointF>& nibs = wave_ ? wave_->nibs() : geometry_.nibs();
    const qsizetype first = std::max<qsizetype>(0, from - 1);
    auto piece = std::make_shared<const std::tuple<QList<QPointF>, QList<double>, QList<QPointF>>>(
        points.mid(first, to + 1 - first), pressures.mid(first, to + 1 - first), nibs.mid(first, to + 1 - first));
    const QColor paint = localPaint();
    const PenKind kind = ink.penKind();
    const double width = width_;
    const PigmentCursor start = pigment_;
    const qsizetype offset = from - first;
    auto replay = [piece, paint, kind, width, start, offset](QPainter& canvas, PigmentCursor* pigment) {
        const auto& [piecePoints, piecePressures, pieceNibs] = *piece;
        PenStrokeOptions options;
        if (offset > 0 && piecePoints.size() > offset) {
            const QPointF step = piecePoints[offset] - piecePoints[offset - 1];
            options.initialDirection = std::atan2(step.y(), step.x());
        }
        options.nibs = rangeOf(pieceNibs, offset, piecePoints.size() - 1);
        options.pressures = rangeOf(piecePressures, offset, piecePoints.size() - 1);
        options.pencilEndCap = false;
        options.pigment = pigment;
        options.wetInk = true;
        PigmentCursor own = start;
        if (!options.pigment)
            options.pigment = &own;
        paintPenStroke(canvas, rangeOf(piecePoints, offset, piecePoints.size() - 1), paint, width, kind,
                       options);
    };
    {
        QImage sink(1, 1, QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&sink);
        replay(painter, &pigment_);
    }
    pictures_.append(LiveInkPicture([replay](QPainter& canvas) { replay(canvas, nullptr); }));
}

void LiveInkPicture::play(QPainter& canvas) const {
    if (color_.isValid()) {
        fillStrokePath(canvas, outline_, color_);
        return;
    }
    if (replay_) {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing);
        replay_(canvas);
        canvas.restore();
        return;
    }
    canvas.drawPicture(0, 0, picture_);
}

void LiveInkCache::recordRun(const Ink& ink, const LiveDashRun& run) {
    QPicture picture;
    {
        QPainter recorder(&picture);
        recorder.setRenderHint(QPainter::Antialiasing);
        drawRun(recorder, ink, run);
    }
    pictures_.append(LiveInkPicture(std::move(picture)));
    ++generation_;
}

void LiveInkCache::paint(QPainter& canvas, const Ink& ink) {
    prepare(ink);
    if (!groupedOpacity()) {
        paintStable(canvas);
        paintTail(canvas, ink);
        return;
    }
    RasterLayer layer(canvas, opacityBounds());
    if (layer.isEmpty())
        return;
    paintStable(layer.painter());
    paintTail(layer.painter(), ink);
    canvas.save();
    canvas.setCompositionMode(blendsWithPaper_ ? QPainter::CompositionMode_Multiply
                                               : QPainter::CompositionMode_SourceOver);
    layer.drawOnto(canvas, opacity());
    canvas.restore();
}

void LiveInkCache::paintStable(QPainter& canvas) const {
    for (const LiveInkPicture& picture : pictures_)
        picture.play(canvas);
}

void LiveInkCache::paintTail(QPainter& canvas, const Ink& ink) {
    if (geometry_.points().isEmpty())
        return;
    if (!dashCursor_) {
        PigmentCursor pigment = pigment_.copy();
        const qsizetype drawnCount = wave_ && !wave_->points().isEmpty() ? wave_->points().size()
                                                                         : geometry_.points().size();
        qsizetype from = split_ ? stableEnd_ : 0;
        if (localTail()) {
            drawLocalTail(canvas, from, firstReachingPoint(canvas, from, drawnCount - 1), drawnCount - 1, false);
            return;
        }
        draw(canvas, ink, from, drawnCount - 1, &pigment, true);
        return;
    }
    if (geometry_.points().size() == 1) {
        LiveDashRun dot;
        dot.points = geometry_.points();
        dot.pressures = geometry_.pressures();
        dot.nibs = geometry_.nibs();
        drawRun(canvas, ink, dot);
        return;
    }
    for (const LiveDashRun& run : tailRuns_)
        drawRun(canvas, ink, run);
}

void LiveInkCache::drawLocalTail(QPainter& canvas, qsizetype base, qsizetype from, qsizetype to,
                                 bool afterPieces) {
    const QList<QPointF>& points = geometry_.points();
    base = std::max<qsizetype>(0, base);
    from = std::max(base, from);
    to = std::min(to, points.size() - 1);
    if (from > to)
        return;
    // After pieces the circle at the first point is a piece's own last one, or lies where
    // the painter cannot show it.
    const bool startTip = !afterPieces || from == 0;
    // The finest outline any painter asked for since the stroke began: painters of the
    // same stroke at other scales then share one outline of the same points.
    finestTolerance_ = std::min(finestTolerance_, outlineTolerance(canvas));
    // An outline from an earlier point draws the same inside this painter's clip (the points
    // from `base` to `from` cannot reach it), so the last one is kept while it covers this
    // one and starts no earlier than what this painter leaves to its pictures or pieces.
    if (!tailOutline_ || tailOutline_->generation != generation_ || tailOutline_->sourceCount != sourceCount_ ||
        tailOutline_->to != to || tailOutline_->from > from || tailOutline_->from < base ||
        tailOutline_->tolerance > finestTolerance_ || tailOutline_->afterPieces != afterPieces) {
        ++tailOutlinesBuilt_;
        tailOutline_ = TailOutline{generation_, sourceCount_, from, to, finestTolerance_, afterPieces,
                                   roundOutline(points, geometry_.pressures(), from, to, width_, kind_,
                                                finestTolerance_, startTip)};
    }
    fillStrokePath(canvas, tailOutline_->path, localPaint());
}

void LiveInkCache::paintLocalTail(QPainter& canvas, qsizetype from) {
    const qsizetype last = geometry_.points().size() - 1;
    if (last < 0 || !localTail() || !(width_ > 0) || !std::isfinite(width_))
        return;
    drawLocalTail(canvas, from, firstReachingPoint(canvas, from, last), last, true);
}

const QPainterPath& LiveInkCache::pieceOutline(qsizetype from, qsizetype to, double tolerance) {
    static const QPainterPath kNone;
    // Only finished points: every one but the last stays as it is while points are appended.
    if (from < 0 || from > to || to >= geometry_.points().size() - 1 || !localTail())
        return kNone;
    finestTolerance_ = std::min(finestTolerance_, tolerance);
    PieceOutline& piece = pieceOutlines_[from];
    if (piece.path.isEmpty() || piece.to != to || piece.tolerance > finestTolerance_) {
        ++pieceOutlinesBuilt_;
        piece.to = to;
        piece.tolerance = finestTolerance_;
        piece.path = localOutline(from, to, finestTolerance_);
    }
    return piece.path;
}

QPainterPath LiveInkCache::localOutline(qsizetype from, qsizetype to, double tolerance) const {
    const QList<QPointF>& points = geometry_.points();
    from = std::max<qsizetype>(0, from);
    to = std::min(to, points.size() - 1);
    if (from > to || !(width_ > 0) || !std::isfinite(width_))
        return {};
    return roundOutline(points, geometry_.pressures(), from, to, width_, kind_, tolerance, from == 0);
}

QColor LiveInkCache::localPaint() const {
    QColor paint = color_;
    if (marker_ || groupedOpacity())
        paint.setAlpha(255);
    return paint;
}

bool LiveInkCache::localTail() const {
    return ink_ && split_ && roundPen_ && !marker_ && !blendsWithPaper_ && !wave_ && !dashCursor_;
}

qsizetype LiveInkCache::firstReachingPoint(const QPainter& canvas, qsizetype from, qsizetype to) const {
    // Only raster devices: their pixels are all a paint can touch.
    const QList<QPointF>& points = geometry_.points();
    const std::optional<QSize> pixels = rasterDevicePixels(canvas);
    if (from < 0 || from >= to || to >= points.size() || !pixels)
        return from;
    const QTransform toDevice = canvas.deviceTransform();
    if (!toDevice.isInvertible())
        return from;
    QRectF visible = toDevice.inverted().mapRect(QRectF(QPointF(0, 0), QSizeF(*pixels)));
    if (canvas.hasClipping())
        visible &= canvas.clipBoundingRect();
    if (visible.isEmpty())
        return from;
    // Two device pixels for the anti-aliased fringe, in page units.
    const double scale = std::sqrt(std::abs(toDevice.determinant()));
    const double margin = localReach() + (scale > 0 ? 2 / scale : 0);
    const QRectF reach = visible.adjusted(-margin, -margin, margin, margin);
    // Dropping the points before `start` changes the drawing only within their bounds
    // (inflated by the reach): the outline there differs by a closed piece that lies
    // wholly inside them. So those bounds must stay clear of what can be seen.
    qsizetype start = from;
    double left = points[from].x(), right = left, top = points[from].y(), bottom = top;
    for (qsizetype i = from; i < to; ++i) {
        const QPointF p = points[i];
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
        if (left <= reach.right() && right >= reach.left() && top <= reach.bottom() && bottom >= reach.top())
            break;
        start = i;
    }
    // A first point that the outline would take as one with the point before it (closer
    // than its smallest step) moves the band after it: start before such a pair.
    while (start > from && std::hypot(points[start].x() - points[start - 1].x(),
                                      points[start].y() - points[start - 1].y()) < 0.01)
        --start;
    return start;
}


void LiveInkCache::draw(QPainter& canvas, const Ink& ink, qsizetype from, qsizetype to, PigmentCursor* pigment,
                        bool endCap) const {
    const bool useWave = wave_ && !wave_->points().isEmpty();
    const QList<QPointF>& points = useWave ? wave_->points() : geometry_.points();
    const QList<double>& pressures = wave_ ? wave_->pressures() : geometry_.pressures();
    const QList<QPointF>& nibs = wave_ ? wave_->nibs() : geometry_.nibs();
    if (points.isEmpty())
        return;
    from = std::max<qsizetype>(0, from);
    to = std::min(to, points.size() - 1);
    if (from > to)
        return;
    if (marker_ && ink.lineStyle().mode == LineMode::solid) {
        paintHighlighter(canvas, spanOf(points), localPaint(), width_, from, to);
        return;
    }
    PenStrokeOptions options;
    if (from >= 1) {
        const QPointF step = points[from] - points[from - 1];
        options.initialDirection = std::atan2(step.y(), step.x());
    }
    options.nibs = rangeOf(nibs, from, to);
    options.line = split_ ? LineStyle{} : ink.lineStyle();
    options.pencilEndCap = endCap;
    options.pigment = pigment;
    options.pressures = rangeOf(pressures, from, to);
    options.wetInk = true;
    paintPenStroke(canvas, rangeOf(points, from, to), localPaint(), width_, ink.penKind(), options);
}

void LiveInkCache::drawRun(QPainter& canvas, const Ink& ink, const LiveDashRun& run) const {
    PenStrokeOptions options;
    options.nibs = spanOf(run.nibs);
    options.pressures = spanOf(run.pressures);
    options.wetInk = true;
    paintPenStroke(canvas, spanOf(run.points), localPaint(), width_, ink.penKind(), options);
}

bool LiveInkCache::groupedOpacity() const {
    if (!ink_)
        return false;
    if (blendsWithPaper_)
        return true;
    return split_ && !dashCursor_ && color_.alpha() < 255 && !grainPen_;
}

double LiveInkCache::opacity() const {
    if (!groupedOpacity())
        return 1.0;
    return marker_ ? 0.28 : color_.alpha() / 255.0;
}

QRectF LiveInkCache::bounds() const {
    const double width = ink_ ? width_ : 1.0;
    const double margin = 5 * width + 2;
    return pointBounds_.value_or(QRectF()).adjusted(-margin, -margin, margin, margin);
}

QRectF LiveInkCache::opacityBounds() const {
    const double amplitude = wave_ ? 0.16 * wave_->wavelength() : 0.0;
    return bounds().adjusted(-amplitude, -amplitude, amplitude, amplitude);
}

}  // namespace notes
