/*
 * Walks the stroke as a chain of samples and splits it wherever one comes within reach of the
 * sweep a-b. Surviving samples collect in one open Piece. A sample in reach closes that piece into
 * the result; further ones find it empty and add nothing. The call after the loop closes the piece
 * in which the stroke ends.
 */
#include "ink/InkCut.h"

#include "ink/InkHitTest.h"
#include "ink/InkToolMath.h"
#include "ink/PointMath.h"

#include <algorithm>

namespace notes {

namespace {

struct Piece {
    QList<QPointF> points;
    QList<double> pressures;
    QList<QPointF> nibs;

    void finishInto(const Ink& source, QList<InkPtr>& result) {
        if (!points.isEmpty())
            // A piece is a stroke of its own: comments target the stroke they were made on.
            result.append(source.copy({.points = points, .pressures = pressures, .nibs = nibs, .keepCommentId = false}));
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
    // A width of 5 and a radius of 10 give 13; a sample at exactly 13 is dropped.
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
        // Starts at 1 because `from` was already taken as the end of the previous segment.
        for (int k = 1; k <= n; ++k)
            take(k == n ? points[i] : from + d * (double(k) / n), i);
    }
    piece.finishInto(ink, result);
    return result;
}

}  // namespace notes
