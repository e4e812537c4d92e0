#pragma once

// The snapping of pen points to the paper's grid and to the corners of the page's objects
// and strokes, as the writing preferences ask (the grid switch, the objects switch), within
// nine screen pixels at the view's scale. A stroke that follows a drafting aid never snaps.
// It keeps no state of its own: the page, the aid trace and the scale are read through the
// view it is given, on every call (a snapper for one drag keeps the page's candidates while
// the page keeps its strokes and objects). Everything runs on the UI thread.

#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QList>
#include <QPointF>
#include <QSet>

#include <functional>

namespace notes {

struct WritingSnapView {
    // The page the points lie on.
    std::function<NotePagePtr()> page;
    // A stroke follows a drafting aid's edge.
    std::function<bool()> tracing;
    // Page units to screen pixels.
    std::function<double()> viewScale;
};

class WritingSnap {
public:
    // Points closer than this (screen pixels) to a grid line or a corner snap to it.
    static constexpr double kSnapScreenRadius = 9;

    explicit WritingSnap(WritingSnapView view) : view_(std::move(view)) {}

    // A pen point snapped to the paper grid and object corners, leaving out these objects
    // and strokes.
    QPointF writingSnap(QPointF point, const QSet<const NoteText*>& excluded = {},
                        const QSet<const Ink*>& excludedInks = {}) const;
    // writingSnap for several points at once.
    QList<QPointF> writingSnaps(const QList<QPointF>& points, const QSet<const NoteText*>& excluded,
                                const QSet<const Ink*>& excludedInks) const;
    // writingSnaps for the steps of one drag: the page's candidates are gathered on the
    // first call and kept while the page keeps its strokes and objects; the switches, the
    // zoom and an aid trace are read on every call. It reads this snapper, which must
    // outlive it.
    std::function<QList<QPointF>(const QList<QPointF>&)> writingSnapper(QSet<const NoteText*> excluded,
                                                                        QSet<const Ink*> excludedInks) const;

private:
    // The snap radius in page units at the view's scale now.
    double radius() const;

    WritingSnapView view_;
};

}  // namespace notes
