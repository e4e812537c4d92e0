#pragma once

#include <QImage>
#include <QList>
#include <QPointF>
#include <span>

class QColor;
class QPainter;

namespace notes {

// The pencil and crayon looks: not a filled shape but a trail of grain particles. The
// stroke is walked at a fixed arc-length step (0.16 widths for the pencil, 0.32 for the
// crayon, at least 0.12) and every step lays one copy of a grain stamp, turned by the
// golden angle against the previous copy, scaled to width x pressure and tinted with
// the stroke colour. A pencil also fades where it is pressed more lightly than its peak
// so far (down to 8 %), shades sideways with thinner fleck stamps when the stylus leans
// far over (the nib vector is its tilt), and lays a last particle on its real end.
// Stamps come from fixed-seed generators, so the same stroke always paints the same way.

// The grain state carried from one piece of a live stroke to the next: the distance
// still to travel before the next particle, the particles laid so far (the rotation
// sequence) and the highest pressure met so far. A stroke painted in pieces with one
// cursor lays the same particles as when painted whole.
struct PigmentCursor {
    double distance = 0;
    qint64 count = 0;
    double peakPressure = 0;

    PigmentCursor copy() const { return *this; }
    void reset() { *this = PigmentCursor(); }
    friend bool operator==(const PigmentCursor&, const PigmentCursor&) = default;
};

// The pencil stamp for a colour alpha (0..1): clamp(round((alpha - 0.5) x 16), 0, 8).
int pencilOpacityKey(double alpha);

// One particle: a stamp centred on `center`, turned by `rotation` radians and scaled to
// cover a square of side `size`, drawn in the stroke colour at `alpha` (0..1) of its
// full strength. `shade` is -1 for the grain stamp, else the index of the shade stamp.
struct GraphiteParticle {
    QPointF center;
    double rotation = 0;
    double size = 0;
    double alpha = 1;
    int shade = -1;

    friend bool operator==(const GraphiteParticle&, const GraphiteParticle&) = default;
};

// The particles of a stroke or piece, in laying order, advancing the cursor when given.
// `alpha` is the colour's alpha (0..1); `endCap` marks the last point as the real end.
QList<GraphiteParticle> graphiteParticles(std::span<const QPointF> points, std::span<const double> pressures,
                                          double alpha, bool crayon, PigmentCursor* pigment, double width,
                                          bool endCap, std::span<const QPointF> nibs);

// Paints the particles: the grain stamp's particles first, then each shade stamp's in
// the order first used.
//
// QPainter has no atlas draw with a colour per sprite. Every stamp (one per opacity key)
// is tinted once per colour (its white grain times the colour, kept in a small cache
// keyed by stamp and colour) and each particle is one transformed drawImage at the
// particle's opacity with bilinear filtering, which is the sprite's colour times the
// stamp, like a modulated atlas entry. A picture recording stores every drawn image in
// full, so there the particles go into one offscreen layer twice as fine, recorded once.
void paintGraphiteParticles(QPainter& canvas, std::span<const QPointF> points, std::span<const double> pressures,
                            const QColor& color, bool crayon, PigmentCursor* pigment, double width, bool endCap,
                            std::span<const QPointF> nibs);

// The stamps, white grain on transparent, built on first use and kept for the process:
// the crayon stamp (128 x 128), the pencil stamp of an opacity key (512 x 512), and the
// shade stamp of an index (512 x 512).
QImage graphiteStamp(bool crayon, int key);
QImage shadeStamp(int index);

}  // namespace notes
