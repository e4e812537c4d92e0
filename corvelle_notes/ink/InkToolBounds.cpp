#include "ink/InkToolBounds.h"

#include "model/Ink.h"

#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <limits>

namespace notes {

QRectF inkToolSampleBounds(const Ink& ink) {
    if (ink.points.isEmpty())
        return QRectF();
    double left = std::numeric_limits<double>::infinity();
    double top = left;
    double right = -left;
    double bottom = -left;
    for (const QPointF& p : ink.points) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

namespace {

// The wave length of a "wave" or "wave:<n>" pattern: the number after the last ":",
// 24 when there is none or it does not parse, clamped to 8 .. 100.
double waveLength(const QString& pattern) {
    const qsizetype colon = pattern.lastIndexOf(QLatin1Char(':'));
    double length = 24;
    if (colon >= 0) {
        bool ok = false;
        const double parsed = pattern.mid(colon + 1).toDouble(&ok);
        if (ok && std::isfinite(parsed))
            length = parsed;
    }
    return std::clamp(length, 8.0, 100.0);
}

}  // namespace

QRectF inkToolRenderBounds(const Ink& ink) {
    const QRectF samples = inkToolSampleBounds(ink);
    double grow = ink.width() * 6 + 2;
    if (ink.linePattern().startsWith(QLatin1String("wave")))
        grow += 0.2 * waveLength(ink.linePattern());
    // Grown by hand: QRectF::adjusted keeps a zero-size box at a point as it is meant.
    QRectF bounds(QPointF(samples.left() - grow, samples.top() - grow),
                  QPointF(samples.right() + grow, samples.bottom() + grow));
    for (const GeometryClip& clip : ink.clips) {
        if (clip.exclude())
            continue;
        const QRectF polygon = QPolygonF(clip.points()).boundingRect();
        const double left = std::max(bounds.left(), polygon.left());
        const double top = std::max(bounds.top(), polygon.top());
        const double right = std::min(bounds.right(), polygon.right());
        const double bottom = std::min(bounds.bottom(), polygon.bottom());
        bounds = right > left && bottom > top ? QRectF(QPointF(left, top), QPointF(right, bottom)) : QRectF();
    }
    return bounds;
}

}  // namespace notes
