#include "editor/EditorViews.h"

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/ShapeHold.h"

namespace notes {

namespace {

// The calls that several views reach the editor through, each made one way.
auto changeOf(EditorScreenState& editor) {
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
    return [&editor] { return editor.autoHandwritingQueue(); };
}
auto stylusOnlyOf(EditorScreenState& editor) {
    return [&editor] { return editor.stylusOnly(); };
}
// The save after the pen.
auto persistLaterOf(EditorScreenState& editor) {
    return [&editor] { editor.persist(EditorScreenState::PersistOptions{.defer = true}); };
}

}  // namespace

LaserContactView laserContactView(EditorScreenState& editor) {
    return LaserContactView{
        .tools = editor.tools(),
        .pageScale = [&editor] {
            const PageCanvas* canvas = editor.canvas();
            return canvas ? canvas->layout().pageScale : 1.0;
        }};
}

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
        .document = [&editor]() -> EditorDocument& { return editor.document(); },
        .aids = [&editor]() -> EditorAids& { return editor.aids(); },
        .crossPage = [&editor]() -> CrossPageContact& { return editor.crossPage(); },
        .shapeHold = [&editor]() -> ShapeHold& { return editor.shapeHold(); },
        .notebook = noteOf(editor),
        .page = pageOf(editor),
        .pagePoint = [&editor](QPointF local, double laidOutWidth) {
            const NotePagePtr current = editor.page();
            return editor.aids().strokePoint(
                EditorViewport::pagePoint(local, laidOutWidth, QSizeF(current->width, current->height)),
                editor.pointerRouter().liveInk() != nullptr);
        },
        .viewScale = [&editor] { return editor.viewport().viewScale(); },
        .pageScale = [&editor] { return editor.viewport().pageScale(); },
        .busy = busyOf(editor),
        .stylusOnly = stylusOnlyOf(editor),
        .zoomPanePointer = [&editor] { return editor.writingZoom().zoomPanePointer(); },
        .recording = recordingSessionOf(editor),
        .handwriting = handwritingQueueOf(editor),
        .change = changeOf(editor),
        .contactChanged = [&editor](const std::function<void()>& change) { editor.contactChanged(change); },
        .notice = noticeOf(editor),
        .finishText = finishTextOf(editor),
        .editNote = [&editor](const NoteTextPtr& note) {
            editor.finishText();
            editor.selection().clear();
            editor.textEdit().setEditedText(note);
            editor.textEdit().setTextEditing(true);
            if (PageCanvas* canvas = editor.canvas())
                canvas->setSkipNextTap(true);
            editor.tools().setTool(Tool::hand);
        },
        .syncInkActivity = [&editor](bool immediate) { editor.live().syncInkActivity(immediate); },
        .repaint = [&editor] {
            if (RepaintCounter* repaint = editor.liveRepaint())
                repaint->bump();
        },
        .persistLater = persistLaterOf(editor),
        .checkpoint = checkpointOf(editor),
        .persist = persistOf(editor),
        .finishCrossPageContact = [&editor] { editor.finishCrossPageContact(); },
        .fillAt = [&editor](QPointF point) { editor.fillAt(point); },
        .editText = [&editor](QPointF point) { editor.editText(point); },
        .laserView = [&editor] { return laserContactView(editor); },
        .returnFromEraser = [&editor] { editor.returnFromEraser(); }};
}

