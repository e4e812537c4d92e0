/*
 * Answers geometric questions about a drafting aid on the page: its bounds, the nearest point of
 * its edges, whether a point touches it and where a movement crosses it. Page points are turned
 * into the aid's own frame by local(), handled there as an unrotated shape, and results go back
 * through global(). The kind string selects the shape in each method. Edge indices are shared
 * between straightEdges(), edgeCount(), onEdgeLocal() and crossing(), so the order of the edges
 * must stay the same in all of them.
 */
#include "ink/WritingAidGeometry.h"

#include "ink/InkHitTest.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace notes {

namespace {

double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }
double dot(QPointF a, QPointF b) { return a.x() * b.x() + a.y() * b.y(); }
double squaredLength(QPointF v) { return dot(v, v); }

// The point of a segment nearest to q, the parameter clamped to the segment.
QPointF projectOnSegment(QPointF q, QLineF segment) {
    const QPointF direction = segment.p2() - segment.p1();
    const double span = squaredLength(direction);
    // A segment without length has no direction to divide by, so its single point answers.
    if (span <= 0)
        return segment.p1();
    const double u = std::clamp(dot(q - segment.p1(), direction) / span, 0.0, 1.0);
    return segment.p1() + u * direction;
}

// Since y points down, angles from -pi to 0 lie above the base line.
QPointF atDistance(double length, double theta) { return {length * std::cos(theta), length * std::sin(theta)}; }

}  // namespace

WritingAidGeometry::WritingAidGeometry(QString kind, QPointF center, double length, double angle)
    : kind_(std::move(kind)),
      center_(center),
      length_(length),
      angle_(angle),
      cos_(std::cos(angle)),
      sin_(std::sin(angle)) {}

WritingAidGeometry WritingAidGeometry::of(const DraftingAid& aid) {
    return WritingAidGeometry(aid.kind, QPointF(aid.x, aid.y), aid.length, aid.angle);
}

// Matches by prefix, so every kind starting with "triangle" is handled as a set square;
// triangleRatio() tells them apart.
bool WritingAidGeometry::isSetSquare() const { return kind_.startsWith(QLatin1String("triangle")); }

QPointF WritingAidGeometry::global(QPointF p) const {
    return center_ + QPointF(p.x() * cos_ - p.y() * sin_, p.x() * sin_ + p.y() * cos_);
}

// The inverse of global(): the offset is removed first, then the rotation is undone by its
// transpose. Lengths are unchanged, so distances may be compared in either frame.
QPointF WritingAidGeometry::local(QPointF page) const {
    const QPointF v = page - center_;
    return {v.x() * cos_ + v.y() * sin_, -v.x() * sin_ + v.y() * cos_};
}

QRectF WritingAidGeometry::rulerRect() const {
    const double s = rulerScale();
    return QRectF(QPointF(-4 * s, 0), QPointF(length_ + 4 * s, 64 * s));
}

// The upright leg divided by the base leg: a base of 100 gives an upright of about 57.7 for
// "triangle30" and 100 for the other set squares.
double WritingAidGeometry::triangleRatio() const {
    return kind_ == QLatin1String("triangle30") ? 0.5773502691896258 : 1.0;
}

// The right angle lies at the origin and the upright leg points to negative y, up the page when
// unrotated.
QList<QPointF> WritingAidGeometry::triangle() const {
    return {QPointF(0, 0), QPointF(length_, 0), QPointF(0, -length_ * triangleRatio())};
}

// Boxes the shape in its own frame, then takes the extremes of the four rotated corners. For a
// round shape at an angle the result is larger than the tightest box, but it still encloses it.
QRectF WritingAidGeometry::bounds() const {
    QRectF box;
    if (kind_ == QLatin1String("ruler"))
        box = rulerRect();
    else if (isSetSquare())
        box = QRectF(QPointF(0, -length_ * triangleRatio()), QPointF(length_, 0));
    else if (kind_ == QLatin1String("protractor"))
        box = QRectF(QPointF(-length_, -length_), QPointF(length_, 0));
    else
        box = QRectF(QPointF(-length_, -length_), QPointF(length_, length_));
    const QPointF corners[] = {global(box.topLeft()), global(box.topRight()), global(box.bottomLeft()),
                               global(box.bottomRight())};
    double left = corners[0].x(), right = left, top = corners[0].y(), bottom = top;
    for (const QPointF& corner : corners) {
        left = std::min(left, corner.x());
        right = std::max(right, corner.x());
        top = std::min(top, corner.y());
        bottom = std::max(bottom, corner.y());
    }
    return QRectF(QPointF(left, top), QPointF(right, bottom))
        .adjusted(-kBoundsGrowth, -kBoundsGrowth, kBoundsGrowth, kBoundsGrowth);
}

