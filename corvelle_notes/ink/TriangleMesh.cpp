/*
 * Paints a mesh by rasterising its vertex colours into a texture and then filling the mesh's
 * outline with that texture as the brush. paintTriangleMesh() maps the positions to device pixels,
 * limits the area to what the canvas can show and picks the texture's resolution. A TextureRaster
 * then takes the triangles twice, first to blend their insides and then to spread colour just past
 * their edges; the flags it keeps per texel link the two passes, so their order matters. The
 * texture supplies the colour only, while the path fill supplies the antialiased edges.
 */
#include "ink/TriangleMesh.h"

#include "ink/PathContours.h"

#include <QBrush>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <vector>

namespace notes {

namespace {

// At four bytes per texel this limits the texture to about 64 MiB; larger areas get a coarser
// texture.
constexpr double kMaxTexturePixels = 16.0 * 1024 * 1024;
// How far (texels) the colours reach beyond the triangles, so that the antialiased
// edge pixels find colour.
constexpr double kExtension = 2.0;

// Colours are interpolated in this form so that a fully transparent corner adds no tint of its
// own, and are kept as floats so that rounding happens once, at the write.
struct Premultiplied {
    float r, g, b, a;  // 0..255
};

Premultiplied premultiply(const MeshColor& c) {
    const float a = std::clamp(c.alpha, 0.0f, 1.0f);
    return {std::clamp(c.red, 0.0f, 1.0f) * a * 255.0f, std::clamp(c.green, 0.0f, 1.0f) * a * 255.0f,
            std::clamp(c.blue, 0.0f, 1.0f) * a * 255.0f, a * 255.0f};
}

// Positive when b lies clockwise from a on the page, where y points down.
double cross(QPointF a, QPointF b) { return a.x() * b.y() - a.y() * b.x(); }

int to8(float v) { return std::clamp(int(std::lround(v)), 0, 255); }

// Colours a texture: source-over inside each triangle (top-left rule on shared edges,
// so a pixel on an edge belongs to one triangle), then, in a second pass, the texels
// still empty next to a triangle take its colour at the nearest point.
class TextureRaster {
public:
    // Keeps a reference, so the image must outlive the raster. The flags hold one byte per texel,
    // row by row, and start as unwritten.
    explicit TextureRaster(QImage& image)
        : image_(image), written_(size_t(image.width()) * size_t(image.height()), 0) {}

