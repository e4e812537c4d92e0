#include "editor/EditorViews.h"

#include "editor/EditorScreenState.h"
#include "editor/PageCanvas.h"
#include "editor/ShapeHold.h"

namespace notes {

LaserContactView laserContactView(EditorScreenState& editor) {
    return LaserContactView{
        .tools = editor.tools(),
        .lastContactEvent = [&editor]() -> const std::optional<series::PointerEvent>& {
            return editor.pointerRouter().lastContactEvent();
        },
        .pageScale = [&editor] {
            const PageCanvas* canvas = editor.canvas();
            return canvas ? canvas->layout().pageScale : 1.0;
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
        .document = [&editor]() -> EditorDocument& { return editor.document(); },
        .aids = [&editor]() -> EditorAids& { return editor.aids(); },
        .crossPage = [&editor]() -> CrossPageContact& { return editor.crossPage(); },
        .shapeHold = [&editor]() -> ShapeHold& { return editor.shapeHold(); },
        .notebook = [&editor] { return editor.note(); },
        .page = [&editor] { return editor.page(); },
        .pagePoint = [&editor](QPointF local, double laidOutWidth) { return editor.point(local, laidOutWidth); },
        .viewScale = [&editor] { return editor.viewScale(); },
        .pageScale = [&editor] { return editor.viewport().pageScale(); },
        .snap = [&editor](QPointF point) { return editor.writingSnap(point); },
        .snapper = [&editor](QSet<const NoteText*> objects, QSet<const Ink*> inks) {
            return editor.writingSnapper(std::move(objects), std::move(inks));
        },
        .busy = [&editor] { return editor.busy(); },
        .stylusOnly = [&editor] { return editor.stylusOnly(); },
        .zoomPanePointer = [&editor] { return editor.writingZoom().zoomPanePointer(); },
        .recording = [&editor] { return editor.recordingSession(); },
        .handwriting = [&editor] { return editor.autoHandwritingQueue(); },
        .change = [&editor](const std::function<void()>& change) { editor.setState(change); },
        .contactChanged = [&editor](const std::function<void()>& change) { editor.contactChanged(change); },
        .notice = [&editor](const QString& text) { editor.notice(text); },
        .finishText = [&editor] { editor.finishText(); },
        .editNote = [&editor](const NoteTextPtr& note) {
            editor.finishText();
            editor.selection().clear();
            editor.textEdit().setEditedText(note);
            editor.textEdit().setTextEditing(true);
            if (PageCanvas* canvas = editor.canvas())
                canvas->setSkipNextTap(true);
            editor.tools().setTool(Tool::hand);
        },
        .selectUnderHand = [&editor](QPointF point) { editor.selectUnderHand(point); },
        .holdContactPage = [&editor] { editor.holdContactPage(); },
        .syncInkActivity = [&editor](bool immediate) { editor.syncInkActivity(immediate); },
        .repaint = [&editor] {
            if (RepaintCounter* repaint = editor.liveRepaint())
                repaint->bump();
        },
        .checkpointInk = [&editor] { editor.checkpointInk(); },
        .addInk = [&editor](const InkPtr& ink) { editor.addInk(ink); },
        .finishInkCheckpoint = [&editor](bool cancel) { editor.finishInkCheckpoint(cancel); },
        .persistLater = [&editor] { editor.persist(EditorScreenState::PersistOptions{.defer = true}); },
        .checkpoint = [&editor] { editor.checkpoint(); },
        .persist = [&editor] { editor.persist(); },
        .restoreInkHistory = [&editor](const EditorUndoEntry& entry) { editor.restoreInkHistory(entry); },
        .routeAcrossPages = [&editor](series::PointerEvent& event) { return editor.routeAcrossPages(event); },
        .finishCrossPageContact = [&editor] { editor.finishCrossPageContact(); },
        .cancelShapeHold = [&editor] { editor.cancelShapeHold(); },
        .beginAidTrace = [&editor](QPointF point) { editor.beginAidTrace(point); },
        .fillAt = [&editor](QPointF point) { editor.fillAt(point); },
        .editText = [&editor](QPointF point) { editor.editText(point); },
        .laserView = [&editor] { return laserContactView(editor); },
        .returnFromEraser = [&editor] { editor.returnFromEraser(); }};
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
        .change = [&editor](const std::function<void()>& change) { editor.setState(change); },
        .notice = [&editor](const QString& text) { editor.notice(text); },
        .aidContactActive = [&editor] { return editor.aidContactActive(); },
        .busy = [&editor] { return editor.busy(); },
        .audioReview = [&editor] { return editor.chromeState().audioReview(); },
        .stylusOnly = [&editor] { return editor.stylusOnly(); },
        .leftHanded = [&editor] { return editor.leftWritingHand(); },
        .widthPressure = [&editor](const series::PointerEvent& event) { return editor.penSamples().widthPressure(event); },
        .nib = [&editor](const series::PointerEvent& event) { return editor.penSamples().nib(event); },
        .checkpointInk = [&editor] { editor.checkpointInk(); },
        .addInk = [&editor](const InkPtr& ink) { editor.addInk(ink); },
        .finishInkCheckpoint = [&editor](bool cancel) { editor.finishInkCheckpoint(cancel); },
        .persistLater = [&editor] { editor.persist(EditorScreenState::PersistOptions{.defer = true}); },
        .recording = [&editor] { return editor.recordingSession(); },
        .handwriting = [&editor] { return editor.autoHandwritingQueue(); }};
}

EditorPhotosView photosView(EditorScreenState& editor) {
    return EditorPhotosView{
        .context = editor,
        .document = editor.document(),
        .viewport = editor.viewport(),
        .selection = editor.selection(),
        .tools = editor.tools(),
        .notebook = [&editor] { return editor.note(); },
        .canvas = [&editor] { return editor.canvas(); },
        .mounted = [&editor] { return editor.mounted(); },
        .busy = [&editor] { return editor.busy(); },
        .setBusy = [&editor](bool busy) { editor.setBusy(busy); },
        .change = [&editor](const std::function<void()>& change) { editor.setState(change); },
        .notice = [&editor](const QString& text) { editor.notice(text); },
        .checkpoint = [&editor] { editor.checkpoint(); },
        .finishText = [&editor] { editor.finishText(); },
        .persist = [&editor] { return editor.persist(); },
        .activateContinuousPage = [&editor](int index) { editor.activateContinuousPage(index); },
        .becomeLastActive = [&editor] { EditorScreenState::setLastActiveEditor(&editor); }};
}

EditorHandwritingHooksView handwritingHooksView(EditorScreenState& editor) {
    return EditorHandwritingHooksView{
        .context = editor,
        .selection = editor.selection(),
        .mounted = [&editor] { return editor.mounted(); },
        .busy = [&editor] { return editor.busy(); },
        .page = [&editor] { return editor.page(); },
        .penOnPage = [&editor] { return editor.pointerRouter().contactPointer().has_value(); },
        .penInZoom = [&editor] { return editor.writingZoom().zoomPanePointer().has_value(); },
        .autoHandwriting = [&editor] { return editor.autoHandwriting(); },
        .autoHandwritingQueue = [&editor] { return editor.autoHandwritingQueue(); },
        .settingsAnchor = [&editor]() -> QWidget* {
            return editor.chromeState().chromeKeys().value(EditorScreenState::kHandwritingKey);
        },
        .change = [&editor](const std::function<void()>& change) { editor.setState(change); },
        .notice = [&editor](const QString& text) { editor.notice(text); },
        .checkpoint = [&editor] { editor.checkpoint(); },
        .finishText = [&editor] { editor.finishText(); },
        .persist = [&editor] { return editor.persist(); }};
}

EditorRecordingHooksView recordingHooksView(EditorScreenState& editor) {
    return EditorRecordingHooksView{
        .context = editor,
        .chromeState = editor.chromeState(),
        .tools = editor.tools(),
        .mounted = [&editor] { return editor.mounted(); },
        .recordingSession = [&editor] { return editor.recordingSession(); },
        .autoHandwritingQueue = [&editor] { return editor.autoHandwritingQueue(); },
        .note = [&editor] { return editor.note(); },
        .change = [&editor](const std::function<void()>& change) { editor.setState(change); }};
}

}  // namespace notes