// The position in this list is the edge's index. The compass has no straight edge and gives an
// empty list.
QList<QLineF> WritingAidGeometry::straightEdges() const {
    if (kind_ == QLatin1String("ruler")) {
        const double s = rulerScale();
        const double height = 64 * s;
        return {QLineF(0, 0, length_, 0), QLineF(0, height, length_, height), QLineF(-4 * s, 0, -4 * s, height),
                QLineF(length_ + 4 * s, 0, length_ + 4 * s, height)};
    }
    if (kind_ == QLatin1String("protractor"))
        return {QLineF(-length_, 0, length_, 0)};
    if (isSetSquare()) {
        const QList<QPointF> corners = triangle();
        return {QLineF(corners[0], corners[1]), QLineF(corners[1], corners[2]), QLineF(corners[2], corners[0])};
    }
    return {};
}

// The curved edges are missing from straightEdges(): the compass's circle is its edge 0, and the
// protractor's arc is edge 1 after the base line at 0.
int WritingAidGeometry::edgeCount() const {
    if (kind_ == QLatin1String("compass"))
        return 1;
    if (kind_ == QLatin1String("protractor"))
        return 2;
    return int(straightEdges().size());
}

QPointF WritingAidGeometry::onEdgeLocal(QPointF q, int edge) const {
    if (kind_ == QLatin1String("compass"))
        return atDistance(length_, std::atan2(q.y(), q.x()));
    if (kind_ == QLatin1String("protractor") && edge == 1) {
        // Below the base line the nearer end of the arc answers.
        const double theta = q.y() > 0 ? (q.x() >= 0 ? 0.0 : -std::numbers::pi) : std::atan2(q.y(), q.x());
        return atDistance(length_, theta);
    }
    const QList<QLineF> edges = straightEdges();
    if (edges.isEmpty())
        return q;
    // An index out of range is clamped to the first or last edge.
    return projectOnSegment(q, edges[std::clamp(edge, 0, int(edges.size()) - 1)]);
}

QPointF WritingAidGeometry::onEdge(QPointF page, int edge) const { return global(onEdgeLocal(local(page), edge)); }

