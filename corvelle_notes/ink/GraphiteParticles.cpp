/*
 * Turns a pencil or crayon stroke into stamped grain. graphiteParticles walks the polyline and
 * works out where each particle lies, how large and how strong it is; paintGraphiteParticles
 * passes that list to drawParticles, which draws one tinted stamp image per particle. Stamps come
 * from a process-wide store behind a mutex, while the state of the walk lives in the caller's
 * PigmentCursor, so the pieces of a live stroke must be passed in drawing order with the same
 * cursor.
 */
#include "ink/GraphiteParticles.h"

#include "ink/LinePattern.h"
#include "ink/PenStroke.h"
#include "ink/PointMath.h"
#include "ink/RasterLayer.h"
#include "ink/StrokeCurve.h"

#include <QColor>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintDevice>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <numbers>
#include <random>

namespace notes {

namespace {

constexpr double kGoldenAngle = 2.399963;
constexpr int kShadeStampSize = 512;

// Uniform draws in [0, 1) with 53 random bits from a fixed-seed generator.
class StampRandom {
public:
    explicit StampRandom(std::uint64_t seed) : engine_(seed) {}
    // The C++ standard fixes the engine's output but not that of std::uniform_real_distribution,
    // so scaling by hand gives the same draws with every standard library.
    double next() { return double(engine_() >> 11) * 0x1.0p-53; }

private:
    std::mt19937_64 engine_;
};

QImage newStampImage(int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before anything is blended onto
    // it.
    image.fill(Qt::transparent);
    return image;
}

// Scatters flecks in a 128-unit square that is scaled to the image, four pixels per unit for the
// pencil. The key changes only a fleck's alpha, not the number or order of the draws, so the
// pencil stamps of all keys share one fleck layout.
QImage buildGraphiteStamp(bool crayon, int key) {
    const int size = crayon ? 128 : 512;
    QImage image = newStampImage(size);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.scale(size / 128.0, size / 128.0);
    StampRandom random(crayon ? 48127 : 73191);
    const int attempts = crayon ? 92 : 360;
    const double reach = crayon ? 60 : 50;
    for (int attempt = 0; attempt < attempts; ++attempt) {
        const double angle = random.next() * 2 * std::numbers::pi;
        // The square root spreads flecks evenly over the disc's area: a quarter of the draws land
        // within half the reach, where a plain product would crowd half of them.
        const double distance = std::sqrt(random.next()) * reach;
        // The second draw is made only beyond 45 units, so changing this limit shifts the random
        // values that follow and with them the rest of the stamp.
        if (distance > 45 && random.next() < (crayon ? 0.15 : 0.45))
            continue;  // a sparser rim
        const double b = crayon ? random.next() * 6.5 + 3.5 : random.next() * 2.7 + 1.1;
        // A higher key closes the gap to full opacity: a pencil fleck drawn at 0.65 stays 0.65 for
        // key 0, becomes 1 - 0.35 x 0.5 = 0.825 for key 4 and 1 for key 8.
        const double alpha =
            crayon ? 0.8 + 0.2 * random.next() : 1 - (1 - (0.65 + 0.35 * random.next())) * (1 - key / 8.0);
        const double x = 64 + distance * std::cos(angle);
        const double y = 64 + distance * std::sin(angle);
        QColor white(255, 255, 255);
        white.setAlphaF(float(alpha));
        painter.setBrush(white);
        if (crayon) {
            const QPolygonF flake{QPointF(x - b, y), QPointF(x - 0.4 * b, y - 0.6 * b), QPointF(x + b, y - 0.25 * b),
                                  QPointF(x + 0.6 * b, y + 0.55 * b), QPointF(x - 0.8 * b, y + 0.4 * b)};
            painter.drawPolygon(flake);
        } else {
            painter.drawEllipse(QPointF(x, y), b, 0.65 * b);
        }
    }
    return image;
}

QImage buildShadeStamp(int index) {
    QImage image = newStampImage(kShadeStampSize);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.scale(4, 4);
    StampRandom random(std::uint64_t(index + 6301));
    // Higher indices are sparser: 135 flecks for index 0, 85 for index 1, 54 for index 2, and the
    // minimum of 7 from index 7 on.
    const int count = std::clamp(int(std::lround(std::pow(0.63, index) * 135)), 7, 135);
    for (int i = 0; i < count; ++i) {
        const double angle = random.next() * 2 * std::numbers::pi;
        const double distance = std::sqrt(random.next()) * 58;
        const double halfWidth = (random.next() * 4 + 2) / 2;
        const double halfHeight = (random.next() * 3 + 1) / 2;
        painter.drawEllipse(QPointF(64 + distance * std::cos(angle), 64 + distance * std::sin(angle)), halfWidth,
                            halfHeight);
    }
    return image;
}

// The stamps and their tinted copies. Stamps stay for the process (at most nine pencil
// stamps, one crayon stamp and a few shade stamps); tinted copies are kept for the most
// recently used colours.
class StampStore {
public:
    static StampStore& instance() {
        static StampStore store;
        return store;
    }

