#include "ink/SweptOutline.h"

#include "ink/PathContours.h"
#include "ink/PointMath.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

namespace notes {

namespace {

QPointF roundSupport(QPointF normal, double radius) { return normal * radius; }

void addRoundTip(QPainterPath& path, QPointF center, double radius, double tolerance) {
    addCirclePolygon(path, center, radius, tolerance);
}

bool finitePoint(QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); }

double radiusAt(std::span<const double> radii, size_t i) {
    if (radii.empty())
        return 0.0;
    const double r = radii[std::min(i, radii.size() - 1)];
    return std::isfinite(r) && r > 0 ? r : 0.0;
}

// A point of a run. Points closer than the minimum step count as one: the band before it
// ends at the first one's radius, the band after it starts at the last one's, and the tip
// there has the largest.
struct Vertex {
    QPointF point;
    double radiusIn;
    double radiusOut;
    double radius;  // the largest
};

// The largest turn between two rim points that keeps the chord within the tolerance of a
// rim of the given radius of curvature.
double rimStep(double curvatureRadius, double tolerance) {
    if (!(curvatureRadius > tolerance) || !(tolerance > 0))
        return std::numbers::pi;
    return std::max(2 * std::acos(1.0 - tolerance / curvatureRadius), 2 * std::numbers::pi / 256);
}

class OutlineBuilder {
public:
    OutlineBuilder(QPainterPath& path, const SweptTip& tip, double tolerance)
        : path_(path), tip_(tip), tolerance_(tolerance) {}

    // One run of at least two vertices, no two of them closer than the minimum step.
    void addRun(const std::vector<Vertex>& run, bool startTip = true) {
        const size_t m = run.size();
        directions_.resize(m - 1);
        normals_.resize(m - 1);
        lengths_.resize(m - 1);
        for (size_t k = 0; k + 1 < m; ++k) {
            const QPointF step = run[k + 1].point - run[k].point;
            const double length = pointLength(step);
            lengths_[k] = length;
            directions_[k] = step / length;
            normals_[k] = QPointF(-directions_[k].y(), directions_[k].x());
        }

        // The minus side forward, the turn after each segment joined on that side.
        path_.moveTo(run[0].point - support(normals_[0], run[0].radiusOut));
        for (size_t k = 0; k + 1 < m; ++k) {
            const Vertex& end = run[k + 1];
            path_.lineTo(end.point - support(normals_[k], end.radiusIn));
            if (k + 2 < m)
                join(end, -normals_[k], end.radiusIn, -normals_[k + 1], end.radiusOut, cross(k) > 0);
        }
        // Straight across the end, then the plus side back.
        const Vertex& last = run[m - 1];
        path_.lineTo(last.point + support(normals_[m - 2], last.radiusIn));
        for (size_t k = m - 1; k-- > 0;) {
            const Vertex& start = run[k];
            path_.lineTo(start.point + support(normals_[k], start.radiusOut));
            if (k > 0)
                join(start, normals_[k], start.radiusOut, normals_[k - 1], start.radiusIn, cross(k - 1) < 0);
        }
        path_.closeSubpath();

        // The whole tip at both ends, and at turns that reach back past a short segment.
        // A first point that took in later ones close to it may have a larger tip than the
        // one painted there already.
        if (startTip || run[0].radius > run[0].radiusIn)
            tip_.addTip(path_, run[0].point, run[0].radius, tolerance_);
        tip_.addTip(path_, last.point, last.radius, tolerance_);
        for (size_t k = 1; k + 1 < m; ++k) {
            const double turnCross = std::abs(cross(k - 1));
            const bool backwards = pointDot(directions_[k - 1], directions_[k]) < 0;
            const double reachBack = run[k].radius * tip_.reach * (backwards ? 1.0 : turnCross);
            const bool shortSide = reachBack > tolerance_ && (lengths_[k - 1] < reachBack || lengths_[k] < reachBack);
            // Points taken as one whose tips are wider than a band there.
            const bool widerThanBands = run[k].radius > std::min(run[k].radiusIn, run[k].radiusOut);
            // Where the radius changes fast along a segment, the band's edge leans in and
            // the tip bulges past it by about radius x slope^2 / 2.
            const double slope = std::min(1.0, std::max(std::abs(run[k].radiusIn - run[k - 1].radiusOut) / lengths_[k - 1],
                                                        std::abs(run[k].radiusOut - run[k + 1].radiusIn) / lengths_[k]));
            const bool bulges = run[k].radius * tip_.reach * slope * slope / 2 > tolerance_;
            if (shortSide || widerThanBands || bulges)
                tip_.addTip(path_, run[k].point, run[k].radius, tolerance_);
        }
    }

private:
    QPainterPath& path_;
    const SweptTip& tip_;
    double tolerance_;
    std::vector<QPointF> directions_;
    std::vector<QPointF> normals_;
    std::vector<double> lengths_;

