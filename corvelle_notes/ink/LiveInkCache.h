#pragma once

#include "ink/GraphiteParticles.h"
#include "ink/LiveDashCursor.h"
#include "ink/LivePatternGeometry.h"
#include "ink/LiveStrokeGeometry.h"
#include "model/PenKind.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QPainterPath>
#include <QPicture>
#include <QRectF>
#include <functional>
#include <limits>
#include <memory>
#include <optional>

class QPainter;

namespace notes {

class Ink;

// One recorded piece of a live stroke. Vector drawing is kept as a QPicture. A round
// pen's piece is one filled outline and keeps that outline and its colour instead: a
// replay fills it as the picture would, without decoding the picture's stream first.
// Pieces of the pencil and crayon keep the arguments they were drawn with and are drawn
// again on replay (they draw the same every time): a QPicture would encode every
// graphite stamp it is given as a PNG image.
class LiveInkPicture {
public:
    explicit LiveInkPicture(QPicture picture) : picture_(std::move(picture)) {}
    LiveInkPicture(QPainterPath outline, QColor color) : outline_(std::move(outline)), color_(color) {}
    explicit LiveInkPicture(std::function<void(QPainter&)> replay) : replay_(std::move(replay)) {}

    void play(QPainter& canvas) const;
    // Whether the piece is held as a filled outline.
    bool isOutline() const { return color_.isValid(); }

private:
    QPicture picture_;
    QPainterPath outline_;
    QColor color_;
    std::function<void(QPainter&)> replay_;
};

// Keeps the repaint of the stroke being written bounded. The stroke is smoothed
// incrementally; its finished part is recorded as pictures of 64 segments each (or, for
// dashed patterns, one picture per finished dash) and only the still-changing tail is
// drawn again. The state that must continue across pieces lives here: the pencil pigment
// cursor, the dash phase and the wave geometry, plus the stroke's bounds and its group
// opacity.
//
// One cache describes one stroke at a time (by identity). Appending points extends it;
// any other change of the points (removed, moved, replaced, another stroke) resets it.
class LiveInkCache {
public:
    // Pieces of a solid or wave stroke are recorded in runs of this many segments.
    static constexpr qsizetype kChunkSegments = 64;

    LiveInkCache() = default;
    LiveInkCache(const LiveInkCache&) = delete;
    LiveInkCache& operator=(const LiveInkCache&) = delete;

    // Whether the stroke may be cached as recorded pictures plus a redrawn tail: a
    // smoothed stroke that is neither a cover stroke nor an "outline:" fill, with the
    // pattern "solid", "fine", "coarse" or "wave...", and either a solid marker stroke or
    // one of the pens pen, ballpoint, fountain, brush, pencil, crayon, permanent.
    static bool supportsSplit(const Ink& ink);

    // Brings the cache up to date with the stroke; cheap when nothing changed.
    void prepare(const Ink& ink);
    // prepare, then the whole live stroke (grouped with its opacity when that applies).
    void paint(QPainter& canvas, const Ink& ink);
    // Replays the recorded pictures in order.
    void paintStable(QPainter& canvas) const;
    // Draws the part not covered by the pictures (as of the last prepare). For a local
    // tail only the points whose paint can reach the painter's clip (or device) are drawn;
    // the pixels there come out the same as from the whole tail. A local tail's outline is
    // kept for the next painter of the same points (two layers may draw one stroke at two
    // scales), built as finely as the finest painter since the stroke began asked for.
    void paintTail(QPainter& canvas, const Ink& ink);

    // Whether each piece of the tail depends only on its neighbouring points: a solid,
    // smoothed round pen ("pen", "ballpoint") that is no marker and does not blend with
    // the paper. Appending points then changes the drawing only near the stroke's end.
    bool localTail() const;
    // How far the paint of a local tail reaches beyond its points, in page units: the
    // pen's largest radius (at the highest pressure) and one unit to spare.
    double localReach() const { return reachFactor_ * width_ + 1; }
    // For a local tail: the outline the pen fills for the smoothed points from..to (in
    // range), going on from the point before `from` (whose outline ends in the circle at
    // `from`, so that this one leaves it out), within the tolerance; and its paint.
    // Every point but the last stays as it is while points are appended, so the outline of
    // points before the last one never changes for the stroke.
    QPainterPath localOutline(qsizetype from, qsizetype to, double tolerance) const;
    QColor localPaint() const;

    // Whether the layers drawing this stroke keep its written part in pieces of their own
    // (LiveInkLayer): asked for by a layer shown enlarged, then kept by every layer of the
    // stroke, so that the pieces' outlines and the tail after them are built once for all.
    void keepPieces() { keepsPieces_ = true; }
    bool keepsPieces() const { return keepsPieces_; }
    // For a local tail: the outline of the piece of smoothed points from..to (before the
    // last point), kept for the stroke and built once, as finely as the finest painter
    // since the stroke began asked for; empty for points the stroke does not have yet.
    const QPainterPath& pieceOutline(qsizetype from, qsizetype to, double tolerance);
    // For a local tail: draws the smoothed points from `from` to the end as paintTail draws
    // its own tail (only the points whose paint can reach the painter's clip, the outline
    // kept for the next painter of the same points), without the circle at its first point
    // but at the stroke's start: the pieces before `from` end in it.
    void paintLocalTail(QPainter& canvas, qsizetype from);
    // How often a piece's outline was built (tests read it).
    qint64 pieceOutlinesBuilt() const { return pieceOutlinesBuilt_; }

