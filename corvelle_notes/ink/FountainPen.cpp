/*
 * Turns a stroke's points, pressures and nib vectors into coloured triangle strips and paints
 * them. fountainMeshes splits the points into overlapping chunks, and FountainChunk derives
 * direction, half width and colour per point to build each mesh. paintFountainPigment draws those
 * meshes in order, or an ellipse for a lone point, which takes its size and colour from the same
 * chunk methods.
 */
#include "ink/FountainPen.h"

#include "ink/PenStroke.h"
#include "ink/PointMath.h"
#include "ink/StrokeCurve.h"

#include <QColor>
#include <QPainter>
#include <algorithm>
#include <cmath>
#include <numbers>

namespace notes {

namespace {

constexpr qsizetype kMeshPoints = 8192;

// One chunk of a stroke with the geometry of its points.
class FountainChunk {
public:
    // Keeps views, not copies, of the three lists, so the caller's data must outlive the chunk.
    FountainChunk(std::span<const QPointF> points, std::span<const double> pressures, std::span<const QPointF> nibs,
                  const QColor& color, double width)
        : points_(points), pressures_(pressures), nibs_(nibs), color_(color), width_(width) {}

    qsizetype count() const { return qsizetype(points_.size()); }

    // The unit direction from the previous point to the next; at either end the missing neighbour
    // is the point itself. Neighbours that coincide, a lone point and non-finite distances give
    // (1, 0), which avoids dividing by zero.
    QPointF tangent(qsizetype i) const {
        const QPointF from = points_[size_t(std::max<qsizetype>(i - 1, 0))];
        const QPointF to = points_[size_t(std::min(i + 1, count() - 1))];
        const QPointF d = to - from;
        const double length = pointLength(d);
        if (!(length > 0.0001) || !std::isfinite(length))
            return {1, 0};
        return d / length;
    }

    // Half the line width at the point. The nib angle sways it by a tenth at most: with width 10
    // and a clamped pressure of 1, a sinAbs of 0 gives 10 * 0.78 * 0.9 / 2 = 3.51, and a sinAbs of
    // 1 gives 3.9.
    double radius(qsizetype i) const {
        const QPointF t = tangent(i);
        const double angle = std::atan2(t.y(), t.x());
        return width_ * clampedPressure(valueAt(pressures_, i)) * 0.78 *
               (0.1 * sinAbs(angle - std::numbers::pi / 6) + 0.9) / 2;
    }

    // The load scales alpha and leaves the hue alone: a colour of alpha 0.5 with a nib x of 0 is
    // drawn at 0.5 * 0.86 = 0.43.
    MeshColor pigment(qsizetype i) const {
        const double load = std::clamp(nibAt(nibs_, i).x(), 0.86, 1.0);
        return {float(color_.redF()), float(color_.greenF()), float(color_.blueF()), float(color_.alphaF() * load)};
    }

    TriangleMesh mesh(bool startCap, bool endCap) const {
        TriangleMesh mesh;
        // The extra room is for two caps, each a centre and 13 rim vertices (14) with 12
        // triangles.
        mesh.positions.reserve(count() * 3 + 28);
        mesh.colors.reserve(count() * 3 + 28);
        mesh.triangles.reserve(count() * 4 + 24);
        for (qsizetype i = 0; i < count(); ++i) {
            const QPointF t = tangent(i);
            const QPointF normal(-t.y(), t.x());
            const double r = radius(i);
            const QPointF p = points_[size_t(i)];
            const MeshColor c = pigment(i);
            const MeshColor edge{c.red * 0.93f, c.green * 0.93f, c.blue * 0.93f, c.alpha};
            const MeshColor middle{c.red, c.green, c.blue, c.alpha * 0.98f};
            // Point i owns vertices 3i (one edge), 3i + 1 (middle) and 3i + 2 (other edge). The
            // index arithmetic below relies on this order, and on the caps being added after the
            // whole strip.
            mesh.addVertex(p + normal * r, edge);
            mesh.addVertex(p, middle);
            mesh.addVertex(p - normal * r, edge);
            if (i >= 1) {
                const qsizetype l = (i - 1) * 3;
                const qsizetype c0 = l + 1;
                const qsizetype r0 = l + 2;
                const qsizetype l1 = i * 3;
                const qsizetype c1 = l1 + 1;
                const qsizetype r1 = l1 + 2;
                // Two triangles on either side of the centre line join the previous point's
                // vertices to this one's, so the colour can change from edge to middle.
                mesh.triangles.append({l, c0, l1});
                mesh.triangles.append({c0, c1, l1});
                mesh.triangles.append({c0, r0, c1});
                mesh.triangles.append({r0, r1, c1});
                addSegmentOutline(mesh, l, l1, r1, r0);
            }
        }
        if (startCap)
            cap(mesh, 0, std::numbers::pi / 2);
        if (endCap)
            cap(mesh, count() - 1, -std::numbers::pi / 2);
        return mesh;
    }

private:
    // A half disc about point i: behind the start (turn +pi/2) or beyond the end (-pi/2).
    void cap(TriangleMesh& mesh, qsizetype i, double turn) const {
        const QPointF t = tangent(i);
        // The rim sweeps half a turn from here in 12 steps of 15 degrees. For a stroke heading
        // along +x, the start cap runs from 90 to 270 degrees and the end cap from -90 to 90.
        const double phi = std::atan2(t.y(), t.x()) + turn;
        const double r = radius(i);
        const QPointF p = points_[size_t(i)];
        const MeshColor c = pigment(i);
        const qsizetype center = mesh.addVertex(p, c);
        QPolygonF halfDisc{p};
        for (int k = 0; k <= 12; ++k) {
            const double angle = phi + k * std::numbers::pi / 12;
            const qsizetype rim = mesh.addVertex(p + QPointF(std::cos(angle), std::sin(angle)) * r, c);
            // Uses rim - 1 as the previous rim vertex, so no other vertex may be added between the
            // steps of this loop.
            if (k >= 1)
                mesh.triangles.append({center, rim - 1, rim});
            halfDisc.append(mesh.positions[rim]);
        }
        mesh.outline.append(halfDisc);
    }

