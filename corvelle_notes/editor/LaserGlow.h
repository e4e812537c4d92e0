#pragma once

// The soft glow under a laser trail: the trail's wide stroke kept as a coverage mask in
// tiles, and beside it the same tiles blurred (a Gaussian of the laser's sigma) and
// tinted. A new segment is drawn into the mask, and only the window it can reach, the
// segment's bounds plus the blur's reach, is blurred again; the rest of the glow is kept
// as it was, however long the trail. One unit of the trail's coordinates is one pixel of
// the tiles: the glow is soft, so it scales with the page's zoom without showing it.

#include <QColor>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRect>

class QPainter;

namespace notes {

class LaserGlow {
public:
    static constexpr int kTile = 64;

    LaserGlow(double sigma, QRgb color);

    // How far beyond a stroke's edge the glow reaches.
    double reach() const { return margin_ + 1; }
    double sigma() const { return sigma_; }

    // Adds a round-capped segment of the given stroke width (a dot when from == to).
    void addSegment(QPointF from, QPointF to, double width);
    // Draws the glow under the clip (in trail coordinates, none for all) at the opacity.
    void paint(QPainter& painter, const QRectF& clip, double opacity, QRgb color);

    // The blurred coverage (0..255) at a point, for tests.
    int coverageAt(QPoint point) const;
    // How many pixels the last segment blurred, for tests: bounded by the segment's size.
    qint64 lastBlurredArea() const { return lastBlurredArea_; }
    qsizetype tileCount() const { return glow_.size(); }

private:
    static quint64 keyOf(int tx, int ty) { return (quint64(quint32(tx)) << 32) | quint32(ty); }
    QImage& maskTile(int tx, int ty);
    QImage& glowTile(int tx, int ty);
    QImage gather(const QRect& area) const;
    void tint(QImage& tile, QRgb color) const;

    double sigma_;
    int margin_;
    QRgb color_;
    QHash<quint64, QImage> mask_;
    QHash<quint64, QImage> glow_;
    qint64 lastBlurredArea_ = 0;
};

}  // namespace notes
