#pragma once

// The outline of the lasso, built as it grows: every call adds only the points that
// arrived since the last one, and every 256 segments the open path is frozen into a
// recorded picture, so a repaint strokes at most 255 segments of path plus the pictures,
// however long the lasso is. A solid run is the lasso being drawn; a dashed run (5 page
// units drawn, 5 left out, the phase carried from segment to segment) the lasso kept
// around a selection.

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPicture>
#include <QPointF>

#include <optional>

namespace notes {

class LassoPathCache {
public:
    static constexpr QRgb kColor = 0xFF4B8876;
    static constexpr double kWidth = 1.5;        // page units
    static constexpr int kPictureSegments = 256;
    static constexpr double kDashOn = 5;
    static constexpr double kDashPeriod = 10;

    // The lasso's paint: stroke only, in page units.
    static QPen pen();

    // Brings the cache up to date with the point list drawn solid or dashed. A different
    // style, an empty or shorter list, or a list whose first point or last consumed point
    // moved starts over.
    void update(const QList<QPointF>& points, bool solid);
    // Adds the dashes of the segment from `from` to `to` to `path`, starting `phase` units
    // into the dash period; returns the phase at the segment's end.
    static double dash(QPainterPath& path, QPointF from, QPointF to, double phase);
    // Frees the recorded pictures.
    void dispose();

    const QList<QPicture>& pictures() const { return pictures_; }
    const QPainterPath& path() const { return path_; }
    int segments() const { return segments_; }
    qsizetype consumed() const { return consumed_; }
    double dashPhase() const { return dashPhase_; }
    bool solid() const { return solid_; }
    std::optional<QPointF> firstPoint() const { return firstPoint_; }
    std::optional<QPointF> lastPoint() const { return lastPoint_; }

private:
    void startOver(const QList<QPointF>& points);

    QPainterPath path_;
    QList<QPicture> pictures_;
    std::optional<QPointF> firstPoint_;
    std::optional<QPointF> lastPoint_;
    qsizetype consumed_ = 0;
    int segments_ = 0;
    double dashPhase_ = 0;
    bool solid_ = false;
};

}  // namespace notes