    // Tests each texel centre of the triangle's bounding box against three edge functions, which
    // also give the corner weights. Calls with `extend` must come after all calls without it,
    // because they fill only texels that no earlier call has written.
    void triangle(std::array<QPointF, 3> p, std::array<Premultiplied, 3> c, bool extend) {
        double area = cross(p[1] - p[0], p[2] - p[0]);
        // Written as a negation so that a NaN area is rejected together with degenerate triangles,
        // which would make the division below useless.
        if (!(std::abs(area) > 1e-12) || !std::isfinite(area))
            return;
        // Swapping two corners turns the triangle round, so the edge functions are positive inside
        // whatever order the mesh uses; the colours must follow their corners.
        if (area < 0) {
            std::swap(p[1], p[2]);
            std::swap(c[1], c[2]);
            area = -area;
        }
        const double margin = extend ? kExtension : 0.0;
        const int x0 = std::max(0, int(std::floor(std::min({p[0].x(), p[1].x(), p[2].x()}) - margin)));
        const int x1 = std::min(image_.width() - 1, int(std::ceil(std::max({p[0].x(), p[1].x(), p[2].x()}) + margin)));
        const int y0 = std::max(0, int(std::floor(std::min({p[0].y(), p[1].y(), p[2].y()}) - margin)));
        const int y1 = std::min(image_.height() - 1, int(std::ceil(std::max({p[0].y(), p[1].y(), p[2].y()}) + margin)));
        if (x0 > x1 || y0 > y1)
            return;
        // Edge k runs from p[k] to p[k+1]; its function, positive inside, is linear in x
        // along a row. The weight of vertex k is the function of the edge opposite it.
        double slope[3];
        double reach[3];
        bool topLeft[3];
        for (int k = 0; k < 3; ++k) {
            const QPointF e = p[size_t((k + 1) % 3)] - p[size_t(k)];
            slope[k] = -e.y();
            // An edge function equals the distance from the edge times the edge's length, so this
            // value marks the line kExtension texels outside the edge.
            reach[k] = -kExtension * std::hypot(e.x(), e.y());
            // Two triangles on either side of a shared edge run along it in opposite directions,
            // so exactly one of them passes this test and a texel centre on the edge is not
            // blended twice.
            topLeft[k] = e.y() > 0 || (e.y() == 0 && e.x() < 0);
        }
        const auto edgeAt = [&](int k, double x, double y) {
            const QPointF e = p[size_t((k + 1) % 3)] - p[size_t(k)];
            return cross(e, QPointF(x, y) - p[size_t(k)]);
        };
        const double inverse = 1.0 / area;
        for (int y = y0; y <= y1; ++y) {
            auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y));
            unsigned char* flags = written_.data() + size_t(y) * size_t(image_.width());
            double f[3];
            for (int k = 0; k < 3; ++k)
                f[k] = edgeAt(k, x0 + 0.5, y + 0.5);
            for (int x = x0; x <= x1; ++x, f[0] += slope[0], f[1] += slope[1], f[2] += slope[2]) {
                bool inside = true;
                for (int k = 0; k < 3; ++k) {
                    if (!(f[k] > 0 || (f[k] == 0 && topLeft[k])))
                        inside = false;
                }
                // The three functions add up to the area, so the weights add up to 1; at p0 the
                // function of edge 1 equals the whole area and w0 is 1.
                double w0 = f[1] * inverse;  // edge 1 (p1 -> p2) is opposite p0
                double w1 = f[2] * inverse;
                double w2 = f[0] * inverse;
                if (extend) {
                    if (inside || flags[x] || f[0] < reach[0] || f[1] < reach[1] || f[2] < reach[2])
                        continue;
                    // Outside the triangle at least one weight is negative. Dropping it and
                    // rescaling moves the colour back onto the rim: weights 0.75, 0.5 and -0.25
                    // become 0.6, 0.4 and 0.
                    w0 = std::max(w0, 0.0);
                    w1 = std::max(w1, 0.0);
                    w2 = std::max(w2, 0.0);
                    const double sum = w0 + w1 + w2;
                    if (!(sum > 0))
                        continue;
                    w0 /= sum;
                    w1 /= sum;
                    w2 /= sum;
                } else if (!inside) {
                    continue;
                }
                const float r = float(w0 * c[0].r + w1 * c[1].r + w2 * c[2].r);
                const float g = float(w0 * c[0].g + w1 * c[1].g + w2 * c[2].g);
                const float b = float(w0 * c[0].b + w1 * c[1].b + w2 * c[2].b);
                const float a = float(w0 * c[0].a + w1 * c[1].a + w2 * c[2].a);
                // Triangles overlapping in the first pass compound here in mesh order. In the
                // second pass a written texel was skipped above, so the first triangle to reach an
                // empty texel decides its colour.
                if (flags[x] && !extend) {
                    const QRgb below = line[x];
                    const float keep = 1.0f - std::clamp(a, 0.0f, 255.0f) / 255.0f;
                    const int alpha = to8(a + qAlpha(below) * keep);
                    // Rounding could lift a channel above alpha, which a premultiplied pixel must
                    // not have, hence the minimum.
                    line[x] = qRgba(std::min(to8(r + qRed(below) * keep), alpha),
                                    std::min(to8(g + qGreen(below) * keep), alpha),
                                    std::min(to8(b + qBlue(below) * keep), alpha), alpha);
                } else {
                    const int alpha = to8(a);
                    line[x] = qRgba(std::min(to8(r), alpha), std::min(to8(g), alpha), std::min(to8(b), alpha), alpha);
                }
                flags[x] = 1;
            }
        }
    }

private:
    QImage& image_;
    std::vector<unsigned char> written_;
};

// Indices are checked against the shorter of the two lists, so a mesh with missing colours loses
// only the triangles that need them.
bool validTriangle(const TriangleMesh& mesh, const std::array<qsizetype, 3>& t) {
    const qsizetype count = std::min(mesh.positions.size(), mesh.colors.size());
    return std::all_of(t.begin(), t.end(), [&](qsizetype v) { return v >= 0 && v < count; });
}

// The device pixels the mesh can reach on the canvas.
QRectF reachableDeviceRect(QPainter& canvas, const QTransform& toDevice, const std::vector<QPointF>& device) {
    // Needs at least one point; the caller returns early for a mesh without positions.
    double left = device[0].x();
    double right = left;
    double top = device[0].y();
    double bottom = top;
    for (const QPointF& p : device) {
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    QRectF rect(QPointF(left, top), QPointF(right, bottom));
    rect.adjust(-4, -4, 4, 4);
    if (canvas.hasClipping())
        rect &= toDevice.mapRect(canvas.clipBoundingRect()).adjusted(-4, -4, 4, 4);
    const QPaintDevice* target = canvas.device();
    // The size of a paint device is in logical units, so the pixel ratio converts it to device
    // pixels. A picture recording is not cut to its own size.
    if (target != nullptr && target->devType() != QInternal::Picture && target->width() > 0) {
        const double ratio = std::max(1.0, target->devicePixelRatioF());
        rect &= QRectF(-4, -4, target->width() * ratio + 8, target->height() * ratio + 8);
    }
    return rect;
}

}  // namespace