PointerRouterView pointerRouterView(EditorScreenState& editor) {
    return PointerRouterView{
        .gestures =
            ViewGesturesView{
                .viewTransform = [&editor] { return editor.viewport().viewTransform(); },
                .navigationDelta = [&editor](QPointF delta) { return editor.navigationDelta(delta); },
                .fling = [&editor](QPointF velocity) { editor.flingViewport(velocity); },
                .settle = [&editor](bool choosePage) { return editor.settleContinuousPage(choosePage); },
                .duplicatePage = [&editor] { editor.document().duplicateCurrentPage(); },
                .addPage = [&editor] { editor.document().addDefaultPage(); },
                .change = changeOf(editor),
                .pullGeometry = [&editor]() -> std::optional<PullGeometry> {
                    PageCanvas* canvas = editor.canvas();
                    if (!canvas)
                        return std::nullopt;
                    return PullGeometry{.pageBox = canvas->layout().pageBox,
                                        .height = double(canvas->height()),
                                        .top = double(canvas->mapTo(canvas->window(), QPoint(0, 0)).y())};
                },
            },
        .canvasPagePoint = [&editor](QPointF position) -> std::optional<QPointF> {
            const PageCanvas* canvas = editor.canvas();
            if (!canvas)
                return std::nullopt;
            return canvas->toPage(position);
        },
        .windowPagePoint = [&editor](QPointF windowPosition) -> std::optional<QPointF> {
            const PageCanvas* canvas = editor.canvas();
            if (!canvas)
                return std::nullopt;
            return canvas->toPage(canvas->mapFrom(canvas->window(), windowPosition));
        },
        .pageLaidOut = [&editor] {
            const PageCanvas* canvas = editor.canvas();
            return canvas && !canvas->layout().pageBox.isEmpty();
        },
        .forgetCoverPointer = [&editor] {
            if (PageCanvas* canvas = editor.canvas())
                canvas->forgetCoverPointer();
        },
        .aidContactView = [&editor] { return editor.aidContactView(); },
        .finishCompass = [&editor] { editor.finishCompass(); },
        .stopScroll = [&editor] { editor.stopScroll(); },
        .becomeLastActive = [&editor] { EditorScreenState::setLastActiveEditor(&editor); },
        .stopZoom = [&editor] {
            editor.hideZoom();
            editor.viewport().stopZoom();
        },
        .undo = [&editor] { editor.history(true); },
        .redo = [&editor] { editor.history(false); }};
}

WritingZoomView writingZoomView(EditorScreenState& editor) {
    return WritingZoomView{
        .host = editor,
        .document = editor.document(),
        .tools = editor.tools(),
        .pointersDown = [&editor] {
            const PointerRouter& router = editor.pointerRouter();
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
        .stylusOnly = stylusOnlyOf(editor),
        .leftHanded = [&editor] { return editor.leftWritingHand(); },
        .sample =
            [&editor](const series::PointerEvent& event) {
                const PointerSample sample = PointerSample::of(event, {});
                return WritingZoomSample{.widthPressure = editor.penSamples().widthPressure(sample),
                                         .nib = editor.penSamples().nib(sample)};
            },
        .checkpointInk = [&editor] { editor.document().checkpointInk(); },
        .addInk = [&editor](const InkPtr& ink) { editor.document().addInk(ink); },
        .finishInkCheckpoint = [&editor](bool cancel) { editor.document().finishInkCheckpoint(cancel); },
        .persistLater = persistLaterOf(editor),
        .recording = recordingSessionOf(editor),
        .handwriting = handwritingQueueOf(editor)};
}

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

EditorHandwritingHooksView handwritingHooksView(EditorScreenState& editor) {
    return EditorHandwritingHooksView{
        .context = editor,
        .selection = editor.selection(),
        .mounted = mountedOf(editor),
        .busy = busyOf(editor),
        .page = pageOf(editor),
        .penOnPage = [&editor] { return editor.pointerRouter().contactPointer().has_value(); },
        .penInZoom = [&editor] { return editor.writingZoom().zoomPanePointer().has_value(); },
        .autoHandwriting = [&editor] { return editor.autoHandwriting(); },
        .autoHandwritingQueue = handwritingQueueOf(editor),
        .settingsAnchor = [&editor]() -> QWidget* {
            return editor.chromeState().chromeKeys().value(EditorScreenState::kHandwritingKey);
        },
        .change = changeOf(editor),
        .notice = noticeOf(editor),
        .checkpoint = checkpointOf(editor),
        .finishText = finishTextOf(editor),
        .persist = persistOf(editor)};
}

EditorRecordingHooksView recordingHooksView(EditorScreenState& editor) {
    return EditorRecordingHooksView{
        .context = editor,
        .chromeState = editor.chromeState(),
        .tools = editor.tools(),
        .mounted = mountedOf(editor),
        .recordingSession = recordingSessionOf(editor),
        .autoHandwritingQueue = handwritingQueueOf(editor),
        .note = noteOf(editor),
        .change = changeOf(editor)};
}

}  // namespace notes
