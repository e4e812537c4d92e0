#include "ink/InkPainter.h"

#include "ink/GeometryClipPath.h"
#include "ink/GraphiteParticles.h"
#include "ink/Highlighter.h"
#include "ink/InkHitTest.h"
#include "ink/InkLayerBatch.h"
#include "ink/InkRenderBounds.h"
#include "ink/LinePattern.h"
#include "ink/LiveInkCache.h"
#include "ink/NoteShapePainter.h"
#include "ink/PaperPattern.h"
#include "ink/PenStroke.h"
#include "ink/RasterLayer.h"
#include "ink/StickyPaper.h"
#include "ink/StrokeCurve.h"
#include "ink/StrokeRenderCache.h"
#include "ink/TextMeasurer.h"
#include "model/FormatError.h"

#include <QHash>
#include <QMutex>
#include <QPaintDevice>
#include <QPainter>
#include <QRawFont>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace notes {

namespace {

// ---------------------------------------------------------------------------------
// Painting from several threads.
//
// Page painters run on the UI thread and in workers (previews, exports) at the same
// time, each on a page of its own. What they share is made safe as follows, so that no
// memory is written by one thread while another reads it:
// - The stroke picture cache (StrokeRenderCache), the render bounds table and the two
//   path caches below are per thread: their entries are cheap to make again, and a
//   recorded picture cannot be replayed by two threads at once anyway.
// - The chart painter hook is written rarely and read at every chart: readers copy a
//   shared handle under a mutex and call it outside the lock.
// - The text measurer is immutable after its (thread-safe) static initialisation and
//   builds every layout per call; the fonts behind it come from Qt's font database,
//   which Qt 6 locks itself, and font engines that Qt caches per thread. Text is laid out
//   for a QImage device, which Qt allows off the GUI thread.
// - The pen textures (GraphiteParticles) keep their stamps behind a mutex of their own.
// The strokes and pages themselves are values of the painter: a worker paints a page
// (or page copy) that no other thread changes while it paints.

// ---------------------------------------------------------------------------------
// Per-stroke caches that never keep a stroke alive.

template <typename Value>
class WeakInkCache {
public:
    // The entry of the stroke, made with a default value when it has none.
    Value& entry(const InkPtr& ink) {
        auto found = entries_.find(ink.get());
        if (found != entries_.end() && found->owner.lock() == ink)
            return found->value;
        pruneIfFull();
        return entries_.insert(ink.get(), Slot{ink, Value{}})->value;
    }

private:
    struct Slot {
        std::weak_ptr<Ink> owner;
        Value value;
    };
    void pruneIfFull() {
        if (entries_.size() < pruneAt_)
            return;
        for (auto it = entries_.begin(); it != entries_.end();)
            it = it->owner.expired() ? entries_.erase(it) : std::next(it);
        pruneAt_ = std::max<qsizetype>(1024, 2 * entries_.size());
    }
    QHash<const Ink*, Slot> entries_;
    qsizetype pruneAt_ = 1024;
};

struct OutlineEntry {
    QPainterPath path;
    qint64 revision = -1;
};

WeakInkCache<OutlineEntry>& outlinePaths() {
    thread_local WeakInkCache<OutlineEntry> cache;
    return cache;
}

WeakInkCache<LiveStrokePath>& livePaths() {
    thread_local WeakInkCache<LiveStrokePath> cache;
    return cache;
}

struct ChartPainterSlot {
    QMutex mutex;
    std::shared_ptr<const NoteChartPaint> paint;
};

ChartPainterSlot& chartPainterSlot() {
    static ChartPainterSlot slot;
    return slot;
}

// The installed chart painter, or none.
std::shared_ptr<const NoteChartPaint> chartPainter() {
    ChartPainterSlot& slot = chartPainterSlot();
    const QMutexLocker lock(&slot.mutex);
    return slot.paint;
}

// ---------------------------------------------------------------------------------
// What one painter paints: the whole page, or the few items a layered pass hands a
// sub-painter (all of them visible).

struct Content {
    double width = 0;
    double height = 0;
    const NotePage* page = nullptr;  // paper, visibility and paint order; none for a part
    QList<InkPtr> ink;
    QList<NoteTextPtr> texts;

