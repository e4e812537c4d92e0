/*
 * Keeps a pen stroke on one edge of a drafting aid. The constructor fixes start_ on that edge,
 * project turns later pen points into edge points and remembers the last one, and readout measures
 * between the two. samples fills the way between two points along an arc.
 */
#include "editor/AidTrace.h"

#include <QLineF>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kDegree = 0.017453292519943295;

}  // namespace

AidTrace::AidTrace(const DraftingAid& aid, int edge, QPointF point, double zeroSlop)
    : aid_(aid), geometry_(WritingAidGeometry::of(aid)), edge_(edge) {
    QPointF q = geometry_.local(geometry_.onEdge(point, edge));
    if (onRulerScale() && std::abs(q.x()) < zeroSlop)
        q.setX(0);
    start_ = geometry_.global(q);
    last_ = start_;
}

bool AidTrace::onRulerScale() const { return geometry_.kind() == QLatin1String("ruler") && (edge_ == 0 || edge_ == 1); }

bool AidTrace::onArc() const { return geometry_.kind() == QLatin1String("protractor") && edge_ == 1; }

QPointF AidTrace::project(QPointF point) {
    if (startPending_) {
        startPending_ = false;
        last_ = start_;
        return start_;
    }
    QPointF q = geometry_.local(geometry_.onEdge(point, edge_));
    if (onRulerScale()) {
        // One unit is a 150th of the ruler's length, so d counts millimetres from the stroke's
        // start, not from the ruler's zero.
        const double c = geometry_.length() / 150;
        const double startX = geometry_.local(start_).x();
        const double d = (q.x() - startX) / c;
        // Tens win within 0.6: d = 29.5 clicks to 30. At d = 34.3 the nearest ten is too far and
        // 34 is 0.3 off, beyond 0.22, so the point stays free.
        double candidate = std::round(d / 10) * 10;
        double tolerance = 0.6;
        if (std::abs(candidate - d) > tolerance) {
            candidate = std::round(d);
            tolerance = 0.22;
        }
        bool held = false;
        // A held mark lets go only at 0.5, so 34.3 stays on 34 if 34 was already held. This keeps
        // the point from flickering at the tolerance's limit.
        if (heldMark_ && std::abs(d - *heldMark_) < 0.5) {
            candidate = *heldMark_;
            held = true;
        }
        if (std::abs(candidate - d) <= tolerance || (held && std::abs(candidate - d) < 0.5)) {
            heldMark_ = candidate;
            q.setX(std::clamp(startX + candidate * c, 0.0, geometry_.length()));
        } else {
            heldMark_.reset();
        }
    }
    last_ = geometry_.global(q);
    return last_;
}

double AidTrace::arcAngle(QPointF page) const {
    const QPointF q = geometry_.local(page);
    // The clamp keeps acos from returning NaN when x lies past either end. Angles run from -pi to
    // 0, the side of the base line where local y is negative.
    return -std::acos(std::clamp(q.x() / geometry_.length(), -1.0, 1.0));
}

QList<QPointF> AidTrace::samples(QPointF from, QPointF to) const {
    if (!onArc())
        return {to};
    // A point off the arc cannot be swept by angle, so the stroke jumps to start_ and is sampled
    // from there.
    if (QLineF(from, geometry_.onEdge(from, 1)).length() > 0.001) {
        QList<QPointF> jump{start_};
        jump << samples(start_, to);
        return jump;
    }
    const double a = arcAngle(from);
    const double delta = arcAngle(to) - a;
    // A sweep of 10.4 degrees gives 11 steps. The loop leaves out `from` and ends on `to`, so
    // consecutive calls do not repeat a point.
    const int n = std::clamp(int(std::ceil(std::abs(delta) / kDegree)), 1, 360);
    QList<QPointF> points;
    const double r = geometry_.length();
    for (int i = 1; i <= n; ++i) {
        const double t = a + delta * i / n;
        points << geometry_.global(QPointF(r * std::cos(t), r * std::sin(t)));
    }
    return points;
}

std::optional<QString> AidTrace::readout() const {
    if (!onRulerScale())
        return std::nullopt;
    const double cm = QLineF(start_, last_).length() / geometry_.length() * 15;
    return QString::number(cm, 'f', 2) + QStringLiteral(" cm");
}

}  // namespace notes
