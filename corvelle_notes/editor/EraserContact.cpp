#include "editor/EraserContact.h"

#include "editor/EditorDocument.h"
#include "editor/EditorHistory.h"
#include "ink/InkCut.h"
#include "ink/InkHitTest.h"

#include <algorithm>

namespace notes {

namespace {

// Whether a partial cut left the stroke whole: one piece from the stroke's first point
// to its last (a dropped sample anywhere would split it or move one of its ends).
bool leftWhole(const Ink& ink, const QList<InkPtr>& pieces) {
    if (pieces.size() != 1)
        return false;
    const QList<QPointF>& before = ink.points.items();
    const QList<QPointF>& after = pieces.front()->points.items();
    return !after.isEmpty() && after.front() == before.front() && after.back() == before.back();
}

}  // namespace

EraserContact::EraserContact(EraserContactView view, const ContactStart& start)
    : view_(std::move(view)), last_(start.point) {
    // The first sweep is the point itself.
    sweep(start.point, start.point);
}

void EraserContact::move(const PointerSample& sample) {
    sweep(last_, sample.point);
    last_ = sample.point;
}

void EraserContact::ended(const PointerSample& sample) {
    // After the eraser, back to the saved pen when the preferences ask for it.
    if (sample.isUp())
        view_.returnFromEraser();
}

void EraserContact::sweep(QPointF from, QPointF point) {
    const NotePagePtr current = view_.document.page();
    if (!current->canWrite())
        return;
    const QList<QPointF> sweep{from, point};
    const bool wholeStrokes = view_.mode() == EraserMode::stroke;
    const double radius = std::max(2 * view_.width(), 4.0);
    QList<InkPtr>& strokes = current->ink;
    // From the last stroke to the first: a removal or a replacement in place does not
    // move the strokes still to be visited.
    for (qsizetype at = strokes.size() - 1; at >= 0; --at) {
        const InkPtr ink = strokes.at(at);
        if (!current->canEdit(*ink))
            continue;
        if (wholeStrokes) {
            if (!lassoTouchesInk(sweep, ink))
                continue;
            if (const std::shared_ptr<InkHistory>& record = view_.history.inkRecord())
                record->record(at, {ink}, {});
            strokes.removeAt(at);
            continue;
        }
        // The stroke widened by the eraser on both sides meets the sweep.
        const auto reach = std::make_shared<Ink>(ink->points.items(), ink->color(), ink->width() + 2 * radius);
        if (!lassoTouchesInk(sweep, reach))
            continue;
        const QList<InkPtr> pieces = cutInk(*ink, from, point, radius);
        // Near the stroke but clear of every sample: the stroke keeps its own samples and
        // pressures, and the contact records nothing for it.
        if (leftWhole(*ink, pieces))
            continue;
        if (const std::shared_ptr<InkHistory>& record = view_.history.inkRecord())
            record->record(at, {ink}, pieces);
        strokes.removeAt(at);
        for (qsizetype k = 0; k < pieces.size(); ++k)
            strokes.insert(at + k, pieces[k]);
    }
}

}  // namespace notes