    // The outline of a strip segment: its quadrilateral when convex (the union of its
    // four triangles), else the triangles themselves.
    static void addSegmentOutline(TriangleMesh& mesh, qsizetype l0, qsizetype l1, qsizetype r1, qsizetype r0) {
        const QPolygonF quad{mesh.positions[l0], mesh.positions[l1], mesh.positions[r1], mesh.positions[r0]};
        int positive = 0;
        int negative = 0;
        for (int k = 0; k < 4; ++k) {
            const QPointF a = quad[(k + 1) % 4] - quad[k];
            const QPointF b = quad[(k + 2) % 4] - quad[(k + 1) % 4];
            // The cross product of two successive sides; its sign tells which way the outline
            // turns at that corner.
            const double turn = a.x() * b.y() - a.y() * b.x();
            positive += turn > 0;
            negative += turn < 0;
        }
        // True when the corners turn one way only. Mixed signs mean a dented or crossed
        // quadrilateral, and no turn at all means a flat one; both fall through to the triangles.
        if ((positive == 0) != (negative == 0)) {
            mesh.outline.append(quad);
            return;
        }
        // Reads the last four triangles of the mesh, so this must run right after the segment's
        // own four are appended.
        for (qsizetype t = mesh.triangles.size() - 4; t < mesh.triangles.size(); ++t) {
            const auto& v = mesh.triangles[t];
            mesh.outline.append(QPolygonF{mesh.positions[v[0]], mesh.positions[v[1]], mesh.positions[v[2]]});
        }
    }

    std::span<const QPointF> points_;
    std::span<const double> pressures_;
    std::span<const QPointF> nibs_;
    QColor color_;
    double width_;
};

// The part of a list that falls in start..start+length (empty when the list ends before).
template <typename T>
std::span<const T> part(std::span<const T> list, qsizetype start, qsizetype length) {
    // Pressures and nibs may be shorter than the points, so a later chunk can start beyond their
    // end.
    if (start >= qsizetype(list.size()))
        return {};
    return list.subspan(size_t(start), size_t(std::min(length, qsizetype(list.size()) - start)));
}

}  // namespace

QList<TriangleMesh> fountainMeshes(std::span<const QPointF> points, std::span<const double> pressures,
                                   std::span<const QPointF> nibs, const QColor& color, double width, bool startCap,
                                   bool endCap) {
    QList<TriangleMesh> meshes;
    const qsizetype n = qsizetype(points.size());
    if (n < 2)
        return meshes;
    // Advancing by one less than the chunk size repeats the boundary point, so no segment is lost:
    // 8193 points give chunks 0..8191 and 8191..8192. Stopping before n - 1 keeps a chunk from
    // holding a single point.
    for (qsizetype start = 0; start < n - 1; start += kMeshPoints - 1) {
        const qsizetype length = std::min(kMeshPoints, n - start);
        const bool reachesEnd = start + length == n;
        const FountainChunk chunk(points.subspan(size_t(start), size_t(length)), part(pressures, start, length),
                                  part(nibs, start, length), color, width);
        // Caps go on the first chunk's start and the last chunk's end; a cap at an inner joint
        // would overlap the neighbouring mesh.
        meshes.append(chunk.mesh(startCap && start == 0, endCap && reachesEnd));
    }
    return meshes;
}

void paintFountainPigment(QPainter& canvas, std::span<const QPointF> points, std::span<const double> pressures,
                          std::span<const QPointF> nibs, const QColor& color, bool endCap, double width,
                          bool startCap) {
    if (points.empty())
        return;
    if (points.size() == 1) {
        const FountainChunk dot(points, pressures, nibs, color, width);
        const MeshColor c = dot.pigment(0);
        const double r = dot.radius(0);
        canvas.save();
        canvas.setRenderHint(QPainter::Antialiasing, true);
        canvas.setPen(Qt::NoPen);
        canvas.setBrush(QColor::fromRgbF(c.red, c.green, c.blue, c.alpha));
        canvas.drawEllipse(points[0], r, r);
        canvas.restore();
        return;
    }
    for (const TriangleMesh& mesh : fountainMeshes(points, pressures, nibs, color, width, startCap, endCap))
        paintTriangleMesh(canvas, mesh);
}

}  // namespace notes