    bool isVisible(const NoteLayer& item) const { return page == nullptr || page->isVisible(item); }
};

Content pageContent(const NotePage& page) {
    return Content{page.width, page.height, &page, page.ink, page.texts};
}

void paintContent(QPainter& canvas, QSizeF size, const Content& content, const InkPainterOptions& options);

bool isOutline(const Ink& ink) { return ink.lineStyle().mode == LineMode::outline; }

// The canvas's current clip in its own coordinates; none when nothing limits it (a
// picture being recorded).
std::optional<QRectF> currentClipBounds(const QPainter& canvas) {
    if (canvas.hasClipping())
        return canvas.clipBoundingRect();
    const QPaintDevice* device = canvas.device();
    if (device == nullptr || device->devType() == QInternal::Picture || device->width() <= 0)
        return std::nullopt;
    const QTransform toDevice = canvas.deviceTransform();
    if (!toDevice.isInvertible())
        return std::nullopt;
    // Loose device bounds: some devices count logical, some device pixels.
    const double ratio = std::max(1.0, device->devicePixelRatioF());
    return toDevice.inverted().mapRect(QRectF(0, 0, device->width() * ratio, device->height() * ratio));
}

bool outsideClip(const InkPtr& ink, const std::optional<QRectF>& clip) {
    if (!clip)
        return false;
    double grow = ink->width() * 12 + 8;
    if (ink->lineStyle().mode == LineMode::wave)
        grow += 0.2 * ink->lineStyle().waveLength;
    const QRectF bounds = inkSampleBounds(ink).adjusted(-grow, -grow, grow, grow);
    // Overlap with each edge strictly past the other's opposite edge.
    return !(bounds.left() < clip->right() && bounds.right() > clip->left() && bounds.top() < clip->bottom() &&
             bounds.bottom() > clip->top());
}

QColor withAlpha(quint32 argb, double alpha) {
    QColor color = QColor::fromRgba(argb);
    color.setAlphaF(float(std::clamp(alpha, 0.0, 1.0)));
    return color;
}

QPen strokePen(const QColor& color, double width, bool squareCaps) {
    QPen pen(color, width, Qt::SolidLine, squareCaps ? Qt::SquareCap : Qt::RoundCap, Qt::RoundJoin);
    return pen;
}

bool allEqualFirst(std::span<const double> values) {
    return std::all_of(values.begin(), values.end(), [&](double v) { return v == values.front(); });
}

bool isPenOrBallpoint(PenKind kind) { return kind == PenKind::pen || kind == PenKind::ballpoint; }

// ---------------------------------------------------------------------------------
// One stroke.

// A stroke of more samples than this is painted in pieces of kPieceSegments segments,
// each piece starting where the one before it ended. The rasteriser's cost for one path
// grows with its outline times the rows it spans, and its memory with the outline, so a
// stroke of millions of points painted as one path takes seconds per point and
// gigabytes; pieces keep both to the piece. Shorter strokes are painted whole.
constexpr qsizetype kLongStrokeSamples = 2048;
constexpr qsizetype kPieceSegments = 128;

// Calls paint(from, to) for the pieces of `count` samples (inclusive ranges sharing their
// end samples), first to last.
template <typename Paint>
void forEachPiece(qsizetype count, Paint&& paint) {
    for (qsizetype from = 0; from + 1 < count; from += kPieceSegments)
        paint(from, std::min(from + kPieceSegments, count - 1));
}

// False when samples from..to, grown by `grow`, lie wholly outside the clip (none: all
// is visible): a piece off the page costs no painting.
bool pieceVisible(std::span<const QPointF> samples, qsizetype from, qsizetype to, double grow,
                  const std::optional<QRectF>& clip) {
    if (!clip)
        return true;
    double left = samples[from].x();
    double right = left;
    double top = samples[from].y();
    double bottom = top;
    for (qsizetype i = from + 1; i <= to; ++i) {
        left = std::min(left, samples[i].x());
        right = std::max(right, samples[i].x());
        top = std::min(top, samples[i].y());
        bottom = std::max(bottom, samples[i].y());
    }
    // Comparisons that a sample which is not a number never passes keep such a piece.
    return !(left - grow >= clip->right() || right + grow <= clip->left() || top - grow >= clip->bottom() ||
             bottom + grow <= clip->top());
}

// Draws with `paint` as one group: a translucent colour is drawn at full strength into a
// layer over `bounds` and composited once, so that pieces never darken where they meet
// or the stroke crosses itself.
template <typename Draw>
void paintGrouped(QPainter& canvas, const QColor& paint, const QRectF& bounds, Draw&& draw) {
    if (paint.alpha() >= 255) {
        draw(canvas, paint);
        return;
    }
    RasterLayer layer(canvas, bounds);
    if (layer.isEmpty())
        return;
    QColor full = paint;
    full.setAlpha(255);
    draw(layer.painter(), full);
    layer.drawOnto(canvas, paint.alphaF());
}

// Draws the stroke's body, trying the cheapest way that gives its look first: a
// highlighter band, a dab for a marker that has not moved, one stroked path for a
// smoothed stroke of even width, then (from the smoothed samples) a dot for a single
// point, a plain polyline when the width does not vary, and the pen's own painter for
// everything else.
void drawStrokeBody(QPainter& canvas, const InkPtr& ink, bool isLive) {
    const Ink& stroke = *ink;
    const QList<QPointF>& points = stroke.points.items();
    const QList<double>& pressures = stroke.pressures.items();
    const qsizetype n = points.size();
    if (n == 0)
        return;
    const bool blends = stroke.blendsWithPaper();
    const double colorAlpha = qAlpha(stroke.color()) / 255.0;
    double alpha = blends ? 1.0 : colorAlpha;
    if (stroke.cover())
        alpha = stroke.revealed() ? 0.2 : 1.0;
    const QColor paint = withAlpha(stroke.color(), alpha);
    const bool solid = stroke.lineStyle().mode == LineMode::solid;
    const PenKind kind = stroke.penKind();

    std::optional<CurvedStroke> smoothed;
    const auto smoothedStroke = [&]() -> const CurvedStroke& {
        if (!smoothed) {
            if (stroke.smooth())
                smoothed = curvedStroke(points, pressures);
            else
                smoothed = CurvedStroke{points, pressures};
        }
        return *smoothed;
    };

    canvas.setRenderHint(QPainter::Antialiasing, true);
    const bool longStroke = n > kLongStrokeSamples;

    // A solid highlighter stroke is a flat band.
    if (stroke.marker() && solid) {
        const QList<QPointF>& band = smoothedStroke().points;
        if (!longStroke) {
            paintHighlighter(canvas, band, withAlpha(stroke.color(), 1.0), stroke.width());
            return;
        }
        const std::optional<QRectF> clip = currentClipBounds(canvas);
        forEachPiece(band.size(), [&](qsizetype from, qsizetype to) {
            if (pieceVisible(band, from, to, stroke.width() * 2 + 4, clip))
                paintHighlighter(canvas, band, withAlpha(stroke.color(), 1.0), stroke.width(), from, to);
        });
        return;
    }

    // A marker or permanent pen that never moved leaves one dab.
    if ((stroke.marker() || kind == PenKind::permanent) && n < 3) {
        const QPointF first = points.first();
        const bool together = std::all_of(points.begin(), points.end(), [&](QPointF p) {
            return std::abs(p.x() - first.x()) <= 0.001 && std::abs(p.y() - first.y()) <= 0.001;
        });
        if (together) {
            const QPointF one[] = {first};
            PenStrokeOptions pen;
            pen.pressures = pressures;
            pen.wetInk = isLive;
            paintPenStroke(canvas, one, withAlpha(stroke.color(), blends ? 1.0 : colorAlpha), stroke.width(),
                           stroke.marker() ? PenKind::marker : PenKind::permanent, pen);
            return;
        }
    }

    const bool uniformKind = isPenOrBallpoint(kind) || stroke.marker() || stroke.cover();

    // A smoothed stroke of a pen without texture at one pressure: the curve through its
    // points stroked once (the live stroke keeps its path and extends it).
    // (A long one takes the polyline through its smoothed samples below, in pieces.)
    if (stroke.smooth() && n > 1 && solid && uniformKind && !longStroke &&
        (pressures.isEmpty() || allEqualFirst(pressures))) {
        const QPainterPath path = isLive ? livePaths().entry(ink).build(points) : strokeCurvePath(points);
        const double factor = penWidthFactor(kind, pressures.isEmpty() ? 1.0 : pressures.first());
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(strokePen(paint, stroke.width() * factor, stroke.marker()));
        canvas.drawPath(path);
        return;
    }

    // Everything else works on the smoothed samples (and nib vectors smoothed the same
    // way, so they stay one per sample).
    const CurvedStroke& curve = smoothedStroke();
    QList<QPointF> nibs;
    const QList<QPointF>& storedNibs = stroke.nibs.items();
    if (!storedNibs.isEmpty()) {
        if (!stroke.smooth()) {
            nibs = storedNibs;
        } else {
            QList<double> xs(n), ys(n);
            for (qsizetype i = 0; i < n; ++i) {
                const QPointF nib = i < storedNibs.size() ? storedNibs[i] : QPointF();
                xs[i] = nib.x();
                ys[i] = nib.y();
            }
            const CurvedStroke curvedX = curvedStroke(points, xs);
            const CurvedStroke curvedY = curvedStroke(points, ys);
            nibs.reserve(curvedX.values.size());
            for (qsizetype i = 0; i < curvedX.values.size(); ++i)
                nibs.append(QPointF(curvedX.values[i], i < curvedY.values.size() ? curvedY.values[i] : 0.0));
        }
    }

    // A single point of a pen without texture is a dot: a square for a marker, else a
    // disc of the pen's width at its pressure. (An inked fountain nib and the textured
    // pens paint their own dot below.)
    const bool inkedFountain = kind == PenKind::fountain && storedNibs.size() == n && storedNibs.first().x() >= 0.85;
    const bool texturedPen =
        penKindDrawsStamps(kind) || kind == PenKind::brush || kind == PenKind::permanent;
    if (n == 1 && !inkedFountain && !texturedPen) {
        const QPointF p = points.first();
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(paint);
        if (stroke.marker()) {
            const double w = stroke.width();
            canvas.drawRect(QRectF(p.x() - w / 2, p.y() - w / 2, w, w));
        } else {
            const double r = stroke.width() * penWidthFactor(kind, pressures.isEmpty() ? 1.0 : pressures.first()) / 2;
            canvas.drawEllipse(p, r, r);
        }
        return;
    }

    // A solid stroke whose width does not vary (a ballpoint, marker or cover at full
    // pressure, or a smoothed stroke of an even-width pen at one pressure) is a polyline
    // through the smoothed samples, stroked with round joins.
    const std::span<const double> values = curve.values;
    const bool fullPressure = (kind == PenKind::ballpoint || stroke.marker() || stroke.cover()) &&
                              std::all_of(values.begin(), values.end(), [](double v) { return v == 1.0; });
    const bool uniform = stroke.smooth() && uniformKind && (values.empty() || allEqualFirst(values));
    if (solid && (fullPressure || uniform)) {
        const auto polyline = [&](qsizetype from, qsizetype to) {
            QPainterPath path;
            path.moveTo(curve.points[from]);
            for (qsizetype i = from + 1; i <= to; ++i)
                path.lineTo(curve.points[i]);
            return path;
        };
        const double factor = penWidthFactor(kind, values.empty() ? 1.0 : values.front());
        canvas.setBrush(Qt::NoBrush);
        if (!longStroke) {
            canvas.setPen(strokePen(paint, stroke.width() * factor, stroke.marker()));
            canvas.drawPath(polyline(0, curve.points.size() - 1));
            return;
        }
        paintGrouped(canvas, paint, inkRenderBounds(ink), [&](QPainter& target, const QColor& color) {
            target.setBrush(Qt::NoBrush);
            target.setPen(strokePen(color, stroke.width() * factor, stroke.marker()));
            const std::optional<QRectF> clip = currentClipBounds(target);
            const double grow = stroke.width() * factor + 4;
            forEachPiece(curve.points.size(), [&](qsizetype from, qsizetype to) {
                if (pieceVisible(curve.points, from, to, grow, clip))
                    target.drawPath(polyline(from, to));
            });
        });
        return;
    }

    // The pen's own look: varying width, texture, nib, dashes and waves.
    PenStrokeOptions pen;
    pen.nibs = nibs;
    pen.line = stroke.lineStyle();
    pen.pressures = values;
    if (!longStroke || !solid) {
        paintPenStroke(canvas, curve.points, paint, stroke.width(), kind, pen);
        return;
    }
    // A long solid stroke in pieces that continue one another: no cap, taper or grain
    // restart where one piece meets the next. Grain pens keep their own translucency.
    const bool grain = penKindDrawsStamps(kind);
    const auto pieces = [&](QPainter& target, const QColor& color) {
        PigmentCursor pigment;
        const std::span<const QPointF> samples(curve.points);
        // Grain pens lay their grain along the whole stroke, so every piece is painted.
        const std::optional<QRectF> clip = grain ? std::nullopt : currentClipBounds(target);
        const double grow = stroke.width() * 12 + 8;
        forEachPiece(curve.points.size(), [&](qsizetype from, qsizetype to) {
            if (!pieceVisible(samples, from, to, grow, clip))
                return;
            PenStrokeOptions piece;
            if (from > 0) {
                const QPointF step = samples[from] - samples[from - 1];
                piece.initialDirection = std::atan2(step.y(), step.x());
            }
            const auto part = [&](std::span<const QPointF> list) {
                return qsizetype(list.size()) > from ? list.subspan(from, std::min<std::size_t>(to - from + 1, list.size() - from))
                                                     : std::span<const QPointF>();
            };
            piece.nibs = part(nibs);
            piece.pressures = values.size() > std::size_t(from)
                                  ? values.subspan(from, std::min<std::size_t>(to - from + 1, values.size() - from))
                                  : std::span<const double>();
            piece.pencilEndCap = to == curve.points.size() - 1;
            piece.pigment = &pigment;
            paintPenStroke(target, samples.subspan(from, to - from + 1), color, stroke.width(), kind, piece);
        });
    };
    if (grain)
        pieces(canvas, paint);
    else
        paintGrouped(canvas, paint, inkRenderBounds(ink), pieces);
}

void drawStroke(QPainter& canvas, const InkPtr& ink, bool isLive) {
    const Ink& stroke = *ink;
    const bool clipped = !stroke.clips().isEmpty();
    if (clipped) {
        canvas.save();
        try {
            applyGeometryClips(canvas, stroke.clips(), inkRenderBounds(ink));
        } catch (const StateError&) {
            // A clip that cannot be formed hides the stroke rather than showing it whole.
            canvas.restore();
            return;
        }
    }
    if (stroke.blendsWithPaper()) {
        // The layer covers what the stroke may paint: at print resolution every pixel of it
        // is filled, painted and blended once.
        RasterLayer layer(canvas, inkRenderBounds(ink));
        if (!layer.isEmpty()) {
            drawStrokeBody(layer.painter(), ink, isLive);
            canvas.save();
            canvas.setCompositionMode(QPainter::CompositionMode_Multiply);
            layer.drawOnto(canvas, stroke.paperBlendOpacity());
            canvas.restore();
        }
    } else {
        canvas.save();
        drawStrokeBody(canvas, ink, isLive);
        canvas.restore();
    }
    if (clipped)
        canvas.restore();
}

// ---------------------------------------------------------------------------------
// Outline runs of filled regions.

struct OutlineLook {
    quint32 color = 0xFF30343C;
    double ratio = 0.25;
};

OutlineLook outlineLook(const QString& pattern) {
    OutlineLook look;
    const QStringList parts = pattern.split(QLatin1Char(':'));
    if (parts.size() >= 2) {
        const QString text = parts[1].trimmed();
        bool ok = false;
        qint64 value = 0;
        if (text.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
            value = qint64(text.mid(2).toULongLong(&ok, 16));
        else
            value = text.toLongLong(&ok, 10);
        if (ok)
            look.color = quint32(quint64(value) & 0xFFFFFFFFu);
    }
    if (parts.size() >= 3) {
        bool ok = false;
        const double ratio = parts[2].trimmed().toDouble(&ok);
        if (ok && std::isfinite(ratio))
            look.ratio = std::clamp(ratio, 0.05, 1.0);
    }
    return look;
}

void paintOutlineRun(QPainter& canvas, const Content& content, const QList<InkPtr>& run) {
    const OutlineLook look = outlineLook(run.first()->linePattern());
    const QRectF pageRect(0, 0, content.width, content.height);
    for (int pass = 0; pass < 2; ++pass) {
        for (const InkPtr& ink : run) {
            if (ink->points.isEmpty())
                continue;
            canvas.save();
            if (!ink->clips().isEmpty()) {
                try {
                    QPainterPath page;
                    page.addRect(pageRect);
                    canvas.setRenderHint(QPainter::Antialiasing, false);
                    canvas.setClipPath(clippedGeometry(page, ink->clips()), Qt::IntersectClip);
                } catch (const StateError&) {
                    canvas.restore();
                    continue;
                }
            }
            canvas.setRenderHint(QPainter::Antialiasing, true);
            const QColor color = QColor::fromRgba(pass == 0 ? look.color : ink->color());
            const double width = pass == 0 ? ink->width() * (1 + 2 * look.ratio) : ink->width();
            if (ink->points.size() == 1) {
                canvas.setPen(Qt::NoPen);
                canvas.setBrush(color);
                canvas.drawEllipse(ink->points.first(), width / 2, width / 2);
            } else {
                canvas.setBrush(Qt::NoBrush);
                canvas.setPen(strokePen(color, width, false));
                canvas.drawPath(outlinePath(ink));
            }
            canvas.restore();
        }
    }
}

// ---------------------------------------------------------------------------------
// Text of page objects, laid out with the fonts the box fitting measures with.

// Immutable and shared by every painting thread (see the top of this file).
const FontTextMeasurer& textFonts() {
    static const FontTextMeasurer measurer;
    return measurer;
}

void paintStyledText(QPainter& canvas, const StyledText& text, double maxWidth, const TextPreedit& preedit = {}) {
    const StyledTextLayout laidOut = textFonts().layOut(text, maxWidth, preedit);
    if (!laidOut.layout)
        return;
    const QTextLayout& layout = *laidOut.layout;

    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    canvas.setRenderHint(QPainter::TextAntialiasing, true);
    for (const StyledTextLayout::Span& span : laidOut.spans) {
        const QColor color = QColor::fromRgba(span.run->color.value_or(text.color));
        canvas.setPen(color);
        const QList<QGlyphRun> glyphs = layout.glyphRuns(int(span.start), int(span.end - span.start));
        for (QGlyphRun glyphRun : glyphs) {
            // The underline is drawn here from the run's own font: the painter would
            // place it by the metrics of its device, not of the layout's.
            const bool underline = glyphRun.underline();
            glyphRun.setUnderline(false);
            canvas.drawGlyphRun(QPointF(0, 0), glyphRun);
            const QList<QPointF> positions = glyphRun.positions();
            if (underline && !positions.isEmpty()) {
                const QRawFont font = glyphRun.rawFont();
                const QRectF extent = glyphRun.boundingRect();
                const double thickness = std::max(0.5, font.lineThickness());
                const double y = positions.first().y() + std::max(font.underlinePosition(), thickness);
                canvas.fillRect(QRectF(extent.left(), y - thickness / 2, extent.width(), thickness), color);
            }
        }
    }
    canvas.restore();
}

// Whether the object's box, turned with it, lies wholly outside the canvas's clip.
bool boxOutsideClip(const QPainter& canvas, const NoteText& object) {
    const std::optional<QRectF> clip = currentClipBounds(canvas);
    if (!clip)
        return false;
    QTransform turn;
    turn.translate(object.x + object.width / 2, object.y + object.height / 2);
    turn.rotate(object.angle * 180.0 / std::numbers::pi);
    turn.translate(-object.width / 2, -object.height / 2);
    const QRectF bounds = turn.mapRect(QRectF(0, 0, object.width, object.height)).adjusted(-2, -2, 2, 2);
    return !bounds.intersects(*clip);
}

void paintObject(QPainter& canvas, const NoteText& object, const TextPreedit& preedit = {}) {
    const bool sticky = object.isStickyNote();
    // Sticky notes, shapes and charts draw inside their box only: one outside the clip
    // (a band of a page painted in bands) costs nothing.
    if ((sticky || object.shape || object.chart) && boxOutsideClip(canvas, object))
        return;
    canvas.save();
    canvas.translate(object.x + object.width / 2, object.y + object.height / 2);
    canvas.rotate(object.angle * 180.0 / std::numbers::pi);
    canvas.translate(-object.width / 2, -object.height / 2);
    paintNoteObjectContent(canvas, object, preedit);
    canvas.restore();
}

}  // namespace

QRectF noteTextContentRect(const NoteText& object) {
    const QMarginsF insets = object.textContentInsets();
    return QRectF(insets.left(), insets.top(), std::max(1.0, object.width - insets.left() - insets.right()),
                  std::max(1.0, object.height - insets.top() - insets.bottom()));
}

double noteTextLayoutWidth(const NoteText& object) {
    const QRectF content = noteTextContentRect(object);
    return (object.effectiveTextQuarterTurns() % 2) != 0 ? content.height() : content.width();
}

QTransform noteTextLayoutTransform(const NoteText& object) {
    const QRectF content = noteTextContentRect(object);
    const int turns = object.effectiveTextQuarterTurns();
    const bool odd = (turns % 2) != 0;
    QTransform transform;
    transform.translate(content.center().x(), content.center().y());
    transform.rotate(turns * 90.0);
    transform.translate(-(odd ? content.height() : content.width()) / 2, -(odd ? content.width() : content.height()) / 2);
    return transform;
}

QTransform noteObjectLocalTransform(const NoteText& object) {
    QTransform transform;
    transform.translate(object.x + object.width / 2, object.y + object.height / 2);
    transform.rotateRadians(object.angle);
    transform.translate(-object.width / 2, -object.height / 2);
    return transform;
}

StyledTextLayout layOutNoteText(const NoteText& object, const TextPreedit& preedit) {
    // The spans would point into the styled text, which goes with this call.
    StyledTextLayout laidOut = textFonts().layOut(object.span(1), noteTextLayoutWidth(object), preedit);
    laidOut.spans.clear();
    laidOut.preeditRun.reset();
    return laidOut;
}

void paintNoteObjectContent(QPainter& canvas, const NoteText& object, const TextPreedit& preedit) {
    const bool sticky = object.isStickyNote();
    canvas.save();
    const QSizeF box(object.width, object.height);
    if (sticky || object.shape || object.chart)
        canvas.setClipRect(QRectF(QPointF(0, 0), box), Qt::IntersectClip);
    if (sticky)
        StickyPaper(object.paperColor).paint(canvas, box);
    if (object.chart) {
        if (const std::shared_ptr<const NoteChartPaint> chartPaint = chartPainter())
            (*chartPaint)(canvas, *object.chart, object.color, box);
    } else if (object.shape) {
        NoteShapePainter(*object.shape, object.clips, object.filled, object.strokeWidth, object.color).paint(canvas, box);
    } else {
        if (sticky)
            canvas.setClipRect(noteTextContentRect(object), Qt::IntersectClip);
        canvas.setTransform(noteTextLayoutTransform(object), true);
        paintStyledText(canvas, object.span(1), noteTextLayoutWidth(object), preedit);
    }
    canvas.restore();
}

namespace {

// ---------------------------------------------------------------------------------
// The two paths.

void paintLayered(QPainter& canvas, const Content& content, const InkPainterOptions& options) {
    // Shared handles of the paint order's items.
    QHash<const NoteLayer*, std::shared_ptr<NoteLayer>> handles;
    handles.reserve(content.ink.size() + content.texts.size());
    for (const InkPtr& ink : content.ink)
        handles.insert(ink.get(), ink);
    for (const NoteTextPtr& text : content.texts)
        handles.insert(text.get(), text);
    QList<std::shared_ptr<NoteLayer>> items;
    const QList<NoteLayer*> order = content.page->layers();
    items.reserve(order.size() + 1);
    for (NoteLayer* item : order) {
        if (const auto found = handles.constFind(item); found != handles.cend())
            items.append(*found);
    }
    if (options.live)
        items.append(options.live);

    const QSizeF pageSize(content.width, content.height);
    for (const InkLayerElement& element : batchInkLayers(items)) {
        Content part{content.width, content.height, nullptr, {}, {}};
        InkPainterOptions sub;
        sub.layered = false;
        sub.drawPaper = false;
        sub.cacheStrokes = options.cacheStrokes;
        if (const auto* batch = std::get_if<InkLayerBatch>(&element)) {
            part.ink = batch->inks;
            sub.showTexts = false;
        } else {
            const std::shared_ptr<NoteLayer>& item = std::get<std::shared_ptr<NoteLayer>>(element);
            if (item->isInk()) {
                part.ink.append(std::static_pointer_cast<Ink>(item));
            } else {
                const NoteTextPtr text = std::static_pointer_cast<NoteText>(item);
                part.texts.append(text);
                for (const auto& [object, image] : options.photos) {
                    if (object == text) {
                        sub.photos.append({object, image});
                        break;
                    }
                }
            }
            sub.includeCovers = options.includeCovers;
        }
        paintContent(canvas, pageSize, part, sub);
    }
}

void paintStrokes(QPainter& canvas, const Content& content, const InkPainterOptions& options) {
    QList<InkPtr> strokes = content.ink;
    if (options.live)
        strokes.append(options.live);
    const std::optional<QRectF> clip = currentClipBounds(canvas);
    StrokeRenderCache& cache = StrokeRenderCache::instance();
    qsizetype handledUntil = 0;  // strokes before this index belong to an outline run drawn
    for (qsizetype i = 0; i < strokes.size(); ++i) {
        const InkPtr& ink = strokes[i];
        if (!ink)
            continue;
        const bool isLive = options.live && ink == options.live;
        if (isOutline(*ink) && !options.coverOnly && !ink->cover()) {
            if (i < handledUntil)
                continue;
            QList<InkPtr> run;
            qsizetype j = i;
            for (; j < strokes.size(); ++j) {
                const InkPtr& next = strokes[j];
                if (!next || next->linePattern() != ink->linePattern() || next->color() != ink->color())
                    break;
                if ((options.live && next == options.live) || content.isVisible(*next))
                    run.append(next);
            }
            handledUntil = j;
            if (!run.isEmpty())
                paintOutlineRun(canvas, content, run);
            continue;
        }
        if (!isLive && !content.isVisible(*ink))
            continue;
        if (options.coverOnly != ink->cover())
            continue;
        if (ink->points.isEmpty())
            continue;
        if (!isLive && outsideClip(ink, clip))
            continue;
        if (isLive && options.liveCache != nullptr && ink->smooth() && !ink->cover()) {
            options.liveCache->paint(canvas, *ink);
        } else if (isLive || !options.cacheStrokes) {
            drawStroke(canvas, ink, isLive);
        } else {
            cache.paint(canvas, ink, [&ink](QPainter& recorder) { drawStroke(recorder, ink, false); });
        }
    }
}

void paintUnlayered(QPainter& canvas, const Content& content, const InkPainterOptions& options) {
    const QSizeF pageSize(content.width, content.height);
    if (!options.coverOnly) {
        for (const auto& [object, image] : options.photos) {
            if (!object || !content.isVisible(*object))
                continue;
            canvas.save();
            canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
            canvas.translate(object->x + object->width / 2, object->y + object->height / 2);
            canvas.rotate(object->angle * 180.0 / std::numbers::pi);
            canvas.drawImage(QRectF(-object->width / 2, -object->height / 2, object->width, object->height), image);
            canvas.restore();
        }
    }
    if (options.drawInk && (!options.showTexts || options.coverOnly))
        paintStrokes(canvas, content, options);
    if (options.showTexts && !options.coverOnly) {
        for (const NoteTextPtr& object : content.texts) {
            if (!object || !content.isVisible(*object))
                continue;
            const bool hasPhoto = std::any_of(options.photos.cbegin(), options.photos.cend(),
                                              [&](const auto& entry) { return entry.first == object; });
            if (hasPhoto || object->photo)
                continue;
            paintObject(canvas, *object);
        }
    }
    if (options.showTexts && options.drawInk && !options.coverOnly) {
        InkPainterOptions strokes;
        strokes.live = options.live;
        strokes.showTexts = false;
        strokes.drawPaper = false;
        strokes.includeCovers = false;
        strokes.cacheStrokes = options.cacheStrokes;
        strokes.layered = false;
        paintContent(canvas, pageSize, content, strokes);
    }
    if (!options.coverOnly && options.includeCovers) {
        InkPainterOptions covers;
        covers.live = options.live;
        covers.showTexts = false;
        covers.coverOnly = true;
        covers.cacheStrokes = options.cacheStrokes;
        covers.layered = false;
        paintContent(canvas, pageSize, content, covers);
    }
    if (!options.coverOnly && options.selection) {
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, true);
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(QPen(QColor::fromRgba(0xFF4B8876), 2));
        canvas.drawRect(*options.selection);
        canvas.restore();
    }
}

void paintContent(QPainter& canvas, QSizeF size, const Content& content, const InkPainterOptions& options) {
    if (!(content.width > 0) || !(content.height > 0))
        return;
    canvas.save();
    const QRectF shown = options.viewport.value_or(QRectF(0, 0, content.width, content.height));
    if (shown.width() > 0 && shown.height() > 0) {
        canvas.scale(size.width() / shown.width(), size.height() / shown.height());
        canvas.translate(-shown.left(), -shown.top());
    }
    if (options.clipToPage)
        canvas.setClipRect(QRectF(0, 0, content.width, content.height), Qt::IntersectClip);
    if (options.drawPaper && !options.coverOnly && content.page != nullptr && !content.page->image &&
        !content.page->pdfPage) {
        canvas.save();
        paintNotePaper(canvas, *content.page);
        canvas.restore();
    }
    if (options.layered && options.showTexts && options.drawInk && !options.coverOnly && content.page != nullptr)
        paintLayered(canvas, content, options);
    else
        paintUnlayered(canvas, content, options);
    canvas.restore();
}

}  // namespace