    // Stamp ids: -1 crayon, 0..8 pencil keys, 100 + j shade stamp j.
    QImage stamp(int id) {
        QMutexLocker lock(&mutex_);
        return stampLocked(id);
    }

    // A hit is spliced to the front of the list, which keeps the least recently used copy at the
    // back for eviction. The lock is held while a missing copy is built, so two threads cannot
    // build the same one twice.
    QImage tinted(int id, QRgb rgb) {
        QMutexLocker lock(&mutex_);
        const std::pair<int, QRgb> key(id, rgb);
        for (auto it = tinted_.begin(); it != tinted_.end(); ++it) {
            if (it->first == key) {
                tinted_.splice(tinted_.begin(), tinted_, it);
                return tinted_.front().second;
            }
        }
        QImage image = stampLocked(id).copy();
        {
            QPainter painter(&image);
            // SourceIn keeps the stamp's alpha and replaces its colour, so a half-transparent
            // white pixel becomes the stroke colour at half alpha.
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.fillRect(image.rect(), QColor(rgb));
        }
        tinted_.emplace_front(key, image);
        while (tinted_.size() > kTintedCapacity)
            tinted_.pop_back();
        return image;
    }

private:
    static constexpr size_t kTintedCapacity = 24;

    // The caller must hold mutex_. Locking here as well would deadlock, since a QMutex is not
    // recursive.
    QImage stampLocked(int id) {
        auto found = stamps_.find(id);
        if (found != stamps_.end())
            return found->second;
        QImage image = id >= 100 ? buildShadeStamp(id - 100) : buildGraphiteStamp(id < 0, std::max(id, 0));
        stamps_.emplace(id, image);
        return image;
    }

