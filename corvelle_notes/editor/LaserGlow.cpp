/*
 * Keeps a growing stroke's glow up to date at a cost that follows the new segment, not the whole
 * trail. addSegment draws into the sparse mask tiles, gathers the mask around the segment into one
 * image, blurs it and overwrites the matching part of the glow tiles. The mask is the lasting
 * source and the glow is derived from it, so earlier segments still count in each new blur. paint
 * then draws the glow tiles, recolouring them first if the colour has changed.
 */
#include "editor/LaserGlow.h"

#include "corvelle_ui/glass/BoxBlur.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace notes {

namespace {

// Rounds toward minus infinity, where plain division rounds toward zero. With tiles of 64, -1
// gives -1 and -65 gives -2; plain division would put -1 into tile 0 along with the points from 0
// to 63.
int floorDiv(int value, int by) { return value >= 0 ? value / by : -((-value + by - 1) / by); }

}  // namespace

LaserGlow::LaserGlow(double sigma, QRgb color) : sigma_(std::max(sigma, 0.0)), color_(color) {
    // The three boxes together reach the sum of their half widths.
    int reach = 0;
    for (const int width : series::BoxBlur::boxWidths(sigma_))
        reach += (width - 1) / 2;
    // One pixel more than the boxes reach. Widths of 5, 5 and 7 would reach 2 + 2 + 3 = 7 and give
    // a margin of 8.
    margin_ = reach + 1;
}

QImage& LaserGlow::maskTile(int tx, int ty) {
    auto found = mask_.find(keyOf(tx, ty));
    if (found == mask_.end()) {
        QImage tile(kTile, kTile, QImage::Format_Alpha8);
        // A new QImage has undefined pixels, so it must be cleared before anything is drawn into
        // it.
        tile.fill(0);
        found = mask_.insert(keyOf(tx, ty), tile);
    }
    return *found;
}

QImage& LaserGlow::glowTile(int tx, int ty) {
    auto found = glow_.find(keyOf(tx, ty));
    if (found == glow_.end()) {
        QImage tile(kTile, kTile, QImage::Format_ARGB32_Premultiplied);
        tile.fill(0);
        found = glow_.insert(keyOf(tx, ty), tile);
    }
    return *found;
}

// The mask under an area, as one image (zero where no tile lies).
QImage LaserGlow::gather(const QRect& area) const {
    QImage out(area.size(), QImage::Format_Alpha8);
    out.fill(0);
    const int tx0 = floorDiv(area.left(), kTile), tx1 = floorDiv(area.right(), kTile);
    const int ty0 = floorDiv(area.top(), kTile), ty1 = floorDiv(area.bottom(), kTile);
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            // A lookup that does not insert, so gathering adds no empty tiles to the mask.
            const auto found = mask_.constFind(keyOf(tx, ty));
            if (found == mask_.cend())
                continue;
            const QRect tileRect(tx * kTile, ty * kTile, kTile, kTile);
            const QRect part = tileRect.intersected(area);
            // The format has one byte per pixel, so the width is also the byte count. Rows are
            // copied one at a time because the two images have different row strides.
            for (int y = part.top(); y <= part.bottom(); ++y)
                std::memcpy(out.scanLine(y - area.top()) + (part.left() - area.left()),
                            found->constScanLine(y - tileRect.top()) + (part.left() - tileRect.left()),
                            size_t(part.width()));
        }
    return out;
}