    QPointF support(QPointF normal, double radius) const { return tip_.support(normal, radius); }

    // The turn from segment k to segment k + 1: positive when it bends towards the plus
    // side (clockwise on the page), which puts the minus side outside.
    double cross(size_t k) const {
        const QPointF a = directions_[k];
        const QPointF b = directions_[k + 1];
        return a.x() * b.y() - a.y() * b.x();
    }

    // At the vertex, from the rim point facing `from` (at the radius the path stands on) to
    // the one facing `to` (at the radius it goes on with): around the rim of the largest
    // tip there on the outer side of the turn, through the centre on the inner side.
    void join(const Vertex& at, QPointF from, double fromRadius, QPointF to, double toRadius, bool outer) {
        if (!outer) {
            path_.lineTo(at.point);
            path_.lineTo(at.point + support(to, toRadius));
            return;
        }
        const double r = at.radius;
        if (fromRadius != r)
            path_.lineTo(at.point + support(from, r));
        const double start = std::atan2(from.y(), from.x());
        double sweep = std::atan2(to.y(), to.x()) - start;
        if (sweep > std::numbers::pi)
            sweep -= 2 * std::numbers::pi;
        else if (sweep < -std::numbers::pi)
            sweep += 2 * std::numbers::pi;
        const double step = rimStep(r * tip_.curvature, tolerance_);
        const int pieces = int(std::ceil(std::abs(sweep) / step));
        for (int i = 1; i < pieces; ++i) {
            const double angle = start + sweep * i / pieces;
            path_.lineTo(at.point + support(QPointF(std::cos(angle), std::sin(angle)), r));
        }
        path_.lineTo(at.point + support(to, r));
        if (toRadius != r)
            path_.lineTo(at.point + support(to, toRadius));
    }
};

}  // namespace

const SweptTip& roundSweptTip() {
    static const SweptTip tip{.support = roundSupport, .addTip = addRoundTip, .curvature = 1.0, .reach = 1.0};
    return tip;
}

int addSweptOutline(QPainterPath& path, std::span<const QPointF> points, std::span<const double> radii,
                     const SweptTip& tip, double minimumStep, double tolerance, bool startTip) {
    OutlineBuilder builder(path, tip, tolerance);
    std::vector<Vertex> run;
    run.reserve(points.size());
    int runs = 0;
    const auto flush = [&] {
        if (run.size() >= 2) {
            // Only the first run goes on from a part painted already.
            builder.addRun(run, startTip || runs > 0);
            ++runs;
        }
        run.clear();
    };
    for (size_t i = 0; i < points.size(); ++i) {
        const QPointF p = points[i];
        const double r = radiusAt(radii, i);
        if (!finitePoint(p)) {
            flush();
            continue;
        }
        if (!run.empty()) {
            const double length = pointLength(p - run.back().point);
            if (!(length >= minimumStep) || !std::isfinite(length)) {
                Vertex& same = run.back();
                same.radiusOut = r;
                same.radius = std::max(same.radius, r);
                continue;
            }
        }
        run.push_back({p, r, r, r});
    }
    flush();
    return runs;
}

}  // namespace notes
