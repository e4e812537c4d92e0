/*
 * Moves pen points onto nearby grid lines or object corners, as the appearance switches allow.
 * Single points go through the list version, which does the whole job on each call, while
 * writingSnapper() returns a function that keeps the gathered targets between the steps of a drag.
 * Points come back unchanged while an aid is traced or both switches are off.
 */
#include "editor/WritingSnap.h"

#include "ink/WritingGeometry.h"
#include "shell/NotesAppearance.h"

#include <algorithm>
#include <memory>
#include <optional>

namespace notes {

// Dividing by the scale keeps the reach constant on screen: 9 page units at scale 1, 3 at scale 3.
// The clamp bounds it between 1.125 and 30 page units and rules out division by zero.
double WritingSnap::radius() const { return kSnapScreenRadius / std::clamp(view_.viewScale(), 0.3, 8.0); }

QPointF WritingSnap::writingSnap(QPointF point, const QSet<const NoteText*>& excluded,
                                 const QSet<const Ink*>& excludedInks) const {
    return writingSnaps({point}, excluded, excludedInks).first();
}

QList<QPointF> WritingSnap::writingSnaps(const QList<QPointF>& points, const QSet<const NoteText*>& excluded,
                                         const QSet<const Ink*>& excludedInks) const {
    if (view_.tracing())
        return points;
    const NotesAppearance& appearance = NotesAppearance::instance();
    if (!appearance.snapGrid && !appearance.snapObjects)
        return points;
    return snapWritingPoints(points, *view_.page(), excluded, appearance.snapGrid, appearance.snapObjects, radius(),
                             excludedInks);
}

std::function<QList<QPointF>(const QList<QPointF>&)> WritingSnap::writingSnapper(
    QSet<const NoteText*> excluded, QSet<const Ink*> excludedInks) const {
    struct Kept {
        const NotePage* page = nullptr;
        qsizetype inks = -1;
        qsizetype objects = -1;
        std::optional<WritingSnapTargets> targets;
    };
    // Held through a shared pointer so that copies of the returned function use the same targets,
    // and so that the non-mutable lambda can replace them.
    auto kept = std::make_shared<Kept>();
    return [this, kept, excluded = std::move(excluded), excludedInks = std::move(excludedInks)](
               const QList<QPointF>& points) {
        const NotesAppearance& appearance = NotesAppearance::instance();
        const NotePagePtr current = view_.page();
        if (view_.tracing() || !current || (!appearance.snapGrid && !appearance.snapObjects))
            return points;
        // Targets are gathered anew when the page object, its stroke count or its object count
        // differs from the last gathering. The radius and switches are not part of this test
        // because they are passed afresh to snap().
        if (!kept->targets || kept->page != current.get() || kept->inks != current->ink.size() ||
            kept->objects != current->texts.size()) {
            kept->targets.emplace(*current, excluded, excludedInks);
            kept->page = current.get();
            kept->inks = current->ink.size();
            kept->objects = current->texts.size();
        }
        return kept->targets->snap(points, appearance.snapGrid, appearance.snapObjects, radius());
    };
}

}  // namespace notes