void LaserGlow::addSegment(QPointF from, QPointF to, double width) {
    // Coordinates that are not finite would give meaningless tile ranges. Written as !(width > 0),
    // the test turns away a NaN width along with zero and negative ones.
    if (!std::isfinite(from.x()) || !std::isfinite(from.y()) || !std::isfinite(to.x()) || !std::isfinite(to.y()) ||
        !(width > 0))
        return;
    // The extra pixel leaves room for the antialiased edge.
    const double half = width / 2 + 1;
    const QRect stroke = QRectF(from, to).normalized().adjusted(-half, -half, half, half).toAlignedRect();

    // The mask: the segment drawn into every tile it touches.
    const int tx0 = floorDiv(stroke.left(), kTile), tx1 = floorDiv(stroke.right(), kTile);
    const int ty0 = floorDiv(stroke.top(), kTile), ty1 = floorDiv(stroke.bottom(), kTile);
    for (int ty = ty0; ty <= ty1; ++ty)
        for (int tx = tx0; tx <= tx1; ++tx) {
            QPainter p(&maskTile(tx, ty));
            p.setRenderHint(QPainter::Antialiasing);
            // Shifts trail coordinates so that the tile's corner is at the origin. A segment
            // across a border is drawn in full into both tiles, each clipping its own share, so
            // the halves meet.
            p.translate(-tx * kTile, -ty * kTile);
            if (from == to) {
                p.setPen(Qt::NoPen);
                p.setBrush(Qt::black);
                p.drawEllipse(from, width / 2, width / 2);
            } else {
                p.setPen(QPen(Qt::black, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
                p.drawLine(from, to);
            }
        }

    // The glow changes only within the blur's reach of the segment; that window is
    // blurred again from the mask around it.
    const QRect window = stroke.adjusted(-margin_, -margin_, margin_, margin_);
    // A second margin, because pixels at the window's edge take in mask from beyond it. With a
    // margin of 8, a stroke box 10 wide makes a window of 26 and a gathered area of 42; without it
    // the glow would be cut short along the window's border.
    QImage area = gather(window.adjusted(-margin_, -margin_, margin_, margin_));
    series::BoxBlur::blurInPlace(area, sigma_);
    lastBlurredArea_ = qint64(area.width()) * area.height();
    const int gx0 = floorDiv(window.left(), kTile), gx1 = floorDiv(window.right(), kTile);
    const int gy0 = floorDiv(window.top(), kTile), gy1 = floorDiv(window.bottom(), kTile);
    const QColor tint = QColor::fromRgb(color_);
    const int r = tint.red(), g = tint.green(), b = tint.blue();
    for (int ty = gy0; ty <= gy1; ++ty)
        for (int tx = gx0; tx <= gx1; ++tx) {
            const QRect tileRect(tx * kTile, ty * kTile, kTile, kTile);
            const QRect part = tileRect.intersected(window);
            QImage& tile = glowTile(tx, ty);
            for (int y = part.top(); y <= part.bottom(); ++y) {
                // The gathered area starts one margin before the window, hence margin_ in both
                // offsets.
                const uchar* in = area.constScanLine(y - window.top() + margin_) + (part.left() - window.left() + margin_);
                auto* out = reinterpret_cast<QRgb*>(tile.scanLine(y - tileRect.top())) + (part.left() - tileRect.left());
                for (int x = 0; x < part.width(); ++x) {
                    const int a = in[x];
                    // Replaces the pixel and does not blend, since the blurred mask already
                    // contains the earlier segments. The channels are premultiplied: a red of 200
                    // at coverage 128 is stored as 100.
                    out[x] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
                }
            }
        }
}

// Rebuilds the channels from the alpha alone, so repeated colour changes lose no precision.
void LaserGlow::tint(QImage& tile, QRgb color) const {
    const int r = qRed(color), g = qGreen(color), b = qBlue(color);
    for (int y = 0; y < tile.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(tile.scanLine(y));
        for (int x = 0; x < tile.width(); ++x) {
            const int a = qAlpha(line[x]);
            line[x] = qRgba(r * a / 255, g * a / 255, b * a / 255, a);
        }
    }
}

void LaserGlow::paint(QPainter& painter, const QRectF& clip, double opacity, QRgb color) {
    if (glow_.isEmpty() || opacity <= 0)
        return;
    // A colour changed while the trail is shown: the kept glow takes it on.
    if ((color & 0xFFFFFF) != (color_ & 0xFFFFFF)) {
        color_ = color;
        for (QImage& tile : glow_)
            tint(tile, color_);
    }
    painter.save();
    painter.setOpacity(opacity);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const auto draw = [&](quint64 key, const QImage& tile) {
        // Undoes keyOf. The casts to qint32 bring the sign back, so a tile at -1, stored as
        // 0xFFFFFFFF, is drawn at -64.
        const int tx = int(qint32(key >> 32)), ty = int(qint32(key & 0xFFFFFFFF));
        const QRectF target(tx * kTile, ty * kTile, kTile, kTile);
        if (!clip.isNull() && !target.intersects(clip))
            return;
        painter.drawImage(target.topLeft(), tile);
    };
    if (clip.isNull()) {
        for (auto it = glow_.cbegin(); it != glow_.cend(); ++it)
            draw(it.key(), *it);
    } else {
        // Only the tiles under the clip: a small repaint looks up a few tiles.
        const QRect area = clip.toAlignedRect();
        const int tx0 = floorDiv(area.left(), kTile), tx1 = floorDiv(area.right(), kTile);
        const int ty0 = floorDiv(area.top(), kTile), ty1 = floorDiv(area.bottom(), kTile);
        // Takes the cheaper way round: a clip over 100 tile places with 30 tiles kept walks the
        // 30. The product is taken in 64 bits so that a huge clip does not overflow it.
        if (qint64(tx1 - tx0 + 1) * (ty1 - ty0 + 1) > glow_.size()) {
            for (auto it = glow_.cbegin(); it != glow_.cend(); ++it)
                draw(it.key(), *it);
        } else {
            for (int ty = ty0; ty <= ty1; ++ty)
                for (int tx = tx0; tx <= tx1; ++tx)
                    if (const auto found = glow_.constFind(keyOf(tx, ty)); found != glow_.cend())
                        draw(found.key(), *found);
        }
    }
    painter.restore();
}

int LaserGlow::coverageAt(QPoint point) const {
    const int tx = floorDiv(point.x(), kTile), ty = floorDiv(point.y(), kTile);
    const auto found = glow_.constFind(keyOf(tx, ty));
    if (found == glow_.cend())
        return 0;
    // The point within its tile: x = -1 lies in tile -1 at column 63.
    return qAlpha(found->pixel(point.x() - tx * kTile, point.y() - ty * kTile));
}

}  // namespace notes
