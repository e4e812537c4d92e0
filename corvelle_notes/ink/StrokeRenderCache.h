#pragma once

#include "model/Ink.h"

#include <QHash>
#include <QPicture>
#include <functional>
#include <list>

class QPainter;

namespace notes {

// Recorded pictures of committed strokes, replayed instead of building the stroke's
// geometry at every paint. Least recently painted strokes are dropped first once the
// cache holds 256 pictures or its strokes total more than 80,000 points; a stroke of
// more than 80,000 points is always drawn directly, as is a stroke drawn through images
// (see below). A picture is recorded again when
// the stroke's geometry revision has changed since. Entries hold their strokes.
// Whether drawing the stroke puts images on the canvas: graphite stamps (pencil, crayon)
// and the offscreen layers of the highlighter, the permanent marker's halo and strokes
// that blend with the paper. A QPicture stores every image it is given as a PNG, encoded
// at recording and decoded at every replay, so such strokes are never recorded.
bool drawsThroughImages(const Ink& ink);

class StrokeRenderCache {
public:
    static constexpr qsizetype kMaxEntries = 256;
    static constexpr qsizetype kMaxPoints = 80000;

    // The page painter's cache of the calling thread (each thread that paints has its
    // own; entries die with the thread).
    static StrokeRenderCache& instance();

    // Draws the stroke from its picture, recording it with `draw` first when needed.
    void paint(QPainter& canvas, const InkPtr& ink, const std::function<void(QPainter&)>& draw);

    qsizetype size() const { return static_cast<qsizetype>(entries_.size()); }
    qsizetype totalPoints() const { return totalPoints_; }
    bool contains(const InkPtr& ink) const { return index_.contains(ink.get()); }
    // How many pictures were recorded (for callers watching the cost).
    qint64 recordings() const { return recordings_; }
    void clear();

private:
    struct Entry {
        InkPtr ink;
        QPicture picture;
        qint64 revision;
        qsizetype points;
    };
    using Entries = std::list<Entry>;

    void evictFirst();

    Entries entries_;  // least recently painted first
    QHash<const Ink*, Entries::iterator> index_;
    qsizetype totalPoints_ = 0;
    qint64 recordings_ = 0;
};

}  // namespace notes