    QMutex mutex_;
    std::map<int, QImage> stamps_;
    std::list<std::pair<std::pair<int, QRgb>, QImage>> tinted_;
};

int stampId(bool crayon, int key) { return crayon ? -1 : key; }
int shadeId(int index) { return 100 + index; }

QPointF lerp(QPointF a, QPointF b, double t) { return a + (b - a) * t; }

// The particles as transformed, tinted stamps: the grain stamp's first, then each shade
// stamp's in the order first used.
void drawParticles(QPainter& canvas, const QList<GraphiteParticle>& particles, const QColor& color, bool crayon) {
    StampStore& store = StampStore::instance();
    // The tint is opaque because the stroke's alpha is already part of each particle's alpha.
    // Strokes of one colour whose alphas round to the same key therefore share a tinted copy.
    const QRgb rgb = color.rgb() | 0xff000000u;
    // setTransform and setOpacity replace the current values, so the canvas's own are kept here
    // and combined with each particle's.
    const QTransform base = canvas.worldTransform();
    const double baseOpacity = canvas.opacity();
    canvas.save();
    canvas.setRenderHint(QPainter::SmoothPixmapTransform, true);
    canvas.setRenderHint(QPainter::Antialiasing, false);
    const auto drawAll = [&](const QImage& image, int shade) {
        const double half = image.width() / 2.0;
        for (const GraphiteParticle& particle : particles) {
            if (particle.shade != shade)
                continue;
            // QTransform applies the last call first: the stamp's centre moves to the origin, then
            // it is scaled, turned and moved into place. For a 512-pixel stamp and size 8 the
            // scale is 1/64, so its edges end 4 units from the centre.
            QTransform transform;
            transform.translate(particle.center.x(), particle.center.y());
            transform.rotateRadians(particle.rotation);
            transform.scale(particle.size / image.width(), particle.size / image.width());
            transform.translate(-half, -half);
            canvas.setTransform(transform * base);
            canvas.setOpacity(baseOpacity * particle.alpha);
            canvas.drawImage(QPointF(0, 0), image);
        }
    };
    drawAll(store.tinted(stampId(crayon, crayon ? 0 : pencilOpacityKey(color.alphaF())), rgb), -1);
    QList<int> shadeOrder;
    for (const GraphiteParticle& particle : particles) {
        if (particle.shade >= 0 && !shadeOrder.contains(particle.shade))
            shadeOrder.append(particle.shade);
    }
    for (int shade : shadeOrder)
        drawAll(store.tinted(shadeId(shade), rgb), shade);
    canvas.restore();
}

}  // namespace

int pencilOpacityKey(double alpha) {
    const double key = std::round((alpha - 0.5) * 16);
    // The negated test also sends a NaN alpha to key 0. An alpha of 0.8 gives round(4.8) = 5.
    if (!(key >= 0))
        return 0;
    return key >= 8 ? 8 : int(key);
}

QList<GraphiteParticle> graphiteParticles(std::span<const QPointF> points, std::span<const double> pressures,
                                          double alpha, bool crayon, PigmentCursor* pigment, double width,
                                          bool endCap, std::span<const QPointF> nibs) {
    QList<GraphiteParticle> particles;
    const size_t n = points.size();
    if (n == 0)
        return particles;
    // A width of 10 gives a pencil step of 1.6. The floor takes over below a width of 0.75 for the
    // pencil and 0.375 for the crayon, and keeps thin strokes from needing huge numbers of
    // particles.
    const double step = std::max(width * (crayon ? 0.32 : 0.16), 0.12);
    // The walk changes a local copy through the references below; the caller's cursor is written
    // once, at the end.
    PigmentCursor cursor = pigment != nullptr ? *pigment : PigmentCursor();
    double& d = cursor.distance;
    qint64& k = cursor.count;
    double& peak = cursor.peakPressure;

    const auto deposit = [&](QPointF q, double p, QPointF v) {
        if (std::isnan(p))
            p = 1.0;
        // The peak is raised before the fade is computed, so a particle that sets a new peak is at
        // full strength. With a peak of 0.8, a pressure of 0.34 fades to 0.34 / 0.68 = 0.5.
        peak = std::max(peak, p);
        double fade = 1.0;
        if (!crayon && peak > 0)
            fade = std::clamp(p / (0.85 * peak), 0.08, 1.0);
        const double depositAlpha = alpha * fade;
        const double lean = pointLength(v);
        const double shade = std::isfinite(lean) ? std::clamp((lean - 0.84) / 0.16, 0.0, 1.0) : 0.0;
        const double pressure = clampedPressure(p);
        // A shade of at least 0.05 implies a lean above 0.84, so the division below cannot be by
        // zero.
        if (!crayon && shade >= 0.05) {
            const QPointF u = v / lean;
            // A lean of 1 or more gives shade 1 and m = 3: five stamps, j = 0 to 4, spaced evenly
            // from the point to 1.25 widths x pressure along the lean. Each one advances k and so
            // gets its own rotation.
            const int m = int(std::lround(3 * shade));
            const double spread = 1.25 * width * pressure * shade;
            const double size = width * pressure * (0.25 * shade + 1);
            for (int j = 0; j <= m + 1; ++j) {
                particles.append({q + u * (j * spread / (m + 1)), double(k) * kGoldenAngle, size, depositAlpha, j});
                ++k;
            }
            return;
        }
        particles.append({q, double(k) * kGoldenAngle, width * pressure, depositAlpha, -1});
        ++k;
    };

    if (n == 1) {
        deposit(points[0], valueAt(pressures, 0), nibAt(nibs, 0));
    } else {
        for (size_t i = 1; i < n && particles.size() < kMaxPatternSamples; ++i) {
            const QPointF a = points[i - 1];
            const QPointF b = points[i];
            const double length = pointLength(b - a);
            // Repeated or non-finite points are skipped without touching d, since the length is a
            // divisor below.
            if (!(length > 0) || !std::isfinite(length))
                continue;
            const double p0 = valueAt(pressures, qsizetype(i - 1));
            const double p1 = valueAt(pressures, qsizetype(i));
            const QPointF v0 = nibAt(nibs, qsizetype(i - 1));
            const QPointF v1 = nibAt(nibs, qsizetype(i));
            // Here d is the distance from a to the next particle. With a step of 1.6 and a segment
            // of 4, starting at 0, particles land at 0, 1.6 and 3.2, and d enters the next segment
            // as 4.8 - 4 = 0.8.
            while (d <= length && particles.size() < kMaxPatternSamples) {
                const double t = d / length;
                deposit(lerp(a, b, t), p0 + (p1 - p0) * t, lerp(v0, v1, t));
                d += step;
            }
            d -= length;
        }
        if (!crayon && endCap && d > step / 2)
            deposit(points[n - 1], valueAt(pressures, qsizetype(n - 1)), nibAt(nibs, qsizetype(n - 1)));
    }
    if (pigment != nullptr)
        *pigment = cursor;
    return particles;
}

void paintGraphiteParticles(QPainter& canvas, std::span<const QPointF> points, std::span<const double> pressures,
                            const QColor& color, bool crayon, PigmentCursor* pigment, double width, bool endCap,
                            std::span<const QPointF> nibs) {
    if (points.empty() || !(width > 0) || !std::isfinite(width))
        return;
    const double alpha = color.alphaF();
    const QList<GraphiteParticle> particles =
        graphiteParticles(points, pressures, alpha, crayon, pigment, width, endCap, nibs);
    // Tested only after the walk, so a fully transparent piece still advances the cursor.
    if (particles.isEmpty() || color.alpha() == 0)
        return;

    // A picture recording stores every drawn image in full, so thousands of particles
    // would each carry a copy of their stamp: there the particles are drawn into one
    // offscreen layer (twice as fine) that is recorded once.
    const QPaintDevice* device = canvas.device();
    if (device != nullptr && device->devType() == QInternal::Picture) {
        QRectF bounds;
        for (const GraphiteParticle& particle : particles) {
            const double reach = particle.size * 0.75 + 1;  // a turned square's half diagonal, and a margin
            bounds |= QRectF(particle.center - QPointF(reach, reach), particle.center + QPointF(reach, reach));
        }
        RasterLayer layer(canvas, bounds);
        if (layer.isEmpty())
            return;
        drawParticles(layer.painter(), particles, color, crayon);
        // Full strength, because the particles in the layer already carry the colour's alpha.
        layer.drawOnto(canvas, 1.0);
        return;
    }
    drawParticles(canvas, particles, color, crayon);
}

QImage graphiteStamp(bool crayon, int key) {
    return StampStore::instance().stamp(stampId(crayon, std::clamp(key, 0, 8)));
}

// A negative index would fall below 100, into the ids of the grain stamps.
QImage shadeStamp(int index) { return StampStore::instance().stamp(shadeId(std::max(index, 0))); }

}  // namespace notes
