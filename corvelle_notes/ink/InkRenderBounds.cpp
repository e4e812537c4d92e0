#include "ink/InkRenderBounds.h"

#include <QHash>
#include <QPolygonF>
#include <algorithm>
#include <memory>

namespace notes {
namespace {

struct BoundsEntry {
    std::weak_ptr<Ink> ink;
    qint64 revision;
    QRectF rect;
};

// Entries of strokes that are gone are dropped when the table grows past a limit. The
// limit then moves to twice what is left (at least 4096), so a page of many live strokes
// does not scan the table on every new entry: the scans cost O(1) per entry on average.
constexpr qsizetype kFirstPrune = 4096;

struct BoundsTable {
    QHash<const Ink*, BoundsEntry> entries;
    qsizetype pruneAt = kFirstPrune;

    void pruneIfFull() {
        if (entries.size() < pruneAt)
            return;
        for (auto it = entries.begin(); it != entries.end();)
            it = it->ink.expired() ? entries.erase(it) : std::next(it);
        pruneAt = std::max(kFirstPrune, 2 * entries.size());
    }
};

BoundsTable& boundsTable() {
    static BoundsTable table;
    return table;
}

double waveSpacing(const QString& pattern) {
    const qsizetype colon = pattern.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return 24;
    bool ok = false;
    const double value = pattern.mid(colon + 1).toDouble(&ok);
    if (!ok || !std::isfinite(value)) return 24;
    return std::clamp(value, 8.0, 100.0);
}

}  // namespace

QRectF inkSampleBounds(const InkPtr& ink) {
    if (!ink || ink->points.size() == 0) return {};
    BoundsTable& table = boundsTable();
    const auto found = table.entries.constFind(ink.get());
    if (found != table.entries.cend() && found->ink.lock() == ink && found->revision == ink->geometryRevision()) {
        return found->rect;
    }
    double left = ink->points[0].x(), right = left, top = ink->points[0].y(), bottom = top;
    for (qsizetype i = 1; i < ink->points.size(); ++i) {
        const QPointF& p = ink->points[i];
        left = std::min(left, p.x());
        right = std::max(right, p.x());
        top = std::min(top, p.y());
        bottom = std::max(bottom, p.y());
    }
    const QRectF rect(QPointF(left, top), QPointF(right, bottom));
    table.pruneIfFull();
    table.entries.insert(ink.get(), BoundsEntry{ink, ink->geometryRevision(), rect});
    return rect;
}

QRectF inkRenderBounds(const InkPtr& ink) {
    if (!ink) return {};
    double grow = ink->width() * 6 + 2;
    if (ink->linePattern().startsWith(QLatin1String("wave"))) grow += 0.2 * waveSpacing(ink->linePattern());
    QRectF rect = inkSampleBounds(ink).adjusted(-grow, -grow, grow, grow);
    for (const GeometryClip& clip : ink->clips) {
        if (clip.exclude()) continue;
        rect = rect.intersected(QPolygonF(clip.points()).boundingRect());
    }
    return rect;
}

}  // namespace notes
