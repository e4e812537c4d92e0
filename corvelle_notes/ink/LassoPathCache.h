#pragma once

// The outline of the lasso, built as it grows: every call adds only the points that
// arrived since the last one, and every 256 segments the open path is frozen into a
// recorded picture, so a repaint strokes at most 255 segments of path plus the pictures,
// however long the lasso is. The frozen pictures are in turn flattened into one raster at
// the scale they are shown at, so a repaint draws one image and the open path, and never
// replays the whole lasso. A solid run is the lasso being drawn; a dashed run (5 page
// units drawn, 5 left out, the phase carried from segment to segment) the lasso kept
// around a selection.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPainterPath>
#include <QPen>
#include <QPicture>
#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <optional>

namespace notes {

class LassoPathCache {
public:
    static constexpr QRgb kColor = 0xFF4B8876;
    static constexpr double kWidth = 1.5;        // page units
    static constexpr int kPictureSegments = 256;
    static constexpr double kDashOn = 5;
    static constexpr double kDashPeriod = 10;
    static constexpr double kMaxRasterPixels = 4096.0 * 4096.0;

    // The lasso's paint: stroke only, in page units.
    static QPen pen();

    // Brings the cache up to date with the point list drawn solid or dashed. A different
    // style, an empty or shorter list, or a list whose first point or last consumed point
    // moved starts over.
    void update(const QList<QPointF>& points, bool solid);
    // Adds the dashes of the segment from `from` to `to` to `path`, starting `phase` units
    // into the dash period; returns the phase at the segment's end.
    static double dash(QPainterPath& path, QPointF from, QPointF to, double phase);
    // Frees the recorded pictures and their raster.
    void dispose();

    // The frozen pictures flattened for a painter whose page units reach the device
    // through `device` (a scale and a shift), and the page rectangle the image covers, its
    // pixels on the device's own. Null when nothing is frozen, for a turned or skewed
    // device, or when the image would pass kMaxRasterPixels: the caller then replays the
    // pictures. Kept from paint to paint: a new picture is drawn into it; a new scale or
    // pixel grid, or a picture reaching past it, draws it anew (with room to grow, so that
    // happens rarely).
    const QImage& finishedRaster(const QTransform& device, QRectF* covered);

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
    QImage raster_;
    QRectF rasterRect_;
    double rasterScale_ = 0;
    QPointF rasterPhase_;
    qsizetype rasterPictures_ = 0;  // pictures drawn into the raster
    std::optional<QPointF> firstPoint_;
    std::optional<QPointF> lastPoint_;
    qsizetype consumed_ = 0;
    int segments_ = 0;
    double dashPhase_ = 0;
    bool solid_ = false;
};

}  // namespace notes
