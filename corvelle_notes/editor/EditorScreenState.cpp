#include "editor/EditorScreenState.h"
#include "editor/EditorComments.h"
#include "editor/EditorAids.h"
#include "editor/EditorDocument.h"
#include "editor/EditorPhotos.h"

#include "editor/PageCanvas.h"
#include "editor/CrossPageContact.h"

#include "design/TopSnackBar.h"
#include "documents/NoteActivity.h"
#include "editor/EditorExport.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHandwritingHooks.h"
#include "editor/EditorRecording.h"
#include "editor/EditorViews.h"
#include "editor/WritingIntent.h"
#include "editor/WritingZoom.h"
#include "engine/MethodChannel.h"
#include "ink/StickyInk.h"
#include "model/Library.h"
#include "model/NoteText.h"
#include "shell/NextFrame.h"
#include "shell/NotesAppearance.h"

#include <QEasingCurve>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTimer>
#include <QVariantAnimation>

#include <algorithm>

namespace notes {

namespace {

QList<EditorScreenState*>& openEditors() {
    static QList<EditorScreenState*> editors;
    return editors;
}

EditorScreenState*& lastActive() {
    static EditorScreenState* editor = nullptr;
    return editor;
}


void stopTimer(QTimer* timer) {
    if (timer)
        timer->stop();
}

}  // namespace

const QList<EditorScreenState*>& EditorScreenState::dropEditors() { return openEditors(); }

EditorScreenState* EditorScreenState::lastActiveEditor() { return lastActive(); }

void EditorScreenState::setLastActiveEditor(EditorScreenState* editor) {
    if (!editor || openEditors().contains(editor))
        replaceLastActive(editor);
}

// Each editor's router knows whether its editor is the last active one, so that a
// pointer-down asks to become it only when another one was.
void EditorScreenState::replaceLastActive(EditorScreenState* editor) {
    EditorScreenState*& last = lastActive();
    if (last == editor)
        return;
    if (last)
        last->router_.setLastActive(false);
    last = editor;
    if (editor)
        editor->router_.setLastActive(true);
}

EditorScreenState::EditorScreenState(EditorScreen screen, QWidget* parent)
    : QWidget(parent), screen_(std::move(screen)) {
    // The aid controls follow every change of the aids and of the read-out themselves, so
    // that an aid added or moved without a rebuild shows its controls at once.
    connect(&aids_.aidRevision(), &RepaintCounter::changed, this, [this] { placeAidControls(); });
    connect(&aids_.aidReadout(), &ObservableText::changed, this, [this] { placeAidControls(); });
    zoom_ = new WritingZoom(writingZoomView(*this), this);
    selection_.setView(selectionView());
    comments_ = std::make_unique<EditorComments>(commentsPort());
    wirePointerClaims();
    colorSampler_ = std::make_unique<ColorSampler>(colorSamplerPort());
    tools_.setTrailSource([this]() -> LaserTrail* { return canvas_ ? canvas_->laserTrail() : nullptr; });
    initState();
}

EditorScreenState::~EditorScreenState() { dispose(); }

void EditorScreenState::initState() {
    mounted_ = true;
    // The library knows this state holds the notebook.
    if (screen_.library)
        screen_.library->holdCloudNote(screen_.notebook->id(), this);

    // The page is visited and noted as opened.
    document_.setVisitedPageId(page()->id);
    if (screen_.library)
        if (auto* activity = qobject_cast<NoteActivity*>(&screen_.library->activity()))
            activity->record(screen_.notebook, page());

    // Writing preferences rebuild the editor.
    connections_ << connect(&NotesAppearance::instance(), &NotesAppearance::changed, this,
                            &EditorScreenState::writingPreferencesChanged);

    // Life cycle and metrics (the on-screen keyboard's area).
    connections_ << connect(series::SeriesAppLifecycle::instance(), &series::SeriesAppLifecycle::stateChanged,
                            this, &EditorScreenState::didChangeAppLifecycleState);
    if (QInputMethod* input = QGuiApplication::inputMethod())
        connections_ << connect(input, &QInputMethod::keyboardRectangleChanged, this,
                                &EditorScreenState::didChangeMetrics);

    // The recording session.
    QPointer<EditorScreenState> guard(this);
    recordingSession_ = EditorRecording::create(
        screen_.notebook, screen_.library,
        {.currentPageId = [guard] { return guard ? guard->page()->id : QString(); },
         .movePage =
             [guard](const QString& pageId) {
                 if (!guard || !guard->mounted_)
                     return;
                 if (const int found = guard->pageIndexOf(pageId); found >= 0)
                     guard->changePage(found);
             }});
    if (recordingSession_)
        connect(recordingSession_.get(), &EditorRecording::changed, this, &EditorScreenState::recordingChanged);

    // The handwriting conversion, when a handwriting service is installed: decided once,
    // as the editor opens, so that a stroke only asks whether there is one.
    if (EditorHandwriting::installed())
        autoHandwriting_ = EditorHandwriting::create(EditorHandwritingHooks::of(*this).callbacks());

    // The export, through its view of the editor.
    exporter_ = std::make_unique<EditorExport>(EditorExportView{
        .context = [guard] { return static_cast<QWidget*>(guard.data()); },
        .anchor = [guard] { return guard ? guard->chromeState().chromeKeys().value(kExportKey).data() : nullptr; },
        .shown = [guard] { return guard && guard->mounted_; },
        .busy = [guard] { return guard && guard->busy(); },
        .setBusy = [guard](bool busy) {
            if (guard)
                guard->setState([&] {
                    if (busy)
                        guard->finishText();
                    guard->setBusy(busy);
                });
        },
        .notebook = [guard] { return guard ? guard->note() : NotebookPtr(); },
        .currentPage = [guard] { return guard ? guard->page() : NotePagePtr(); },
        .pdfDocument = [guard] { return guard ? guard->document_.pdfDocument() : PdfDocumentPtr(); },
        .notice = [guard](const QString& text) {
            if (guard)
                guard->notice(text);
        }});

    // The stylus channel (no native side here: its failure is ignored), the open
    // editors and the editor that last took input.
    (void)engine::MethodChannel(QString::fromLatin1(kPencilChannel)).invoke(QStringLiteral("attach"));
    openEditors().append(this);
    if (!lastActive())
        replaceLastActive(this);
    installPencilHandler();

    // Memorisation covers opened last time are covered again.
    for (const NotePagePtr& each : screen_.notebook->pages)
        for (const InkPtr& ink : each->ink)
            if (ink->revealed())
                ink->setRevealed(false);

    buildCanvas();

    // The background PDF.
    loadPdf();
}

void EditorScreenState::dispose() {
    mounted_ = false;
    // An open colour preview leaves the shared page as it was.
    selection_.abandonRecolor();
    // The views go first (the canvas among them): they paint from the counters, caches
    // and animations released below.
    qDeleteAll(findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
    canvas_ = nullptr;
    router_.setCanvas(nullptr);
    // The PDF warm-up and the document (the reuse slot keeps it for a while) and the
    // library's hold.
    document_.closePdf();
    if (screen_.library)
        screen_.library->releaseCloudNote(this);

    // No longer writing, at once.
    live_.stopWriting();

    // The eyedropper: a pending sample answers nothing and its capture is released.
    if (colorSampler_->sampling())
        colorSampler_->finishColorSample(std::nullopt);

    // Preferences and life cycle (and every other connection of this state's own).
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();

    // Save timers; a deferred save waiting is completed, not run.
    saves_.dispose();

    // Handwriting conversion, repaint counters, lasso pictures, aid notifiers, live cache.
    if (autoHandwriting_) {
        autoHandwriting_->dispose();
        autoHandwriting_.reset();
    }
    selection_.dispose();
    live_.resetLiveCache();

    // The recording session.
    if (recordingSession_) {
        disconnect(recordingSession_.get(), nullptr, this, nullptr);
        recordingSession_->dispose();
        recordingSession_.reset();
    }

    // The open editors and the editor that last took input.
    openEditors().removeAll(this);
    if (lastActive() == this)
        replaceLastActive(openEditors().isEmpty() ? nullptr : openEditors().first());

    // Gesture timers, the view matrix listener, viewport and animations.
    stopTimer(pdfProgressTimer_);

    // The viewport: its animations and timers stop and none starts again.
    viewport_.dispose();
}

void EditorScreenState::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    initialiseRail();
}

NotePagePtr EditorScreenState::page() const { return document_.page(); }

WritingZoom& EditorScreenState::writingZoom() { return *zoom_; }

const WritingZoom& EditorScreenState::writingZoom() const { return *zoom_; }

void EditorScreenState::setState(const std::function<void()>& change) {
    if (change)
        change();
    ++buildCount_;
    update();
    Q_EMIT rebuilt();
    afterChange();
}

void EditorScreenState::afterChange() {
    live_.syncInkActivity();
    if (screen_.hostedChrome)
        afterNextFrame(this, [this] {
            if (mounted_ && screen_.onRefreshChrome)
                screen_.onRefreshChrome();
        });
}

void EditorScreenState::notice(const QString& text) {
    if (!mounted_)
        return;
    showTopSnackBar(this, TopSnackBar{.message = text});
}

bool EditorScreenState::stylusOnly() const { return PointerRouter::stylusOnly(); }

void EditorScreenState::setStylusOnly(bool value) { PointerRouter::setStylusOnly(value); }

void EditorScreenState::activate() { active_ = true; }

void EditorScreenState::deactivate() { active_ = false; }

void EditorScreenState::didChangeMetrics() {
    if (mounted_)
        revealPhoneInput();
}

void EditorScreenState::writingPreferencesChanged() {
    if (mounted_)
        setState();
}

void EditorScreenState::didChangeAppLifecycleState(series::AppLifecycleState state) {
    using series::AppLifecycleState;
    const bool inactiveOrPaused = state == AppLifecycleState::inactive || state == AppLifecycleState::paused;
    const bool leaving = inactiveOrPaused || state == AppLifecycleState::detached;
    // A cross-page contact left open without a contact on the page is closed.
    if (inactiveOrPaused && !router_.contactPointer())
        crossPage_.finish();
    // Every contact and gesture in progress ends; the editor no longer writes.
    if (leaving) {
        stopScroll();
        router_.endHeldContact();
        finishCompass();
        router_.forgetPointers();
        forgetAidPointers();
        comments_->forgetPointers();
        live_.stopWriting();
    }
    // Changed pages are saved without waiting for the pen.
    if (inactiveOrPaused && screen_.notebook->autoSave && !saves_.allSaved())
        persist(PersistOptions{.compact = false, .force = true});
}

int EditorScreenState::pageIndexOf(const QString& pageId) const { return document_.pageIndexOf(pageId); }

void EditorScreenState::refreshSharedPage() { document_.refreshSharedPage(); }

void EditorScreenState::setRecordingSessionForTesting(std::unique_ptr<EditorRecording> session) {
    recordingSession_ = std::move(session);
}

// --- undo and redo ---------------------------------------------------------------------

void EditorScreenState::checkpoint(NotePagePtr snapshot, bool prepareSticky) {
    // The next stroke edit starts a record of its own (the history closes the open one).
    const NotePagePtr current = page();
    saves_.markDirty(current->id);
    history_.push(snapshot ? std::move(snapshot) : current->copy());
    if (prepareSticky)
        selection_.prepareSelectedStickyMove();
}

void EditorScreenState::history(bool undo) {
    if (router_.contactPointer() || crossPage().crossPagePointer() || writingZoom().zoomPanePointer() || aids_.compassInk())
        return;
    finishInlineComment(false);
    leaveCommentPlacement();
    if (autoHandwriting_)
        autoHandwriting_->cancel();
    finishText();

    if (undo ? !history_.canUndo() : !history_.canRedo())
        return;
    bool applied = false;
    setState([&] {
        // An entry whose page is gone (deleted here or in another pane) is dropped and the
        // step goes on with the one before it.
        const std::optional<QSet<QString>> changed = history_.step(undo, screen_.notebook->pages);
        applied = changed.has_value();
        if (!applied)
            return;
        saves_.markDirty(*changed);
        selection_.clear();
    });
    if (!applied)
        return;
    saves_.markDirty(page()->id);
    persist();
}


}  // namespace notes
