/*
 * Builds the structs of references, pointers and callbacks through which the editor's components
 * read and drive an EditorScreenState without holding its whole interface. Free functions fill the
 * views for contacts, the pointer router, the zoom, photos, handwriting and recording; the
 * EditorScreenState methods at the end fill those that need its private members. State flows out
 * through getters that mostly look at the editor when called, and edits flow back through
 * setState, checkpoint and persist. Outside documentView the callbacks hold a plain reference or
 * this, so such a view must not be called once its editor is gone.
 */
#include "editor/EditorViews.h"

#include "design/PageDeletionConfirm.h"
#include "documents/NoteActivity.h"
#include "editor/AidContact.h"
#include "editor/ContactFactory.h"
#include "editor/CrossPageContact.h"
#include "editor/EditorAids.h"
#include "editor/EditorComments.h"
#include "editor/EditorDocument.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/EditorScreenState.h"
#include "editor/InkContact.h"
#include "editor/LiveInk.h"
#include "editor/PageCanvas.h"
#include "editor/PenDock.h"
#include "editor/WritingSnap.h"
#include "editor/WritingZoom.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "shell/NextFrame.h"
#include "shell/NotesSnackBar.h"

#include <QApplication>

#include <functional>

namespace notes {

namespace {

// The calls that several views reach the editor through, each made one way.
auto changeOf(EditorScreenState& editor) {
    // Captures the editor by reference, as do the other helpers here, so the stored callable
    // follows the editor's current state but must not be called after the editor is destroyed.
    return [&editor](const std::function<void()>& change) { editor.setState(change); };
}
auto noticeOf(EditorScreenState& editor) {
    return [&editor](const QString& text) { editor.notice(text); };
}
auto mountedOf(EditorScreenState& editor) {
    return [&editor] { return editor.mounted(); };
}
auto busyOf(EditorScreenState& editor) {
    return [&editor] { return editor.busy(); };
}
auto checkpointOf(EditorScreenState& editor) {
    return [&editor] { editor.checkpoint(); };
}
auto finishTextOf(EditorScreenState& editor) {
    return [&editor] { editor.finishText(); };
}
auto persistOf(EditorScreenState& editor) {
    return [&editor] { return editor.persist(); };
}
auto noteOf(EditorScreenState& editor) {
    return [&editor] { return editor.note(); };
}
auto pageOf(EditorScreenState& editor) {
    return [&editor] { return editor.page(); };
}
auto recordingSessionOf(EditorScreenState& editor) {
    return [&editor] { return editor.recordingSession(); };
}
auto handwritingQueueOf(EditorScreenState& editor) {
    return [&editor] { return editor.autoHandwriting(); };
}
// The save after the pen.
auto persistLaterOf(EditorScreenState& editor) {
    // Unlike persistOf, this asks for a deferred save and drops the result, so the caller has
    // nothing to wait on.
    return [&editor] { editor.persist(EditorScreenState::PersistOptions{.defer = true}); };
}

}  // namespace

LaserContactView laserContactView(EditorScreenState& editor) {
    return LaserContactView{
        .tools = editor.tools(),
        .pageScale = [&editor] {
            // The canvas is looked up at each call because it may not exist yet or may be
            // replaced. Without one the scale is 1.0, which leaves lengths unchanged.
            const PageCanvas* canvas = editor.canvas();
            return canvas ? canvas->layout().pageScale : 1.0;
        }};
}

// Note and page are passed as getters, so an action reads whatever the editor shows when it runs.
// The handwriting hooks are likewise looked up per call through EditorHandwritingHooks::of. The
// menu, layers, recolour and review callbacks discard their results, so nothing here reports when
// they end.
ObjectBoxActionsView objectBoxActionsView(EditorScreenState& editor) {
    return ObjectBoxActionsView{
        .context = editor,
        .textEdit = editor.textEdit(),
        .selection = editor.selection(),
        .tools = editor.tools(),
        .note = noteOf(editor),
        .page = pageOf(editor),
        .mounted = mountedOf(editor),
        .change = changeOf(editor),
        .checkpoint = checkpointOf(editor),
        .persist = persistOf(editor),
        .finishText = finishTextOf(editor),
        .changePage = [&editor](int index) { editor.changePage(index); },
        .organise = [&editor](const NoteTextPtr& object) { (void)editor.writingObjectMenu(object); },
        .showLayers = [&editor] { (void)editor.showLayers(true); },
        .recolor = [&editor](const NoteTextPtr& object) { (void)editor.recolorSelection(object); },
        .isConverted = [&editor](const NoteText* text) { return EditorHandwritingHooks::of(editor).isConverted(text); },
        .reviewConverted = [&editor](const NoteTextPtr& text) {
            (void)EditorHandwritingHooks::of(editor).reviewConvertedHandwriting(text);
        }};
}

// Mixes values taken while the port is built with callbacks that read later. The notebook is one
// of the former: it is editor.note() at build time, where objectBoxActionsView passes a getter.
// liveRepaint() is dereferenced here too, so it must be non-null before this is called. The
// hold-shape callback checks mounted(), so it does nothing on an editor that is no longer mounted.
PageContactPort pageContactPort(EditorScreenState& editor) {
    return PageContactPort{
        .history = editor.undoHistory(),
        .saves = editor.saves(),
        .tools = editor.tools(),
        .selection = editor.selection(),
        .textEdit = editor.textEdit(),
        .chromeState = editor.chromeState(),
        .penSamples = editor.penSamples(),
        .snapping = editor.snapping(),
        .document = editor.document(),
        .aids = editor.aids(),
        .crossPage = editor.crossPage(),
        .holdShape = [&editor] { if (editor.mounted()) editor.holdShape(); },
        .live = editor.live(),
        .liveRepaint = *editor.liveRepaint(),
        .notebook = editor.note(),
        .viewport = editor.viewport_,
        .zoomPanePointer = [&zoom = editor.zoom_] { return zoom->zoomPanePointer(); },
        .recording = editor.recordingSession_,
        .handwriting = editor.autoHandwriting_,
        .change = changeOf(editor),
        .notice = noticeOf(editor),
        .finishText = finishTextOf(editor),
        .editNote = [&editor](const NoteTextPtr& note) {
            // Text already being edited is finished first, while it is still the edited text. Were
            // this moved below setEditedText, it would end the edit that is just being opened.
            editor.finishText();
            editor.selection().clear();
            editor.textEdit().setEditedText(note);
            editor.textEdit().setTextEditing(true);
            // There may be no canvas; the text edit is still opened and the tool still changes in
            // that case.
            if (PageCanvas* canvas = editor.canvas())
                canvas->setSkipNextTap(true);
            editor.tools().setTool(Tool::hand);
        },
        .checkpoint = checkpointOf(editor),
        .persist = persistOf(editor),
        .fillAt = [&editor](QPointF point) { editor.fillAt(point); },
        .editText = [&editor](QPointF point) { editor.editText(point); },
        .laserView = [&editor] { return laserContactView(editor); },
        .returnFromEraser = [&editor] { editor.returnFromEraser(); }};
}

// Gestures get their own nested view, which works mostly on the viewport, while the rest serves
// pointer routing. Undo and redo share editor.history: true steps back, false steps forward. Page
// positions are optional because the canvas may be absent, and the router has to handle an empty
// answer.
PointerRouterView pointerRouterView(EditorScreenState& editor) {
    return PointerRouterView{
        .gestures =
            ViewGesturesView{
                .viewTransform = [&viewport = editor.viewport_] { return viewport.viewTransform(); },
                .navigationDelta = [&viewport = editor.viewport_](QPointF delta) {
                    return viewport.navigationDelta(delta);
                },
                .fling = [&viewport = editor.viewport_](QPointF velocity) { viewport.flingViewport(velocity); },
                .settle = std::bind_front(&EditorViewport::settleContinuousPage, &editor.viewport_),
                .duplicatePage = [&editor] { editor.document().duplicateCurrentPage(); },
                .addPage = [&editor] { editor.document().addDefaultPage(); },
                .change = changeOf(editor),
                .pullGeometry = [&editor]() -> std::optional<PullGeometry> {
                    PageCanvas* canvas = editor.canvas();
                    // No canvas means no geometry to pull against, so the caller gets an empty
                    // optional rather than a zero-sized box.
                    if (!canvas)
                        return std::nullopt;
                    // The top is the canvas's upper edge in window coordinates, while pageBox is
                    // passed as the layout gives it. A canvas starting 56 pixels below the
                    // window's top gives top = 56.
                    return PullGeometry{.pageBox = canvas->layout().pageBox,
                                        .height = double(canvas->height()),
                                        .top = double(canvas->mapTo(canvas->window(), QPoint(0, 0)).y())};
                },
            },
        .canvasPagePoint = [&editor](QPointF position) -> std::optional<QPointF> {
            const PageCanvas* canvas = editor.canvas();
            if (!canvas)
                return std::nullopt;
            // Takes a position already in canvas coordinates; window positions go through
            // windowPagePoint instead.
            return canvas->toPage(position);
        },
        .windowPagePoint = [&editor](QPointF windowPosition) -> std::optional<QPointF> {
            const PageCanvas* canvas = editor.canvas();
            if (!canvas)
                return std::nullopt;
            // toPage expects canvas coordinates, so the window position is mapped into the canvas
            // first. With the canvas at (40, 80) in its window, (300, 200) becomes (260, 120)
            // before the page conversion.
            return canvas->toPage(canvas->mapFrom(canvas->window(), windowPosition));
        },
        .pageLaidOut = [&editor] {
            const PageCanvas* canvas = editor.canvas();
            // A canvas alone is not enough: until a layout has given the page box a positive width
            // and height, the page does not count as laid out.
            return canvas && !canvas->layout().pageBox.isEmpty();
        },
        .forgetCoverPointer = [&editor] {
            if (PageCanvas* canvas = editor.canvas())
                canvas->forgetCoverPointer();
        },
        .aidContactView = [&editor] { return editor.aidContactView(); },
        .finishCompass = [&editor] { editor.finishCompass(); },
        .becomeLastActive = [&editor] { EditorScreenState::setLastActiveEditor(&editor); },
        .commentOwns = [&editor](qint64 pointer) { return editor.comments_->ownsPointer(pointer); },
        .releaseCommentPointer = [&editor](qint64 pointer) { editor.comments_->releasePointer(pointer); },
        .claimedPointerDown = [&editor](std::optional<qint64> pointer, QPointF windowPosition, bool owned) {
            editor.claimedPointerDown(pointer, windowPosition, owned);
        },
        .zoomPaneWrites = [&editor] { return editor.zoom_->zoomPaneInk() != nullptr; },
        .buildCanvas = [&editor] { editor.buildCanvas(); },
        .passTarget = &editor,
        .undo = [&editor] { editor.history(true); },
        .redo = [&editor] { editor.history(false); }};
}

// The zoom writes ink with the same document calls as an ink contact needs: checkpointInk opens
// the step, addInk adds the stroke, finishInkCheckpoint closes it or cancels it, and persistLater
// saves without holding up the pen. Those calls are passed separately, so the order is up to the
// component that uses the view.
WritingZoomView writingZoomView(EditorScreenState& editor) {
    return WritingZoomView{
        .host = editor,
        .document = editor.document(),
        .tools = editor.tools(),
        .pointersDown = [&editor] {
            const PointerRouter& router = editor.pointerRouter();
            // Either sign is enough: a contact pointer the router has adopted, or any position it
            // still tracks. A finger that is down without being the contact therefore counts as
            // well.
            return router.contactPointer() || !router.pointerPositions().isEmpty();
        },
        .rejectPalm = [&editor](const series::PointerEvent& event) { return editor.pointerRouter().rejectPalm(event); },
        .saveRevision = [&editor] { return editor.saves().saveRevision(); },
        .liveRepaint = [&editor] { return editor.liveRepaint(); },
        .change = changeOf(editor),
        .notice = noticeOf(editor),
        .aidContactActive = [&editor] { return editor.aidContactActive(); },
        .busy = busyOf(editor),
        .audioReview = [&editor] { return editor.chromeState().audioReview(); },
        .stylusOnly = &PointerRouter::stylusOnly,
        .leftHanded = [&editor] { return editor.leftWritingHand(); },
        .sample =
            [&editor](const series::PointerEvent& event) {
                // Pressure and nib come from the ContactFactory functions, with the editor's own
                // pen samples and tools, so a stroke's width here follows the current tool
                // settings.
                return WritingZoomSample{
                    .widthPressure = ContactFactory::penWidthPressure(editor.penSamples(), editor.tools(), event),
                    .nib = ContactFactory::penNib(editor.tools(), event)};
            },
        .checkpointInk = [&editor] { editor.document().checkpointInk(); },
        .addInk = [&editor](const InkPtr& ink) { editor.document().addInk(ink); },
        .finishInkCheckpoint = [&editor](bool cancel) { editor.document().finishInkCheckpoint(cancel); },
        .persistLater = persistLaterOf(editor),
        .recording = recordingSessionOf(editor),
        .handwriting = handwritingQueueOf(editor)};
}

// The notebook and canvas are getters, so work that finishes later sees the current ones. Since
// setBusy is shared with the whole editor, a busy state set here is also what the other views read
// through busyOf.
EditorPhotosView photosView(EditorScreenState& editor) {
    return EditorPhotosView{
        .context = editor,
        .document = editor.document(),
        .viewport = editor.viewport(),
        .selection = editor.selection(),
        .tools = editor.tools(),
        .notebook = noteOf(editor),
        .canvas = [&editor] { return editor.canvas(); },
        .mounted = mountedOf(editor),
        .busy = busyOf(editor),
        .setBusy = [&editor](bool busy) { editor.setBusy(busy); },
        .change = changeOf(editor),
        .notice = noticeOf(editor),
        .checkpoint = checkpointOf(editor),
        .finishText = finishTextOf(editor),
        .persist = persistOf(editor),
        .becomeLastActive = [&editor] { EditorScreenState::setLastActiveEditor(&editor); }};
}

// The pen is watched in two places, because the router's contact pointer and the zoom pane's
// pointer are separate: a pen writing in the zoom pane shows up in penInZoom even when the router
// has no contact.
EditorHandwritingHooksView handwritingHooksView(EditorScreenState& editor) {
    return EditorHandwritingHooksView{
        .context = editor,
        .selection = editor.selection(),
        .mounted = mountedOf(editor),
        .busy = busyOf(editor),
        .page = pageOf(editor),
        .penOnPage = [&editor] { return editor.pointerRouter().contactPointer().has_value(); },
        .penInZoom = [&editor] { return editor.writingZoom().zoomPanePointer().has_value(); },
        .autoHandwriting = handwritingQueueOf(editor),
        .settingsAnchor = [&editor]() -> QWidget* {
            // value() yields a null widget when nothing is registered under the handwriting key,
            // so the settings may have no anchor.
            return editor.chromeState().chromeKeys().value(EditorScreenState::kHandwritingKey);
        },
        .change = changeOf(editor),
        .notice = noticeOf(editor),
        .checkpoint = checkpointOf(editor),
        .finishText = finishTextOf(editor),
        .persist = persistOf(editor)};
}

// The recording session and the handwriting queue are passed as getters, so a session started or
// replaced after this view is built is still found.
EditorRecordingHooksView recordingHooksView(EditorScreenState& editor) {
    return EditorRecordingHooksView{
        .context = editor,
        .chromeState = editor.chromeState(),
        .tools = editor.tools(),
        .mounted = mountedOf(editor),
        .recordingSession = recordingSessionOf(editor),
        .autoHandwriting = handwritingQueueOf(editor),
        .note = noteOf(editor),
        .change = changeOf(editor)};
}

// --- the views of the components ----------------------------------------------------------
// The editor builds each component's view here, beside the router's and the contacts'
// views: what the component reads and asks of the editor, and nothing else.

EditorDocumentView EditorScreenState::documentView() {
    EditorDocumentView view;
    // QPointer turns null when the editor is destroyed. Callbacks that go through self then do
    // nothing or return a neutral value, which matters for document work that resumes after a
    // wait. The raw pointers handed out below for the history, save queue, cross-page contact and
    // contact pointer have no such guard and need the editor alive.
    QPointer<EditorScreenState> self(this);
    // The document records a contact's ink in the history; the save queue marks its page,
    // and a cross-page contact files the record and ends with it.
    view.history = &history_;
    // markDirty is overloaded, so the cast picks the version that takes a page id; bind_front
    // could not choose by itself.
    view.markDirty = std::bind_front(static_cast<void (SaveQueue::*)(const QString&)>(&SaveQueue::markDirty), &saves_);
    view.crossPage = &crossPage_;
    view.context = [self]() -> QWidget* { return self; };
    view.shown = [self] { return self && self->mounted_; };
    // A destroyed editor answers false, not reading mode, so the test for self cannot simply be
    // dropped from the negated condition.
    view.readingMode = [self] { return self && !self->tools().editing(); };
    view.notebook = screen_.notebook;
    view.change = [self](const std::function<void()>& change) {
        if (self)
            self->setState(change);
    };
    view.changePage = [self](int index) {
        if (self)
            self->changePage(index);
    };
    // Returns a finished future when the editor is gone, so a caller waiting on the save still
    // goes on instead of hanging.
    view.persist = [self] { return self ? self->persist() : engine::readyFuture(); };
    view.notice = [self](const QString& text) {
        if (self)
            self->notice(text);
    };
    view.finishText = [self] {
        if (self)
            self->finishText();
    };
    view.finishInlineComment = [self] {
        if (self)
            self->finishInlineComment();
    };
    view.finishCompass = [self] {
        if (self)
            self->finishCompass();
    };
    view.stopScroll = [self] {
        if (self)
            self->stopScroll();
    };
    view.checkpoint = [self] {
        if (self)
            self->checkpoint();
    };
    view.resetForNewPage = [self](bool contact) {
        if (!self)
            return;
        // The undo history and the view transform are reset for every new page.
        self->history_.clear();
        self->viewport_.viewTransform()->setValue(QTransform());
        // The contact and any pan are let go only on request, so a caller that passes false leaves
        // a pointer that is down in place.
        if (contact) {
            self->pointerRouter().releaseContact();
            self->pointerRouter().dropPan();
        }
    };
    view.clearRailSelection = [self] {
        if (self)
            self->chromeState().clearRailSelection();
    };
    view.queueSave = [self](const QString& id) {
        if (self)
            self->saves_.enqueue(id);
    };
    view.releasePdf = [](PdfDocumentPtr document) { EditorScreenState::releasePdf(std::move(document)); };
    // pageCreationSheet is a hook that may be unset; this lets the document ask before offering
    // new pages.
    view.canCreatePages = [] { return bool(pageCreationSheet); };
    view.pageCreationSheet = [](QWidget* context, NotePagePtr anchor) {
        // Without the hook the answer is a ready, empty optional, so callers take the same path as
        // for a sheet that yields no result.
        return pageCreationSheet ? pageCreationSheet(context, std::move(anchor))
                                 : engine::readyFuture(std::optional<PageCreationResult>());
    };
    view.confirmDeletion = [](QWidget* context, int count) { return confirmNotebookPageDeletion(context, count); };
    view.crossingPages = [self] { return self && self->crossPage().crossPagePointer().has_value(); };
    view.contactHoldsPage = [self] {
        // A contact that is only panning does not hold the page, so a finger drag gives false
        // while a writing pen gives true. A pointer in the zoom pane or an active aid contact
        // holds it regardless of panning.
        return self && ((self->pointerRouter().contactPointer() && !self->pointerRouter().panning()) || self->writingZoom().zoomPanePointer() || self->aidContactActive());
    };
    view.pageOffset = [self](int i) { return self ? self->pageOffset(i) : QPointF(); };
    view.leavePage = [self](bool jump) {
        if (self)
            self->leavePage(jump);
    };
    view.enterPage = [self](bool jump, bool keepHistory, QPointF shift) {
        if (self)
            self->enterPage(jump, keepHistory, shift);
    };
    // Hands out the address of the router's own optional, so the document sees each change to it
    // without a call. contactPointer() must keep returning a reference for this to work.
    view.contactPointer = &router_.contactPointer();
    // Broader than contactHoldsPage for the router's contact, since a pan also makes a refresh
    // wait, but it takes no account of aid contacts.
    view.refreshWaits = [self] { return self && (self->router_.contactPointer() || self->writingZoom().zoomPanePointer()); };
    view.sharedPageRefreshed = [self](const NotePagePtr& current) {
        if (!self)
            return;
        // Dirty marks, undo steps and the selection all refer to the page as it was before the
        // refresh, so they are dropped together. Keeping the history would let an undo bring back
        // the replaced content.
        self->saves_.clearDirty();
        self->history_.clear();
        self->selection_.clear();
        // Text being edited survives only if the refreshed page still lists that object; otherwise
        // the editor would go on writing into a text that is no longer on the page.
        if (self->textEdit().editedText() && !current->texts.contains(self->textEdit().editedText()))
            self->textEdit().setEditedText(nullptr);
    };
    return view;
}

// Supplies the viewport with page sizes, the canvas size and the visible region. The canvas may be
// missing at any call, so each callback that uses it has an answer for that case.
EditorViewportView EditorScreenState::viewportView() {
    EditorViewportView view;
    view.shown = [this] { return mounted_; };
    view.pages = [this] {
        // Sizes and index must come from the same source. If the notebook has gained a fourth page
        // but the canvas was built with three, the viewport gets those three sizes and the
        // canvas's index, which match what is on screen. Before the first build both fall back to
        // the notebook and document.
        const bool built = canvas_ && !canvas_->input().pages.isEmpty();
        const QList<NotePagePtr>& pages = built ? canvas_->input().pages : screen_.notebook->pages;
        QList<QSizeF> sizes;
        sizes.reserve(pages.size());
        for (const NotePagePtr& p : pages)
            sizes.append(QSizeF(p->width, p->height));
        return std::pair(std::move(sizes), built ? canvas_->input().index : document_.index());
    };
    // A default QSizeF is invalid, with -1 for width and height, so a missing canvas can be told
    // from a real size.
    view.canvasSize = [this] { return canvas_ ? QSizeF(canvas_->size()) : QSizeF(); };
    view.holdsPage = [this] { return textEdit_.editedText() || router_.liveInk() || crossPage_.crossPagePointer(); };
    view.activatePage = [this](int i) { activateContinuousPage(i); };
    view.recordVisit = [this] {
        // A visit is recorded only with a library whose activity is a NoteActivity; for another
        // type the cast gives null and nothing is recorded.
        if (mounted_ && screen_.library)
            if (auto* activity = qobject_cast<NoteActivity*>(&screen_.library->activity()))
                activity->record(screen_.notebook, page());
    };
    view.change = [this](const std::function<void()>& change) {
        if (mounted_)
            setState(change);
    };
    view.nearbyChanged = [this] {
        if (mounted_ && canvas_)
            canvas_->buildNeighbours();
    };
    view.visiblePageRegion = [this]() -> std::optional<QRectF> {
        const double pageScale = viewport_.pageScale();
        // Written as !(pageScale > 0) so that NaN is refused along with zero and negatives, which
        // protects the division below.
        if (!canvas_ || canvas_->width() <= 0 || canvas_->height() <= 0 || !(pageScale > 0))
            return std::nullopt;
        bool invertible = false;
        const QTransform toBox = canvas_->pageBox()->deviceTransform().inverted(&invertible);
        // For a singular transform inverted() returns the identity, which would give a plausible
        // but wrong region, so the flag has to be checked.
        if (!invertible)
            return std::nullopt;
        // The canvas rectangle is taken back into page box units, then divided by the page scale
        // to reach page units. For an 800 by 600 canvas, a plain transform of scale 2 and a page
        // scale of 0.5, the box is 400 by 300 and the region 800 by 600.
        const QRectF box = toBox.mapRect(QRectF(QPointF(0, 0), QSizeF(canvas_->size())));
        return QRectF(box.topLeft() / pageScale, box.size() / pageScale);
    };
    return view;
}

// Lets a stroke run from one page onto a neighbour. The component finds pages through strip and
// nearbyPages, switches with activatePage, and feeds the pointer back into the router through
// down, move and up, so the normal contact code still handles each part.
CrossPageContactView EditorScreenState::crossPageView() {
    CrossPageContactView view;
    view.toPageBox = [this](QPointF global) -> std::optional<QPointF> {
        if (!canvas_ || !canvas_->pageBox() || canvas_->layout().pageBox.isEmpty())
            return std::nullopt;
        bool invertible = false;
        const QTransform toBox = canvas_->pageBox()->deviceTransform().inverted(&invertible);
        if (!invertible)
            return std::nullopt;
        // Goes from global to canvas to page box coordinates. The result is not divided by the
        // page scale, unlike visiblePageRegion.
        return toBox.map(canvas_->mapFromGlobal(global));
    };
    view.strip = [this] { return viewport_.strip(); };
    view.currentPageRect = [this]() -> std::optional<QRectF> {
        // The page as the last build lays it out, as the strip takes it (viewportView).
        const std::optional<QSizeF> size = router_.shownPageSize();
        if (!size)
            return std::nullopt;
        // A page of 600 by 800 at a fit scale of 0.5 gives a rectangle of 300 by 400 at the
        // origin.
        return QRectF(QPointF(0, 0), *size * viewport_.fitScale());
    };
    view.nearbyPages = [this] { return nearbyPages(); };
    view.notebook = [this] { return screen_.notebook; };
    view.page = [this] { return document_.page(); };
    view.currentIndex = [this] { return document_.index(); };
    view.activatePage = [this](int index, bool keepHistory) { activateContinuousPage(index, keepHistory); };
    view.takesNeighbourDown = [this](const series::PointerEvent& event) {
        // A press on a neighbour is taken only when nothing else claims it: no reading mode,
        // laser, audio review, busy state, other pointer or open text edit, and a tool that
        // crosses pages. With stylusOnly set, a finger is refused and a stylus still passes.
        return tools_.editing() && !tools_.laserOn() && !chromeState_.audioReview() && !busy() && !router_.contactPointer() &&
               !zoom_->zoomPanePointer() && !textEdit_.editedText() && ContactFactory::crossesPages(tools_.tool()) &&
               !(PointerRouter::stylusOnly() && !event.isStylus());
    };
    view.routes = [this] { return !tools_.laserOn() && !aids_.aidTrace() && ContactFactory::writesInk(tools_.tool()); };
    view.contactPointer = [this] { return router_.contactPointer(); };
    view.down = [this](series::PointerEvent& event, double width) { router_.pageDown(event, width); };
    view.move = [this](series::PointerEvent& event, double width) { router_.pageMove(event, width); };
    view.up = [this](series::PointerEvent& event) { router_.pageUp(event); };
    view.forgetStrokeEndTime = [this] { router_.forgetStrokeEndTime(); };
    view.holdStroke = [this] {
        // Gestures are turned off for the held stroke whatever the contact is; the conversion flag
        // exists only on an ink contact, hence the null test.
        router_.setGestureAllowed(false);
        if (InkContact* ink = router_.inkContact())
            ink->setConvertStroke(false);
    };
    view.liveInk = [this] { return liveInk(); };
    view.history = &history_;
    view.change = [this](const std::function<void()>& change) { setState(change); };
    view.markDirty = [this](const QString& pageId) { saves_.markDirty(pageId); };
    view.holdLive = [this](const InkPtr& live) {
        InkContact* ink = router_.inkContact();
        if (ink)
            ink->holdAs(live);
        // The ink checkpoint is opened even when there is no ink contact to hold the live stroke.
        document_.checkpointInk();
    };
    view.closed = [this] {
        // Forgetting the last tap keeps a finished cross-page contact from counting as the first
        // half of a double tap.
        router_.doubleTap().forget();
        live_.syncInkActivity();
    };
    return view;
}

// Gives the drawing aids the page, the view and a way to turn traced points into ink. beginCircle
// and endCircle must be paired, since the first pauses the handwriting queue and opens an ink
// checkpoint that only the second resumes and closes.
EditorAidsView EditorScreenState::aidsView() {
    EditorAidsView view;
    view.page = [this] { return document_.page(); };
    view.visibleCentre = [this]() -> std::optional<QPointF> {
        if (!canvas_ || !(canvas_->width() > 0) || !(canvas_->height() > 0) || !(canvas_->layout().pageScale > 0))
            return std::nullopt;
        // Dividing by 2.0 keeps half pixels: a canvas 801 wide has its centre at 400.5.
        return canvas_->toPage(QPointF(canvas_->width() / 2.0, canvas_->height() / 2.0));
    };
    view.canvasSize = [this]() -> std::optional<QSizeF> {
        if (!canvas_ || !(canvas_->width() > 0) || !(canvas_->height() > 0))
            return std::nullopt;
        return QSizeF(canvas_->size());
    };
    view.viewScale = [this] { return viewport_.viewScale(); };
    view.persist = [this](const QString& pageId) {
        // The page is marked before the save is asked for, so that this save already covers it.
        saves_.markDirty(pageId);
        (void)persist();
    };
    view.tracesAids = [this] { return tracesAids(); };
    view.traceStarted = [this] { router_.setGestureAllowed(false); };
    view.beginCircle = [this] {
        // The queue may be absent, in which case the checkpoint is still opened.
        if (EditorHandwriting* queue = autoHandwriting())
            queue->pause();
        document_.checkpointInk();
    };
    view.stroke = [this](const QList<QPointF>& points) { return aidStroke(points); };
    view.change = [this](const std::function<void()>& change) { setState(change); };
    view.addInk = [this](const InkPtr& ink) { document_.addInk(ink); };
    view.endCircle = [this](bool cancel) {
        // Undoes beginCircle in reverse order: the checkpoint is finished or cancelled before the
        // queue resumes, so handwriting does not restart on ink that is still undecided.
        document_.finishInkCheckpoint(cancel);
        if (EditorHandwriting* queue = autoHandwriting())
            queue->resume();
    };
    view.saveDeferred = [this] { persist(PersistOptions{.defer = true}); };
    view.repaintLive = [this] { liveRepaint()->bump(); };
    return view;
}

AidContactView EditorScreenState::aidContactView() {
    AidContactView view;
    view.aids = &aids_;
    view.markProtractor = [this](QPointF point) { markProtractor(point); };
    // setState without a change only asks for a rebuild; the aids have already altered their own
    // state.
    view.rebuild = [this] { setState(); };
    view.strokeLive = [this] { return router_.liveInk() != nullptr; };
    return view;
}

// The bound members keep the addresses of router_ and document_, so both must outlive the live ink
// that uses this view.
LiveInkView EditorScreenState::liveInkView() {
    return LiveInkView{
        .owner = this,
        .stroke = [this] { return router_.liveInk(); },
        .writing = std::bind_front(&PointerRouter::editorWrites, &router_),
        .settle = std::bind_front(&EditorDocument::settleAfterContact, &document_)};
}

WritingSnapView EditorScreenState::snappingView() {
    return WritingSnapView{.page = [this] { return document_.page(); },
                           .tracing = [this] { return aids_.aidTrace() != nullptr; },
                           .viewScale = [this] { return viewport_.viewScale(); }};
}

// Selection edits use the editor's checkpoint and save, so they share its undo history.
// checkpointSnapshot serves the case where the caller took the page's earlier state itself, and
// moves that snapshot in.
EditorSelectionView EditorScreenState::selectionView() {
    EditorSelectionView selectionView;
    selectionView.page = [this] { return document_.page(); };
    selectionView.change = [this](const std::function<void()>& change) { setState(change); };
    selectionView.checkpoint = [this] { checkpoint(); };
    selectionView.persist = [this] { persist(); };
    selectionView.checkpointSnapshot = [this](NotePagePtr snapshot) { checkpoint(std::move(snapshot), false); };
    selectionView.beginPaste = [this] {
        // Open text is finished before the select tool takes over, so a paste does not begin in
        // the middle of a text edit.
        finishText();
        tools_.setTool(Tool::select);
    };
    selectionView.mediaRoom = [this]() -> std::optional<qint64> { return mediaRoom(); };
    selectionView.penLinePattern = [this] { return tools_.linePattern(); };
    return selectionView;
}

EditorCommentsPort EditorScreenState::commentsPort() {
    EditorCommentsPort commentsPort;
    commentsPort.page = [this] { return document_.page(); };
    commentsPort.setState = [this](const std::function<void()>& change) { setState(change); };
    commentsPort.checkpoint = [this] { checkpoint(); };
    commentsPort.persist = [this] {
        // The id is read when the save is requested, so the mark falls on the page current at that
        // moment. The save itself is deferred, unlike the one for selections.
        saves_.markDirty(page()->id);
        persist(PersistOptions{.defer = true});
    };
    commentsPort.finishText = [this] { finishText(); };
    commentsPort.chooseHand = [this] { tools_.setTool(Tool::hand); };
    commentsPort.clearPageSelection = [this] { selection_.clear(); };
    commentsPort.busy = [this] { return busy(); };
    commentsPort.contactActive = [this] { return router_.contactActive(); };
    commentsPort.clearFocus = [this] {
        // focusWidget covers the whole application, so focus is cleared even from a widget outside
        // the editor; it is null when nothing has focus.
        if (QWidget* focused = QApplication::focusWidget())
            focused->clearFocus();
    };
    // Waits one frame so that a comment just added through setState can be built before it is
    // scrolled to.
    commentsPort.reveal = [this] { afterNextFrame(this, [this] { revealAddedComment(); }); };
    return commentsPort;
}

// The canvas is read at call time and may be null. Rebuilds are dropped once the editor is
// unmounted, and a failed save shows a snack bar for its own set time instead of going through
// notice.
ColorSampler::Port EditorScreenState::colorSamplerPort() {
    ColorSampler::Port sampler;
    sampler.editor = [this]() -> QWidget* { return this; };
    sampler.boundary = [this]() -> QWidget* { return canvas_; };
    sampler.shown = [this] { return mounted_; };
    sampler.rebuild = [this] {
        if (mounted_)
            setState();
    };
    sampler.notice = [this](const QString& text) { notice(text); };
    sampler.saveFailed = [this](const QString& text) { showNotesSnackBar(this, text, PenDock::kSaveFailedMs); };
    return sampler;
}

}  // namespace notes
