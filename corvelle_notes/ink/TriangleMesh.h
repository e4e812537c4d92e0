#pragma once

#include <QList>
#include <QPointF>
#include <QPolygonF>
#include <array>

class QPainter;

namespace notes {

// A colour of a mesh vertex, channels 0..1, not premultiplied.
struct MeshColor {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};

// Triangles whose colours are given at their corners and interpolated across them.
struct TriangleMesh {
    QList<QPointF> positions;
    QList<MeshColor> colors;  // one per position
    QList<std::array<qsizetype, 3>> triangles;
    // Optional: polygons whose union is the union of the triangles, fewer than the
    // triangles (for example one quadrilateral per strip segment); filling them is
    // cheaper than filling every triangle.
    QList<QPolygonF> outline;

    qsizetype addVertex(QPointF position, MeshColor color) {
        positions.append(position);
        colors.append(color);
        return positions.size() - 1;
    }
};

// Paints the mesh: every triangle drawn over what lies below (source-over) in its
// interpolated colours, overlapping triangles compounding.
//
// QPainter has no triangles with per-vertex colours, so the colours are laid by a small
// rasteriser into a texture aligned with the device pixels (twice as fine on a picture
// recording, which may be replayed enlarged), reaching a few pixels beyond the mesh;
// the union of the triangles is then filled as one antialiased path with that texture
// as its brush. The edges are vector edges at any scale and shared triangle edges leave
// no seams.
void paintTriangleMesh(QPainter& canvas, const TriangleMesh& mesh);

}  // namespace notes