// Compares squared distances, which order the same as distances; on a tie the lower index is kept.
int WritingAidGeometry::closestEdge(QPointF page) const {
    const QPointF q = local(page);
    int best = 0;
    double bestDistance = std::numeric_limits<double>::infinity();
    for (int i = 0, n = edgeCount(); i < n; ++i) {
        const double distance = squaredLength(onEdgeLocal(q, i) - q);
        if (distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

// Nearest point of the visible outline. Unlike onEdge(), it rounds the ruler's corners and needs
// no edge index.
QPointF WritingAidGeometry::edge(QPointF page) const {
    const QPointF q = local(page);
    if (isSetSquare())
        return onEdge(page, closestEdge(page));
    if (kind_ == QLatin1String("ruler")) {
        const double radius = 5 * rulerScale();
        const QRectF body = rulerRect();
        const QRectF inner = body.adjusted(radius, radius, -radius, -radius);
        // Every outline point lies one radius from the inner rectangle. At scale 1 the radius is
        // 5, so for q = (-10, -6) the clamped point is (1, 5), and going 5 units towards q gives
        // about (-2.5, 1.5). The inner maximum keeps the clamp's range valid when the body is
        // narrower than two radii.
        const QPointF c(std::clamp(q.x(), inner.left(), std::max(inner.left(), inner.right())),
                        std::clamp(q.y(), inner.top(), std::max(inner.top(), inner.bottom())));
        const QPointF away = q - c;
        const double distance = std::sqrt(squaredLength(away));
        if (distance > 0.001)
            return global(c + away * (radius / distance));
        // Inside the inner rectangle there is no direction to push along, so the nearest of the
        // four sides answers.
        const QPointF candidates[] = {QPointF(q.x(), 0), QPointF(q.x(), body.bottom()), QPointF(body.left(), q.y()),
                                      QPointF(body.right(), q.y())};
        QPointF best = candidates[0];
        double bestDistance = std::numeric_limits<double>::infinity();
        for (const QPointF& candidate : candidates) {
            const double d = squaredLength(candidate - q);
            if (d <= bestDistance) {  // on a tie the later candidate wins
                best = candidate;
                bestDistance = d;
            }
        }
        return global(best);
    }
    if (kind_ == QLatin1String("protractor")) {
        const QPointF base(std::clamp(q.x(), -length_, length_), 0);
        const QPointF arc = onEdgeLocal(q, 1);
        return global(squaredLength(base - q) < squaredLength(arc - q) ? base : arc);
    }
    // At the centre every point of the circle is equally near, so angle 0 is chosen.
    const double theta = squaredLength(q) < 0.001 * 0.001 ? 0.0 : std::atan2(q.y(), q.x());
    return global(atDistance(length_, theta));
}

bool WritingAidGeometry::contains(QPointF page, double slop) const {
    const QPointF q = local(page);
    if (kind_ == QLatin1String("ruler"))
        return rulerRect().adjusted(-slop, -slop, slop, slop).contains(q);
    if (kind_ == QLatin1String("protractor"))
        return q.y() <= slop && std::sqrt(squaredLength(q)) <= length_ + slop;
    if (isSetSquare()) {
        const double height = length_ * triangleRatio();
        // The shares of the two legs must not exceed 1 together: with both legs 100, (30, -40)
        // gives 0.7 and is inside, (70, -50) gives 1.2 and is not. The length is tested before the
        // divisions.
        const bool inside =
            q.x() >= 0 && q.y() <= 0 && length_ > 0 && q.x() / length_ + (-q.y()) / height <= 1;
        return inside || std::sqrt(squaredLength(page - edge(page))) <= slop;
    }
    const QPointF hinge = compassHinge();
    const QPointF pencil(length_, 0);
    // The compass is hit on its two legs, each within 8 units of its centre line, or within 18 of
    // the pencil point; the empty space inside its circle does not count.
    return distanceToSegment(q, QPointF(0, 0), hinge) <= 8 + slop ||
           distanceToSegment(q, hinge, pencil) <= 8 + slop || std::sqrt(squaredLength(q - pencil)) <= 18 + slop;
}

// Collects the crossings with the straight edges and the protractor's arc and returns the earliest
// along the way from `from` to `to`. The compass offers none.
std::optional<AidCrossing> WritingAidGeometry::crossing(QPointF from, QPointF to) const {
    const QPointF q0 = local(from);
    const QPointF d = local(to) - q0;
    std::optional<std::pair<int, double>> accepted;
    const auto offer = [&](int edge, double t) {
        // On equal t the edge offered first stays, so a path through a corner reports the lower
        // index.
        if (t >= 0 && t <= 1 && (!accepted || t < accepted->second))
            accepted = std::pair(edge, t);
    };
    const QList<QLineF> edges = straightEdges();
    for (int i = 0; i < edges.size(); ++i) {
        const QPointF s = edges[i].p1();
        const QPointF along = edges[i].p2() - s;
        const double denominator = cross(d, along);
        // A movement parallel to the edge, or one without length, has no single crossing point.
        if (std::abs(denominator) < 1e-9)
            continue;
        // Solves q0 + t * d = s + u * along, where u is the place on the edge and t the place on
        // the movement. Going from (10, -5) to (10, 5) across the ruler's top edge gives t = 0.5.
        const double u = cross(s - q0, d) / denominator;
        const double t = cross(s - q0, along) / denominator;
        if (u >= 0 && u <= 1)
            offer(i, t);
    }
    if (kind_ == QLatin1String("protractor") && (d.x() != 0 || d.y() != 0)) {
        // The arc is met where |q0 + t * d| equals the length, a quadratic in t. For length 10,
        // from (0, -20) to (0, 0), the roots are 0.5 and 1.5, and only 0.5 lies on the movement.
        const double a = dot(d, d);
        const double b = 2 * dot(q0, d);
        const double c = dot(q0, q0) - length_ * length_;
        const double discriminant = b * b - 4 * a * c;
        if (discriminant >= 0) {
            const double root = std::sqrt(discriminant);
            for (const double t : {(-b - root) / (2 * a), (-b + root) / (2 * a)}) {
                // Roots below the base line belong to the half of the circle the protractor does
                // not have.
                if ((q0 + t * d).y() <= 0)
                    offer(1, t);
            }
        }
    }
    if (!accepted)
        return std::nullopt;
    return AidCrossing{accepted->first, global(q0 + accepted->second * d), accepted->second};
}

}  // namespace notes