void setNoteChartPainter(NoteChartPaint paint) {
    std::shared_ptr<const NoteChartPaint> installed;
    if (paint)
        installed = std::make_shared<const NoteChartPaint>(std::move(paint));
    ChartPainterSlot& slot = chartPainterSlot();
    const QMutexLocker lock(&slot.mutex);
    slot.paint.swap(installed);
    // The painter replaced is released after the lock, by the last thread holding it.
}

InkPainter::InkPainter(std::shared_ptr<const NotePage> page, InkPainterOptions options)
    : page_(std::move(page)), options_(std::move(options)) {}

InkPainter::~InkPainter() = default;

void InkPainter::paint(QPainter& canvas, QSizeF size) {
    lastSize_ = size;
    if (page_)
        paintContent(canvas, size, pageContent(*page_), options_);
}

std::optional<bool> InkPainter::hitTest(QPointF position) const {
    if (!options_.coverOnly)
        return std::nullopt;
    if (!lastSize_ || !(lastSize_->width() > 0) || !(lastSize_->height() > 0))
        return false;
    const QPointF point(position.x() * page_->width / lastSize_->width(),
                        position.y() * page_->height / lastSize_->height());
    return std::any_of(page_->ink.cbegin(), page_->ink.cend(),
                       [&](const InkPtr& ink) { return ink && ink->cover() && strokeNear(ink, point, 2.0); });
}

QPainterPath outlinePath(const InkPtr& ink) {
    OutlineEntry& entry = outlinePaths().entry(ink);
    if (entry.revision == ink->revision() && !entry.path.isEmpty())
        return entry.path;
    QPainterPath path;
    const QList<QPointF>& points = ink->points.items();
    if (!points.isEmpty()) {
        path.moveTo(points.first());
        for (qsizetype i = 1; i < points.size(); ++i)
            path.lineTo(points[i]);
    }
    entry.path = path;
    entry.revision = ink->revision();
    return path;
}

}  // namespace notes