    // Whether the stroke is drawn opaque and its alpha applied once to the whole stroke.
    bool groupedOpacity() const;
    // The group's opacity: 1 unless grouped; then 0.28 for a marker, else the alpha.
    double opacity() const;
    // The box of the smoothed points inflated by 5 x width + 2.
    QRectF bounds() const;
    // bounds, further inflated by a wave's amplitude.
    QRectF opacityBounds() const;

    // Frees the pictures and forgets everything.
    void reset();

    // Increased by every reset and every recorded picture.
    qint64 generation() const { return generation_; }
    // Increased by every reset only.
    qint64 resets() const { return resets_; }
    const QList<LiveInkPicture>& pictures() const { return pictures_; }
    // The first geometry point not covered by the pictures.
    qsizetype stableEnd() const { return stableEnd_; }
    qsizetype sourceCount() const { return sourceCount_; }
    qsizetype lastDashSegment() const { return lastDashSegment_; }
    const LiveStrokeGeometry& geometry() const { return geometry_; }
    const PigmentCursor& pigment() const { return pigment_; }
    const LiveWaveGeometry* wave() const { return wave_ ? &*wave_ : nullptr; }
    const LiveDashCursor* dashCursor() const { return dashCursor_ ? &*dashCursor_ : nullptr; }
    const QList<LiveDashRun>& tailRuns() const { return tailRuns_; }
    const std::optional<QRectF>& pointBounds() const { return pointBounds_; }
    // How often a local tail's outline was built (tests read it).
    qint64 tailOutlinesBuilt() const { return tailOutlinesBuilt_; }
    // The stroke this cache describes; only compared, never read through after a reset.
    const Ink* ink() const { return ink_; }

private:
    void readLook(const Ink& ink);
    // The first tail point to draw so that everything the painter can show is drawn.
    qsizetype firstReachingPoint(const QPainter& canvas, qsizetype from, qsizetype to) const;
    void draw(QPainter& canvas, const Ink& ink, qsizetype from, qsizetype to, PigmentCursor* pigment,
              bool endCap = false) const;
    void drawRun(QPainter& canvas, const Ink& ink, const LiveDashRun& run) const;
    void recordRun(const Ink& ink, const LiveDashRun& run);
    void recordChunk(const Ink& ink);
    // A local tail from..to (geometry points), its outline kept for the next painter. The
    // points before `from` down to `base` (the first point the painter leaves to the
    // pictures or pieces) cannot reach the painter's clip. After pieces (whose last circle
    // lies at `base`) the tail leaves out the circle at its first point.
    void drawLocalTail(QPainter& canvas, qsizetype base, qsizetype from, qsizetype to, bool afterPieces);

    LiveStrokeGeometry geometry_;
    QList<LiveInkPicture> pictures_;
    PigmentCursor pigment_;
    qsizetype stableEnd_ = 0;
    qsizetype sourceCount_ = 0;
    qsizetype lastDashSegment_ = 0;
    std::optional<QPointF> sourceFirst_;
    std::optional<QPointF> sourceLast_;
    std::optional<QPointF> sourceSecondLast_;
    qint64 generation_ = 0;
    qint64 resets_ = 0;
    const Ink* ink_ = nullptr;
    // The look of the cached stroke, read once when the stroke is first seen.
    bool split_ = false;
    bool marker_ = false;
    bool blendsWithPaper_ = false;
    bool grainPen_ = false;
    bool roundPen_ = false;
    double reachFactor_ = 0;
    double width_ = 1.0;
    PenKind kind_ = PenKind::pen;
    QColor color_;
    std::optional<LiveWaveGeometry> wave_;
    std::optional<LiveDashCursor> dashCursor_;
    QList<LiveDashRun> tailRuns_;
    std::optional<QRectF> pointBounds_;
    qsizetype boundsIndex_ = 0;
    // The outline of the local tail last drawn, for the points as they were then.
    struct TailOutline {
        qint64 generation = 0;
        qsizetype sourceCount = 0;
        qsizetype from = 0;
        qsizetype to = 0;
        double tolerance = 0;
        // Drawn after pieces: without the circle at its first point but at the stroke's start.
        bool afterPieces = false;
        QPainterPath path;
    };
    std::optional<TailOutline> tailOutline_;
    qint64 tailOutlinesBuilt_ = 0;
    // The pieces' outlines by their first point, and the tolerance each was built at.
    struct PieceOutline {
        qsizetype to = 0;
        double tolerance = 0;
        QPainterPath path;
    };
    QHash<qsizetype, PieceOutline> pieceOutlines_;
    qint64 pieceOutlinesBuilt_ = 0;
    bool keepsPieces_ = false;
    double finestTolerance_ = std::numeric_limits<double>::infinity();
};

}  // namespace notes
