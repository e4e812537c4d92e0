#pragma once

// The laser pointer's trails: a canvas node over the laid-out pages, in their area's
// coordinates, so a trail pans and zooms with the pages, its width included. A trail glows
// at full strength while its pointer is down, fades over 300 ms after the lift and is gone
// on the first frame after that. Resting the pointer for 500 ms within 3 px turns the
// trail into its tidied line, polygon, arrow or ellipse; later points of that contact are
// ignored. Nothing is written into the page.
//
// Each trail is kept as pieces of a path, one segment added per sample, with its blurred
// glow (LaserGlow.h), to which each sample adds its segment; a sample repaints the new
// segment's bounds (and the glow's reach) only, and painting skips the pieces and glow
// tiles outside the dirty area.

#include "corvelle_ui/canvas/CanvasNode.h"
#include "editor/LaserGlow.h"

#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QPainterPath>
#include <QPointF>

#include <functional>
#include <memory>
#include <optional>

class QTimer;

namespace notes {

struct LaserLook {
    quint32 color = 0xFFFF1744;
    double width = 4.0;
    double sensitivity = 0.0;
};

class LaserTrail : public series::CanvasNode {
public:
    static constexpr int kFadeMs = 300;
    static constexpr int kHoldMs = 500;
    static constexpr double kHoldRadius = 3;
    // Segments per stored piece of a trail's path: short pieces, so that a sample's small
    // repaint redraws only the few pieces that reach into it, however long the trail.
    static constexpr int kPieceLength = 4;

    LaserTrail();
    ~LaserTrail() override;

    void setLook(const LaserLook& look) { look_ = look; }
    const LaserLook& look() const { return look_; }

    // A pointer goes down at an area point with a pressure 0..1 (0.5 for mouse and touch):
    // a new trail. Ignored while another trail is being drawn.
    void down(QPointF point, double pressure);
    // One more point of the trail being drawn.
    void add(QPointF point);
    // The pointer lifted or was cancelled: the trail starts fading.
    void up();
    // Drops every trail at once (the laser was switched off).
    void clear();

    // One frame of the fade: removes the trails that have faded out.
    void tick();
    // The hold timer fired: the trail becomes its tidied shape when it makes one.
    void fireHold();

    // State, for the painter and for tests.
    struct Stroke {
        QList<QPainterPath> pieces;
        QList<QRectF> pieceBounds;
        QPointF first;
        int count = 0;
        std::optional<qint64> endTime;
        double width = 0;
        // The blurred glow, shared by copies of the stroke.
        std::shared_ptr<LaserGlow> glow;
    };
    const QMap<int, Stroke>& strokes() const { return strokes_; }
    bool drawing() const { return tracking_; }
    bool shaped() const { return shaped_; }
    bool fading() const;
    bool holdArmed() const;
    qint64 now() const;
    // The fade of a stroke now: 1 while drawn, then down to 0 over 300 ms.
    double fadeOf(const Stroke& stroke) const;
    // The area the last change asks to repaint.
    QRectF lastDirty() const { return lastDirty_; }

    // Tests and benchmarks: the clock (milliseconds) and no real timers.
    void setClockForTesting(std::function<qint64()> clock);

    void paint(QPainter& painter, const series::CanvasPaintContext& context) override;
    static void paintStroke(QPainter& painter, const Stroke& stroke, const LaserLook& look, double fade,
                            const QRectF& clip);

private:
    void armHold(QPointF point);
    void extend(Stroke& stroke, QPointF point);
    void dirty(const QRectF& area);
    void startTicker();

    LaserLook look_;
    QElapsedTimer clock_;
    std::function<qint64()> testClock_;
    int counter_ = 0;
    bool tracking_ = false;
    int current_ = 0;
    QMap<int, Stroke> strokes_;
    QList<QPointF> currentPoints_;
    std::optional<QPointF> holdPosition_;
    bool shaped_ = false;
    std::unique_ptr<QTimer> holdTimer_;
    std::unique_ptr<QTimer> ticker_;
    QRectF lastDirty_;
};

}  // namespace notes
