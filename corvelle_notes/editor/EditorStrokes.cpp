// The stroke-capture family of the editor state: what the pointer router's page contact
// asks of the editor (PointerRouter.cpp runs the contact itself). This file holds the page
// point of a position, the writing flag, the live stroke's cache and the snapping of pen
// points; EditorStrokeCommit.cpp holds the ink undo record.

#include "editor/EditorScreenState.h"
#include "editor/WritingZoom.h"

#include "editor/InkContact.h"
#include "ink/InkActivity.h"
#include "ink/WritingGeometry.h"
#include "model/NoteText.h"
#include "shell/NotesAppearance.h"


#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr double kSnapScreenRadius = 9;

}  // namespace

// --- page points and snapping ------------------------------------------------------

double EditorScreenState::viewScale() const {
    const QTransform view = viewport().viewTransform() ? viewport().viewTransform()->value() : QTransform();
    const double zoom = std::max(std::hypot(view.m11(), view.m12()), std::hypot(view.m21(), view.m22()));
    return viewport().pageScale() * zoom;
}

QPointF EditorScreenState::point(QPointF local, double laidOutWidth) {
    const NotePagePtr current = page();
    const double scale = laidOutWidth > 0 ? current->width / laidOutWidth : 1.0;
    const QPointF p(std::clamp(local.x() * scale, 0.0, current->width),
                    std::clamp(local.y() * scale, 0.0, current->height));
    // The drafting aids may pick up a stroke that runs along one of them.
    if (liveInk() && !aids_->aidTrace() && !current->draftingAids.isEmpty())
        captureAidDuringStroke(p);
    aids_->setPreviousStrokePoint(p);
    return traceAid(p);
}

QPointF EditorScreenState::writingSnap(QPointF point, const QSet<const NoteText*>& excluded,
                                       const QSet<const Ink*>& excludedInks) {
    return writingSnaps({point}, excluded, excludedInks).first();
}

QList<QPointF> EditorScreenState::writingSnaps(const QList<QPointF>& points, const QSet<const NoteText*>& excluded,
                                               const QSet<const Ink*>& excludedInks) {
    if (aids_->aidTrace())
        return points;
    const NotesAppearance& appearance = NotesAppearance::instance();
    if (!appearance.snapGrid && !appearance.snapObjects)
        return points;
    const double radius = kSnapScreenRadius / std::clamp(viewScale(), 0.3, 8.0);
    return snapWritingPoints(points, *page(), excluded, appearance.snapGrid, appearance.snapObjects, radius,
                             excludedInks);
}

std::function<QList<QPointF>(const QList<QPointF>&)> EditorScreenState::writingSnapper(
    QSet<const NoteText*> excluded, QSet<const Ink*> excludedInks) {
    struct Kept {
        const NotePage* page = nullptr;
        qsizetype inks = -1;
        qsizetype objects = -1;
        std::optional<WritingSnapTargets> targets;
    };
    auto kept = std::make_shared<Kept>();
    return [this, kept, excluded = std::move(excluded), excludedInks = std::move(excludedInks)](
               const QList<QPointF>& points) {
        const NotesAppearance& appearance = NotesAppearance::instance();
        const NotePagePtr current = page();
        if (aids_->aidTrace() || !current || (!appearance.snapGrid && !appearance.snapObjects))
            return points;
        if (!kept->targets || kept->page != current.get() || kept->inks != current->ink.size() ||
            kept->objects != current->texts.size()) {
            kept->targets.emplace(*current, excluded, excludedInks);
            kept->page = current.get();
            kept->inks = current->ink.size();
            kept->objects = current->texts.size();
        }
        const double radius = kSnapScreenRadius / std::clamp(viewScale(), 0.3, 8.0);
        return kept->targets->snap(points, appearance.snapGrid, appearance.snapObjects, radius);
    };
}

InkContact* EditorScreenState::inkContact() const { return router_.inkContact(); }

const InkPtr& EditorScreenState::liveInk() const { return router_.liveInk(); }

void EditorScreenState::dropLiveInk() { router_.dropLiveInk(); }

// --- writing flag and live cache ----------------------------------------------------------

void EditorScreenState::syncInkActivity(bool immediate) {
    // Every end of a contact comes through here: its page is let go, and a shared-page
    // refresh that waited for it runs next.
    settleAfterContact();
    const series::SeriesAppLifecycle* lifecycle = series::SeriesAppLifecycle::instance();
    const bool resumed = !lifecycle || lifecycle->resumed();
    const bool writing = resumed && (crossPage().crossPagePointer().has_value() || router_.contactWrites() ||
                                     (writingZoom().zoomPanePointer() && writingZoom().zoomPaneInk()) || aids_->compassInk() || !aids_->aidPointers().isEmpty());
    if (writing == inkActivityReported_ && !(immediate && !writing))
        return;
    inkActivityReported_ = writing;
    InkActivity::instance()->setWriting(this, writing, immediate);
}

LiveInkCache* EditorScreenState::liveCache() {
    if (!liveInk()) {
        resetLiveCache();
        return nullptr;
    }
    if (liveCache_ && liveCacheStroke_.lock() == liveInk())
        return liveCache_.get();
    resetLiveCache();
    liveCache_ = std::make_unique<LiveInkCache>();
    liveCacheStroke_ = liveInk();
    return liveCache_.get();
}

void EditorScreenState::resetLiveCache() {
    if (liveCache_)
        liveCache_->reset();
    liveCache_.reset();
    liveCacheStroke_.reset();
}

}  // namespace notes
