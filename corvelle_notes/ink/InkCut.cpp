#include "ink/InkCut.h"

#include "ink/InkHitTest.h"
#include "ink/InkToolMath.h"
#include "ink/PointMath.h"

#include <algorithm>

namespace notes {

InkPtr copyInk(const Ink& source, const QList<QPointF>& points, const QList<double>& pressures,
               const QList<QPointF>& nibs) {
    return std::make_shared<Ink>(points, source.color(), source.width(),
                                 InkOptions{
                                     .z = source.z,
                                     .layerId = source.layerId(),
                                     .penStyle = source.penStyle(),
                                     .smooth = source.smooth(),
                                     .linePattern = source.linePattern(),
                                     .pressures = pressures,
                                     .nibs = nibs,
                                     .marker = source.marker(),
                                     .cover = source.cover(),
                                     .revealed = source.revealed(),
                                     .stickyId = source.stickyId,
                                     .clips = source.clips,
                                     .audioId = source.audioId(),
                                     .audioMs = source.audioMs(),
                                 });
}

namespace {

struct Piece {
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;

    void finishInto(const Ink& source, QList<InkPtr>& result) {
        if (!points.isEmpty())
            result.append(copyInk(source, points, pressures, nibs));
        points.clear();
        pressures.clear();
        nibs.clear();
    }
};

}  // namespace

QList<InkPtr> cutInk(const Ink& ink, QPointF a, QPointF b, double radius) {
    QList<InkPtr> result;
    const QList<QPointF>& points = ink.points.items();
    if (points.isEmpty())
        return result;
    const QList<double>& pressures = ink.pressures.items();
    const QList<QPointF>& nibs = ink.nibs.items();
    const double reach = 0.6 * ink.width() + radius;

    Piece piece;
    // A sample between point i-1 and point i carries point i's pressure and nib.
    auto take = [&](QPointF sample, qsizetype i) {
        if (distanceToSegment(sample, a, b) <= reach) {
            piece.finishInto(ink, result);
            return;
        }
        piece.points.append(sample);
        piece.pressures.append(i < pressures.size() ? std::clamp(pressures[i], 0.85, 1.15) : 1.0);
        piece.nibs.append(i < nibs.size() ? nibs[i] : QPointF());
    };

    take(points[0], 0);
    for (qsizetype i = 1; i < points.size(); ++i) {
        const QPointF from = points[i - 1];
        const QPointF d = points[i] - from;
        const int n = resampleSteps(pointLength(d), 2, 5000);
        for (int k = 1; k <= n; ++k)
            take(k == n ? points[i] : from + d * (double(k) / n), i);
    }
    piece.finishInto(ink, result);
    return result;
}

}  // namespace notes