void paintTriangleMesh(QPainter& canvas, const TriangleMesh& mesh) {
    if (mesh.triangles.isEmpty() || mesh.positions.isEmpty())
        return;
    const QTransform toDevice = canvas.deviceTransform();
    // The brush transform below needs the inverse of this mapping.
    if (!toDevice.isInvertible())
        return;
    std::vector<QPointF> device(size_t(mesh.positions.size()));
    for (qsizetype i = 0; i < mesh.positions.size(); ++i) {
        device[size_t(i)] = toDevice.map(mesh.positions[i]);
        // The sum is not finite when either coordinate is not, so one such position drops the
        // whole mesh.
        if (!std::isfinite(device[size_t(i)].x() + device[size_t(i)].y()))
            return;
    }
    const QRectF area = reachableDeviceRect(canvas, toDevice, device);
    if (!(area.width() > 0) || !(area.height() > 0) || area.width() > 1e7 || area.height() > 1e7)
        return;
    const QPaintDevice* target = canvas.device();
    double fineness = target != nullptr && target->devType() == QInternal::Picture ? 2.0 : 1.0;
    const double pixels = area.width() * area.height() * fineness * fineness;
    // Both sides shrink by the root of the excess: 8192 x 8192 pixels are four times the limit, so
    // fineness becomes 0.5 and the texture about 4096 x 4096.
    if (pixels > kMaxTexturePixels)
        fineness *= std::sqrt(kMaxTexturePixels / pixels);
    // Rounding the origin down to whole pixels makes texels coincide with device pixels when
    // fineness is 1.
    const QPoint origin(int(std::floor(area.left())), int(std::floor(area.top())));
    const QSize size(std::max(1, int(std::ceil((area.right() - origin.x()) * fineness))),
                     std::max(1, int(std::ceil((area.bottom() - origin.y()) * fineness))));
    QImage texture(size, QImage::Format_ARGB32_Premultiplied);
    if (texture.isNull())
        return;
    texture.fill(Qt::transparent);

    std::vector<QPointF> texel(device.size());
    for (size_t i = 0; i < device.size(); ++i)
        texel[i] = (device[i] - QPointF(origin)) * fineness;
    std::vector<Premultiplied> colors(size_t(mesh.colors.size()));
    for (qsizetype i = 0; i < mesh.colors.size(); ++i)
        colors[size_t(i)] = premultiply(mesh.colors[i]);

    TextureRaster raster(texture);
    // All insides are finished before any edge is extended; otherwise a neighbour would blend over
    // the spread colour as if it were a triangle below.
    for (const bool extend : {false, true}) {
        for (const auto& t : mesh.triangles) {
            if (!validTriangle(mesh, t))
                continue;
            raster.triangle({texel[size_t(t[0])], texel[size_t(t[1])], texel[size_t(t[2])]},
                            {colors[size_t(t[0])], colors[size_t(t[1])], colors[size_t(t[2])]}, extend);
        }
    }

    QPainterPath outline;
    // With every polygon turned clockwise, overlaps add up in winding number instead of
    // cancelling, so the fill covers the union.
    outline.setFillRule(Qt::WindingFill);
    if (!mesh.outline.isEmpty()) {
        for (const QPolygonF& polygon : mesh.outline)
            addClockwisePolygon(outline, polygon);
    } else {
        for (const auto& t : mesh.triangles) {
            if (validTriangle(mesh, t))
                addClockwisePolygon(outline, std::array{mesh.positions[t[0]], mesh.positions[t[1]], mesh.positions[t[2]]});
        }
    }

    // Texture pixels -> device pixels -> the canvas's coordinates; combined with the
    // canvas's own mapping this is a plain offset at the device's resolution.
    QBrush brush(texture);
    brush.setTransform(QTransform::fromScale(1 / fineness, 1 / fineness) *
                       QTransform::fromTranslate(origin.x(), origin.y()) * toDevice.inverted());
    canvas.save();
    canvas.setRenderHint(QPainter::Antialiasing, true);
    // At fineness 1 each texel falls on one pixel and filtering is not needed; at other scales it
    // smooths the resampling.
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, fineness != 1.0);
    // A brush origin left on the canvas would shift the texture against the outline.
    canvas.setBrushOrigin(0, 0);
    canvas.setPen(Qt::NoPen);
    canvas.setBrush(brush);
    canvas.drawPath(outline);
    canvas.restore();
}

}  // namespace notes
