#include "ink/InkRenderBounds.h"

#include "ink/LinePattern.h"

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

// One table per thread: an entry costs one pass over the stroke's points, far less
// than sharing a table behind a lock would cost every painter of every thread.
BoundsTable& boundsTable() {
    thread_local BoundsTable table;
    return table;
}

}  // namespace

QRectF inkSampleBounds(const InkPtr& ink) {
    if (!ink || ink->points.size() == 0) return {};
    BoundsTable& table = boundsTable();
    const auto found = table.entries.constFind(ink.get());
    if (found != table.entries.cend() && found->ink.lock() == ink && found->revision == ink->revision()) {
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
    table.entries.insert(ink.get(), BoundsEntry{ink, ink->revision(), rect});
    return rect;
}

QRectF inkRenderBounds(const InkPtr& ink) {
    if (!ink) return {};
    double grow = ink->width() * 6 + 2;
    if (ink->lineStyle().mode == LineMode::wave) grow += 0.2 * ink->lineStyle().waveLength;
    QRectF rect = inkSampleBounds(ink).adjusted(-grow, -grow, grow, grow);
    for (const GeometryClip& clip : ink->clips()) {
        if (clip.exclude()) continue;
        rect = rect.intersected(QPolygonF(clip.points()).boundingRect());
    }
    return rect;
}

}  // namespace notes
