#pragma once

// The page editor of one notebook in one pane: the screen description the workspace builds
// (EditorScreen) and the one state object of the open notebook (EditorScreenState).
//
// The state is the editor pane's widget. Its operations are grouped in families, each in a
// file of its own:
//   EditorScreenState.cpp  life cycle (initState, dispose), page, note, setState, notice,
//                          stylusOnly, activate / deactivate, the life-cycle and metrics
//                          handlers, refreshSharedPage
//   EditorTools.cpp        isPenTool, chooseTool, useToolsFrom, pencilShortcut
//   EditorViews.cpp        the narrow views of the components, the pointer router and the
//                          contacts (each component's view is one method here)
//   PointerRouter.h        the owner of every pointer on the canvas: stylus priority, palm
//                          rejection and pen-only input, pan, pinch, fling and finger taps
//                          (a component of its own)
//   EditorPdf.cpp          loadPdf
//   EditorCanvas.cpp       the page canvas (layout pass, layers, taps, keys)
//   EditorObjects.cpp      page objects, text boxes, comments and the lasso target menu
//   EditorInsertTools.cpp  the insert tools popover, new shapes and sticky notes
//   EditorPageMemo.cpp     the page memo sheet
//   EditorChromeLayer.h    the chrome's layer of positioned controls
//   EditorChromeState.h    what the chrome shows (a component of its own)
//   ColorSampler.h         the page colour sampler (a component of its own)
//   EditorAids.cpp         drafting aids, writing zoom window, compass
//   EditorHistory.h        the undo and redo lists (a component of its own); checkpoint
//                          and history, the editor's steps through it, live in
//                          EditorScreenState.cpp
//   SaveQueue.h            the save queue, its timers and the saves before closing (a
//                          component of its own); its view, the save button's notice and
//                          the close question live in EditorSaveSteps.cpp
//
// Everything runs on the UI thread. "Shown" means between initState (the constructor) and
// dispose (the destructor); every continuation checks it through a QPointer guard and
// mounted() before it touches the state.

#include "documents/PageCreation.h"
#include "documents/PdfEngine.h"
#include "editor/ColorSampler.h"
#include "editor/CrossPageContact.h"
#include "editor/EditorAids.h"
#include "editor/EditorChromeState.h"
#include "editor/CommentViews.h"
#include "editor/EditorDocument.h"
#include "editor/EditorHistory.h"
#include "editor/EditorTools.h"
#include "editor/EditorViewport.h"
#include "editor/EditorObservables.h"
#include "editor/EditorSelection.h"
#include "editor/EditorTextEditing.h"
#include "editor/LiveInk.h"
#include "editor/PenDock.h"
#include "editor/PenKind.h"
#include "editor/PointerRouter.h"
#include "editor/SaveQueue.h"
#include "editor/Tool.h"
#include "editor/WritingSnap.h"
#include "ink/BrushDynamics.h"
#include "ink/CommittedInkLayer.h"
#include "ink/InkHistory.h"
#include "ink/LiveInkCache.h"
#include "ink/LiveStrokeFilter.h"
#include "ink/PenSampleReader.h"
#include "ink/PenTime.h"
#include "ink/RegionFill.h"
#include "model/JsonMap.h"
#include "model/Notebook.h"

#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/gestures/VelocityTracker.h"
#include "corvelle_ui/input/PointerEvent.h"

#include <QElapsedTimer>
#include <QFuture>
#include <QCborMap>
#include <QHash>
#include <QImage>
#include <QPromise>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QSizeF>
#include <QString>
#include <QTransform>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

class QTimer;
class QVariantAnimation;

namespace series {
class CanvasNode;
}  // namespace series

namespace notes {

class Library;
class NoteText;
class EditorRecording;
class EditorExport;
class EditorHandwriting;
class PdfPageWarmup;
class HistoryTapTracker;
struct ChromeMetrics;
class PageCanvas;
struct PageCanvasContact;
class WritingIntent;
class AidTrace;
class Contact;
struct PointerSample;
class InkContact;
class EditorDocument;
class EditorPhotos;
class EditorComments;
class PageRail;

// The screen description of one note pane; every field is set by the workspace's pane
// builder. An empty callback stands for "none".
struct EditorScreen {
    NotebookPtr notebook{};  // at least one page
    Library* library = nullptr;
    int initialPage = 0;
    std::function<void()> onChooseSplit{};  // none when split layout is off or on a phone
    std::function<void()> onCloseAll{};
    std::function<void()> onTogglePageSearch{};
    std::function<void(QRectF globalRect)> onPageSearchAnchor{};
    std::function<void()> onRefreshChrome{};
    // A page dragged out of the page rail toward another pane (global position or none);
    // none unless split layout is on.
    std::function<void(const QString& pageId, std::optional<QPointF> globalPosition)> onPageDragged{};
    std::function<void(const QString& pageId)> onPageDropped{};  // none unless split layout is on
    bool hostedChrome = false;
};

class EditorScreenState : public QWidget {
    Q_OBJECT
public:
    static constexpr int kPdfProgressDelayMs = 180;
    static inline const QString kPdfOpenFailed =
        QStringLiteral("PDFを開けませんでした。ノート原本は保持しています。");
    static inline const char* kPencilChannel = "corvelle.notes/pencil";

    // Runs initState.
    explicit EditorScreenState(EditorScreen screen, QWidget* parent = nullptr);
    // Runs dispose, which releases and writes nothing.
    ~EditorScreenState() override;

    const EditorScreen& screen() const { return screen_; }
    // Between initState and dispose.
    bool mounted() const { return mounted_; }

    // The open editor states, in the order they started (_dropEditors), and the editor
    // that last took the user's input.
    static const QList<EditorScreenState*>& dropEditors();
    static EditorScreenState* lastActiveEditor();
    static void setLastActiveEditor(EditorScreenState* editor);

    // Shared operations ------------------------------------------------------------------
    NotePagePtr page() const;
    NotebookPtr note() const { return screen_.notebook; }
    // Applies the change and rebuilds; then re-syncs the writing state; with hostedChrome,
    // asks for a chrome refresh after the next frame while still shown.
    void setState(const std::function<void()>& change = {});
    // A top snack bar with the text while shown.
    void notice(const QString& text);
    bool stylusOnly() const;
    void setStylusOnly(bool value);
    bool isPenTool() const;
    bool isHandTool() const;
    bool isSelectTool() const;
    void chooseTool(Tool tool);
    void useToolsFrom(const EditorScreenState& other);
    void refreshSharedPage();
    void activate();
    void deactivate();
    void didChangeMetrics();
    void didChangeAppLifecycleState(series::AppLifecycleState state);
    QFuture<void> loadPdf();
    // Points the PDF warm-up at a page of the background PDF (1-based).
    void prioritizePdfPage(int pageNumber);
    // Hands a PDF document back (none is ignored).
    static void releasePdf(PdfDocumentPtr document);

    // How many times the editor rebuilt (setState); tests read it.
    int buildCount() const { return buildCount_; }

    // Tests: a shorter PDF progress delay and another opener of PDF bytes (empty: the
    // PDF engine).
    static void setPdfProgressDelayForTesting(int ms);
    static void setPdfOpenerForTesting(std::function<QFuture<PdfDocumentPtr>(QByteArray)> opener);

    // Stroke capture ---------------------------------------------------------------------
    // The brush pen's dynamics that every stroke of the editor reads its samples through
    // (PenSampleReader.h; the chosen pen's settings come from ContactFactory::penReading).
    PenSampleReader& penSamples() { return penSamples_; }
    // The snapping of pen points to the grid and the objects (WritingSnap.h).
    const WritingSnap& snapping() const { return snapping_; }
    // The live stroke's cache and the writing flag (LiveInk.h); setState publishes the
    // flag after every change.
    LiveInk& live() { return live_; }
    const LiveInk& live() const { return live_; }

    // The tools component (EditorTools.h): the chosen tool and pen, reading or editing, the
    // last pen and the laser pointer.
    EditorTools& tools() { return tools_; }
    const EditorTools& tools() const { return tools_; }
    // The laser slot of the pen dock: switches the laser on, or opens its settings when it
    // is on already.
    QFuture<void> laserDockTap();
    // The laser's settings card in a popover at the dock's laser slot.
    QFuture<void> laserSettings();
    // The laser slot, the anchor of the laser's settings.
    QWidget* laserButtonKey() const;

    // Pointer routing: the owner of every pointer on the canvas (PointerRouter.h).
    PointerRouter& pointerRouter() { return router_; }
    const PointerRouter& pointerRouter() const { return router_; }

    // Stylus (the channel in EditorStylus.cpp, the shortcut in EditorTools.cpp) --------------
    // The stylus's shortcut gesture: eraser from a pen, back to a pen from anything else.
    void pencilShortcut();
    // Installs the handler of the stylus channel (the last installation wins).
    static void installPencilHandler();
    // After a pen-up with the eraser: back to the saved pen the preferences name, when the
    // eraser-return preference is on (a tools call, in EditorTools.cpp).
    void returnFromEraser();

    // Cross-page contacts and held shapes (CrossPageContact.h, ShapeHold.h; their views in
    // EditorViews.cpp) ----------------------------------------------------------------------
    // The cross-page contact's routing and its state (made with the editor).
    CrossPageContact& crossPage() { return crossPage_; }
    const CrossPageContact& crossPage() const { return crossPage_; }
    // The rested stroke becomes its tidy shape (the hold's timer calls it).
    void holdShape();

    // Viewport (EditorViewport.h): the view matrix, the strip of pages, fling and zoom --------
    EditorViewport& viewport() { return viewport_; }
    const EditorViewport& viewport() const { return viewport_; }
    // A running fling stops, and the view gestures forget the finger that would fling.
    void stopScroll();
    // The jump to a page (the view back to the fitted page) and the continuous switch
    // (nothing moves on screen); both are the page list's (EditorDocument).
    void changePage(int index);
    // An AI math figure of `expression` as a new page right after the source page (the
    // current page, or the page whose id is `sourcePageId`), drawn in the current pen
    // (EditorMathFigures.cpp). False at once in reading mode, during a contact, while
    // busy, without the source page or without a figure service; else the dialog's
    // answer: true when the page was added. The page is no undo step.
    struct DrawMathOptions {
        std::optional<QString> existing{};      // the text of a figure answer
        std::optional<QString> sourcePageId{};  // the page a coach question was about
        std::function<QFuture<QByteArray>()> sourceCapture{};  // the picture the coach took
    };
    QFuture<bool> drawMath(const QString& expression, const DrawMathOptions& options);
    QFuture<bool> drawMath(const QString& expression) { return drawMath(expression, DrawMathOptions()); }
    // The study coach (EditorStudyCoach.cpp): asks about the lasso selection (with
    // `selectionOnly`, the lasso bar's button) or about the notebook's pages, the shown
    // one first; nothing during a contact, while a recording starts or stops, or for a
    // selection that covers no area. Ends when the coach closes.
    QFuture<void> studyWithCoach(bool selectionOnly = false);
    // The coach's requests: show the page with the id and tell so with the label; add an
    // answer with its reference line at (40, 60) as a sticky note or a text box, saved at
    // once (fails with "page removed", "locked layer" or "save", the object then gone).
    void openCoachSource(const QString& pageId, const QString& label);
    QFuture<void> pasteCoachAnswer(const QString& text, const QString& noteId, const QString& pageId,
                                   const QString& label, bool sticky);
    void activateContinuousPage(int index, bool preserveHistory = false);
    void scheduleViewportUpdate();
    QPointF pageOffset(int index) const;
    QList<int> nearbyPages() const;
    void animateZoom(const QTransform& target, int durationMs = 360);
    // The y of the pull-to-add-page indicator in the editor's coordinates.
    double pagePullIndicatorTop() const;
    // Page objects, text boxes and comments.
    void finishText();
    void finishInlineComment(bool discardEmpty = true);
    void leaveCommentPlacement();
    // The lasso filter menu in a popover at the select tool; completes when it closes.
    QFuture<void> lassoTargetMenu();
    // The insert tools popover at the toolbar's insert cell; completes when it has closed
    // and the choice is carried out: a sticky note or a shape in the middle of the page,
    // or the straight-line or fill tool.
    QFuture<void> insertToolsMenu();
    // A new shape of this kind (200 x 200, the pen colour, not filled) or sticky note
    // (240 x 220) in the middle of the current page, the active object under the hand
    // tool, in one undo step. A page that cannot be written gets a notice for a shape
    // and nothing for a sticky note.
    void addShape(const QString& kind);
    void addSticky();
    // The current page's memo in its sheet; a save (an empty text too) is one undo step
    // and a save, unless the page is gone by then.
    QFuture<void> pageMemo();
    void revealPhoneInput();
    // Chrome.
    void toggleReadingMode();
    void closePageActions();
    void closeAudioReview();
    void recordingChanged();
    // The page colour sampler (ColorSampler.h): samplePageColor picks a colour on the page.
    ColorSampler& colorSampler() { return *colorSampler_; }
    QFuture<std::optional<quint32>> samplePageColor();
    // Fill.
    // Fills the closed region under the point with the pen colour as a picture object on
    // the page; completes when the picture is placed (and its save has run) or dropped.
    QFuture<void> fillAt(QPointF point);
    // Tests: another flood fill in place of makeRegionFill (empty: makeRegionFill).
    using RegionFiller =
        std::function<QFuture<std::optional<RegionFill>>(const QByteArray& png, quint32 color, double fx, double fy)>;
    static void setRegionFillerForTesting(RegionFiller filler);
    // Page objects: the text or sticky tool at a page point, groups, selection bounds and
    // image drops.
    // A new text box (text tool) or sticky note (sticky tool) at a page point, kept inside
    // the page and edited at once; nothing on a layer that cannot be written.
    static constexpr QSizeF kTextBoxSize{340, 80};
    static constexpr QSizeF kStickySize{240, 220};
    void editText(QPointF point);
    // The selection component (EditorSelection.h): the lasso result, the frame, transforms.
    EditorSelection& selection() { return selection_; }
    const EditorSelection& selection() const { return selection_; }
    // Photos: "写真・カメラ", image drops and their chain (EditorPhotos.h), made on first use.
    EditorPhotos& photos();
    // Selection actions (EditorSelectionActions.cpp).
    static inline const QString kPasteLabel = QStringLiteral("貼り付け");
    static inline const QString kPasteFailed = QStringLiteral("貼り付けできませんでした。");
    // The image and PDF bytes the notebook may still take.
    qint64 mediaRoom() const;
    // Pastes a selection map at a page point; tells why when it was refused.
    bool pasteSelection(const SelectionMap& map, QPointF point, NotePagePtr snapshot = {});
    // The colour of the selection (or of the one object) with a live preview in the
    // palette; one undo step when a colour is confirmed, nothing when cancelled.
    QFuture<void> recolorSelection(const NoteTextPtr& object = {});
    // Puts an open preview's colours back and lets saves run again (the pane closing).
    void endRecolorPreview();
    // The organise menu (EditorOrganise.cpp) of the selection, or, with nothing selected,
    // of the given object and its group; completes when the chosen action is done.
    QFuture<void> writingObjectMenu(const NoteTextPtr& active = {});
    // The width panel's colour button while strokes or objects are selected.
    static inline const QString kRecolorSelection = QStringLiteral("選択した線と文字の色");
    static inline const QString kStampTitle = QStringLiteral("スタンプの名前");
    static inline const QString kStampHint = QStringLiteral("よく使う図・表");
    static inline const QString kStampSaved = QStringLiteral("スタンプに保存しました。");
    static inline const QString kStampFailed = QStringLiteral("スタンプを保存できませんでした。");
    // Asks for a name and keeps the map as a stamp in the preferences (taken back when
    // they cannot be written).
    QFuture<void> saveStamp(const SelectionMap& map);
    // The organise menu's formula row for one object: its formula source (or text) through
    // the handwriting's formula check; a typeset formula takes the object's place as one
    // undo step.
    QFuture<void> showObjectAsFormula(const NoteTextPtr& object);
    // The page list for a copy or move of the selection, then the copy or move.
    QFuture<void> sendSelectionToPageMenu(bool move);
    // Copies (or moves: one undo step over both pages) the selection to the page at the
    // index, at the same page position, shows that page and saves at once; false when
    // nothing was sent.
    bool sendSelectionToPage(int index, bool move);
    // The paste menu of a long press at a canvas point.
    QFuture<void> longPressPaste(QPointF canvasPoint);
    // The canvas recognises a long press only while the paste is offered.
    void offerLongPressPaste();
    // The lasso action bar above the selection (made with the first selection), placed for
    // the current view, or hidden.
    void placeLassoBar();
    // The control bar above the active drafting aid (made with the first one), placed for
    // the current view, or hidden.
    void placeAidControls();
    // The index of the page under a window point inside this editor's canvas, or none.
    std::optional<int> dropPageAt(QPointF windowPosition);
    QFuture<void> receiveImageDrop(const QCborMap& arguments);
    // Drafting aids and the writing zoom window.
    // The drafting aids of the current page (EditorAids.h).
    EditorAids& aids() { return aids_; }
    // The writing zoom window (WritingZoom.h): whether it is open, its region, the stroke
    // written in it (made with the editor).
    class WritingZoom& writingZoom();
    const class WritingZoom& writingZoom() const;
    const EditorAids& aids() const { return aids_; }
    // The narrow view an aid contact of the pointer router is given.
    struct AidContactView aidContactView();
    bool aidContactActive() const;
    // Ends the compass circle (EditorAids::finishCompass).
    void finishCompass(bool cancel = false);
    // A protractor's dot at the page point, as one undo step.
    void markProtractor(QPointF point);
    // A stroke of the current pen over the points, on the active layer above everything.
    InkPtr aidStroke(const QList<QPointF>& points) const;
    void deselectAid();
    void closeZoomPane();
    void forgetAidPointers();
    // Whether the tool's strokes follow aid edges (pens, marker, cover, line; not with the
    // laser or in audio review).
    bool tracesAids() const;
    // Undo and saving (SaveQueue.h, EditorSaveSteps.cpp, EditorScreenState.cpp).
    // The undo and redo lists with the open ink record: every change goes through them.
    EditorHistory& undoHistory() { return history_; }
    const EditorHistory& undoHistory() const { return history_; }
    // The save queue (SaveQueue.h): the changed pages, the queue, its timers and its writes.
    SaveQueue& saves() { return saves_; }
    const SaveQueue& saves() const { return saves_; }
    static inline const QString kSavedNotice = QStringLiteral("保存しました");
    static inline const QString kClosePromptTitle = QStringLiteral("未保存の変更があります");
    static inline const QString kClosePromptMessage = QStringLiteral("端末に保存してノートを閉じますか？");
    static inline const QString kClosePromptSave = QStringLiteral("保存して閉じる");
    static inline const QString kClosePromptKeepEditing = QStringLiteral("編集を続ける");
    // Pushes a page copy (the given one, or a fresh copy of the current page) as an undo
    // entry and marks the page changed; with prepareSticky, selected sticky notes are made
    // ready to move together with the strokes written on them.
    void checkpoint(NotePagePtr snapshot = {}, bool prepareSticky = true);
    // Undoes (true) or redoes (false) one entry. An entry whose page is gone is dropped.
    void history(bool undo);
    using PersistOptions = SaveQueue::PersistOptions;
    // Moves the changed pages into the save queue and saves them.
    QFuture<void> persist(const PersistOptions& options);
    QFuture<void> persist(bool force = false, bool compact = true) {
        return persist(PersistOptions{.compact = compact, .force = force});
    }
    // Runs the pending save now, unless saves are held.
    QFuture<void> flushSaves();
    // The chrome's save button.
    QFuture<void> manualSave();
    // Saves before the pane closes; true when the editor may close.
    QFuture<bool> prepareToClose(bool saveWithoutPrompt = false);
    // The editor's close button.
    QFuture<void> confirmExit();
    // Whether a contact that saves give way to is active: pen or finger on the page, the
    // writing zoom window's pen, a compass stroke; with crossPage also a cross-page contact.
    bool saveBlockedByContact(bool crossPage) const;
    // The page canvas.
    void buildCanvas();
    PageCanvas* canvas() const { return canvas_; }

    // The editor as a pane of the workspace (EditorPanes.cpp) ---------------------------
    // The workspace draws this editor's chrome (or gives it back); rebuilds.
    void setHostedChrome(bool hosted);
    // In a split: closes the page rail and keeps the editor from reopening it by itself.
    void closeRailForSplit();
    // The global rectangle of the open page rail; none when closed or not laid out.
    std::optional<QRectF> openPageRailBounds() const;
    bool pageRailOpen() const { return chromeState_.railOpen(); }
    // The page the current contact started on, found again by its id; the page object itself
    // when it is no longer in the notebook.
    NotePagePtr heldContactPage() const;
    // (end of the pane operations)

    // Screen build (EditorBuild.cpp) ------------------------------------------------------
    static constexpr int kRailAnimationMs = 280;
    // The canvas moves aside for an open rail only on screens wider than this.
    static constexpr double kRailInsetMinWidth = 650;
    static inline const QString kPullHint = QStringLiteral("引き上げてページを追加");
    static inline const QString kPullRelease = QStringLiteral("離して新しいページを追加");
    static inline const QString kEyedropperHint = QStringLiteral("なぞって確認し、離した位置の色を取得");
    static inline const QString kEyedropperCancel = QStringLiteral("スポイトをキャンセル");
    // Runs on every rebuild: the page named in the navigation history, the photo viewport,
    // and the rail width animated toward its target (280 ms, none while dragged or with
    // reduced motion); each frame lays the screen out through buildEditor.
    void build();
    // Lays the screen out for one rail width (0..128): the canvas (inset on the rail's side
    // on a wide unhosted screen), the chrome (left out when hosted) and the transient
    // layers above it.
    void buildEditor(double railWidth);
    // Decides the rail's first state once, from the width of the screen the editor is on.
    void initialiseRail();
    // The rail width the build animates toward, and the width shown now.
    double targetRailWidth() const;
    double shownRailWidth() const;
    // The canvas's place in the editor for a rail width.
    QRect canvasRect(double railWidth) const;
    // Whether the lasso action bar and the page action column are shown.
    bool lassoBarShown() const;
    bool pageActionColumnShown() const;
    // The editor's part of a pointer-down on the editor, chrome included, while a claim
    // is held or something holds the pointer apart (owned; the router hides the zoom
    // capsule and counts the pointer itself): the page action column closes when the
    // press lies outside its buttons, a stale selection is dropped.
    void claimedPointerDown(std::optional<qint64> pointer, QPointF windowPosition, bool owned);
    // The owners that may claim a pointer-down tell the router whenever they start or stop
    // holding something (wired once, at construction).
    void wirePointerClaims();
    // A page action of the column ("paper-style", "duplicate", "delete").
    void pageAction(const QString& value);
    // The first showing builds the screen; a new size lays it out again.
    bool event(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    // (end of the screen build)

    // Chrome overlay (EditorBuild.cpp) ----------------------------------------------------
    // The chrome laid out for `media`: one transparent container over the editor (or, in
    // a split, over the workspace) holding the positioned controls, children of `parent`.
    // railWidth none: the rail's current animated width.
    QWidget* chrome(QWidget* parent, const series::SeriesMedia& media, std::optional<double> railWidth = {});
    // True when the stored writing hand is the left one.
    bool leftWritingHand() const;
    // The edge offset of the line drawing panel: 12 while it shows, else far enough
    // beyond the screen edge to hide the whole panel.
    double writingWidthPanelOffset() const;
    // The rail handle: a tap flips the rail; a horizontal drag sizes it (0..128, mirrored
    // for a left hand) and settles it open from 64 px on.
    void railHandleTap();
    void railDragStart();
    void railDragUpdate(double dx);
    void railDragEnd();
    void railDragCancel();
    // The rail opens when the dragged width is at least 64, else closes; the drag ends.
    void settleRail();
    // The rail width the chrome lays out for when none is given.
    double chromeRailWidth() const;
    // (end of the chrome overlay)

    // Toolbar (EditorToolbar.cpp) -----------------------------------------------------------
    // The footer toolbar, a child of `parent` (a FooterToolbar): it asks for its shown cells x 48 + 8 by 52
    // (48 high on a phone) and takes less width by scrolling its cells.
    QWidget* toolbar(QWidget* parent);
    // The x of the current tool's cell in the toolbar: the marker, cover and eraser count
    // as the pen; 48 x the cell of pen, text, select or hand, plus 2; -46 for any other.
    double toolbarIndicatorOffset() const;
    // Right to left for a left writing hand, else left to right.
    Qt::LayoutDirection writingDirection() const;
    // The tool of the toolbar's pen cell: the marker or cover for those pen kinds, else
    // the pen.
    Tool penCellTool() const;
    // (end of the toolbar)

    // Action buttons and header (EditorHeader.cpp) -------------------------------------------
    // The header action bar of a tablet, placed at the top right, a child of `parent`.
    QWidget* tabletActionBar(QWidget* parent, const series::SeriesMedia& media);
    // The phone's row of action buttons, a child of `parent`.
    QWidget* phoneActions(QWidget* parent);
    // The phone header's action bar, a child of `parent`: a collapsible bar `headerWidth`
    // wide holding the phone's row in a sideways scroll view (its offset kept under
    // "phone-header-tool-scroll") with scroll hints.
    QWidget* phoneActionBar(QWidget* parent, const series::SeriesMedia& media);
    double headerWidth(const series::SeriesMedia& media) const;
    // The header buttons left out because their feature is not there.
    int hiddenHeaderButtons() const;
    // The keys (in chromeKeys) of the header row, the pen dock's body and the header's
    // buttons that anchor popovers.
    static inline const QString kHeaderKey = QStringLiteral("header");
    static inline const QString kPenDockKey = QStringLiteral("pen-dock");
    static inline const QString kStudyTimerKey = QStringLiteral("study-timer");
    static inline const QString kPageSearchKey = QStringLiteral("page-search");
    static inline const QString kHandwritingKey = QStringLiteral("handwriting");
    static inline const QString kExportKey = QStringLiteral("export");
    static inline const QString kNoteSettingsKey = QStringLiteral("note-settings");
    static inline const QString kBookmarkNotice = QStringLiteral("重要な箇所を記録しました。");
    static inline const QString kAudioReviewNeedsRecording =
        QStringLiteral("録音しながら書いた筆跡から、録音を再生できます。先に録音を追加してください。");
    // The header's buttons in order, made anew (the caller takes them); `phone` for the
    // phone's header row.
    QList<QWidget*> editorActionButtons(bool phone = false);
    // What the header's buttons show, apart from which of them are enabled: the buttons are
    // made again only when it changes.
    QString headerLook(bool phone) const;
    // The action of a header button that the history, a contact or a busy editor switches on
    // and off ("header-undo", "header-redo", the three input switches, "header-save", "export"); none
    // while it is off or for any other key.
    std::function<void()> headerAction(const QString& key);
    // The one keep-or-remake rule of the phone's and the tablet's action bar: a bar that
    // shows the look it was made with (`madeLook` is `look`) keeps its buttons and only
    // switches their actions on and off (headerAction), touching only the buttons whose
    // action came or went since the bar was last switched: true. False, with nothing done,
    // when the bar is to be made again.
    bool keepHeaderBar(QWidget* bar, const QString& madeLook, const QString& look);
    // The header buttons switched on or off so far in this process (tests count them).
    static int headerActionSwitches();
    // The save button's 28 x 28 icon: a spinner while saving, else a save icon, with the
    // check badge while the last manual save is confirmed.
    QWidget* manualSaveIcon();
    // A switch button of the header: the glyph with a slash while off; enabled with an action.
    QWidget* directInputToggle(bool on, QWidget* icon, const QString& key, const QString& label,
                               std::function<void()> action);
    // Where tool notices must not go, in the root overlay's coordinates: the header row
    // and, while a writing tool is chosen and no text box is edited, the pen dock's body.
    QList<QRectF> toolNoticeObstacles() const;
    void toggleScribbleErase();
    void toggleAudioReview();
    // The pen-only input switch: flips it, stores the preferences, tells the new state.
    void toggleStylusOnly();
    // One column of pages or two (refused while busy, during a contact or text editing).
    void togglePageColumns();
    // "ここ重要": a bookmark in the running recording; tells so only when one was added.
    void bookmarkRecording();
    // (end of the action buttons and header)

    // Tool popovers (EditorWritingTools.cpp, EditorLayers.cpp, EditorNoteSettings.cpp) ------
    // The writing tools card (no anchor, no tail, 410 x 620): the page memo, the pen sets and
    // the stamps. Nothing during a contact or while busy; completes when the card has closed
    // and its choice is carried out.
    QFuture<void> writingToolsMenu();
    // The drafting aids popover "製図道具" at the toolbar's writing tools cell; completes
    // when it has closed (a tile adds its aid, its last button opens writingToolsMenu).
    // Nothing while the canvas is touched or the editor is busy.
    QFuture<void> writingAidMenu();
    // The card "コンパスの開き" at the control bar's "開きを調整"; completes when it has
    // closed and the aids are saved.
    QFuture<void> compassOpening();
    // The page's layers in a compact popover at the toolbar's layers cell (450 high); every
    // change is one undo step and one save. Nothing during a contact or while busy; unless
    // keepSelection, text editing ends and the selection goes first. Completes when it closed.
    QFuture<void> showLayers(bool keepSelection = false);
    // A note setting ("rename", "paper-style", "duplicate", "delete"), from the header's
    // note settings menu or the page action column; completes when it is carried out.
    QFuture<void> settings(const QString& value);
    // (end of the tool popovers)

    // Pen dock (EditorPenDock.cpp) ---------------------------------------------------------
    // Line drawing panel (EditorLinePanel.cpp) ------------------------------------------------
    // The pattern the panel shows as chosen: that of the first writable selected stroke,
    // else the pen's.
    LineStyle selectedLinePattern() const;
    void changeLinePattern(const LineStyle& pattern, bool checkpointChange = true, bool save = true);
    // The pattern choices and the wave spacing, as a column 52 wide.
    QWidget* linePatterns(QWidget* parent);
    // Places the panel ("line-drawing-settings") in the chrome layer, or hides it.
    void placeLineDrawingPanel(QWidget* layer, const ChromeMetrics& m);
    // (end of the line drawing panel)

    // The pen dock of the chrome, filling `parent`: made on the first call and kept with
    // its state by every later one (which may hand it a new parent); each call gives it
    // the editor's current pen and the chrome's placement, and shows it only while no text
    // box is edited and a writing tool is the tool.
    PenDock* penDock(QWidget* parent, const PenDockPlacement& placement = {});
    // The fields the dock gets from this editor now (pen, callbacks) with the placement.
    PenDockFields penDockFields(const PenDockPlacement& placement) const;
    // (end of the pen dock)

    // Tool and pen ---------------------------------------------------------------------

    // Page and session -----------------------------------------------------------------
    // The services the editor owns: the recording session (none without an audio service),
    // the header's "ダウンロード", and the handwriting conversion (made when the editor
    // opens; none without a handwriting service, and none once the editor has closed).
    EditorRecording* recordingSession() const { return recordingSession_.get(); }
    EditorExport* exporter() const { return exporter_.get(); }
    EditorHandwriting* autoHandwriting() const { return autoHandwriting_.get(); }
    // Tests: another recording session in place of the service's.
    void setRecordingSessionForTesting(std::unique_ptr<EditorRecording> session);
    // Whether a long task (a fill, a page operation, a photo, an export) holds the editor:
    // no contact starts, and the busy layer covers the page.
    // The document holds the flag (EditorDocument::busy).
    bool busy() const { return document_.busy(); }
    void setBusy(bool busy) { document_.setBusy(busy); }

    // Live stroke and input: the contact on the current page --------------------------------
    // The stroke the ink contact writes now (its own, PointerRouter::liveInk), or none.
    const InkPtr& liveInk() const { return router_.liveInk(); }
    // What repaints the live layer alone (the canvas's live stroke and its overlays).
    RepaintCounter* liveRepaint() const { return &liveRepaint_; }

    // Selection and page objects -----------------------------------------------------------
    // Text editing (EditorTextEditing.h): the edited box, whether it has the keyboard and
    // the box that editText made last.
    EditorTextEditing& textEdit() { return textEdit_; }
    const EditorTextEditing& textEdit() const { return textEdit_; }
    void placeSelectionBar();


    // Page rail and page operations (EditorPageRail.cpp) ---------------------------------------
    static inline const QString kRailEmptyFilter = QStringLiteral("該当する付箋のページはありません");
    static inline const QString kKeepOnePage = QStringLiteral("ノートには少なくとも1ページ残してください。");
    static inline const QString kPagesExportFailed =
        QStringLiteral("ページを書き出せませんでした。読み込み状態や空き容量を確認してください。");
    // The open notebook's pages: the current page, the background PDF, the page list.
    EditorDocument& document() { return document_; }
    const EditorDocument& document() const { return document_; }
    // The rail's content, a child of `parent`: made on the first call, brought up to date
    // by every later one.
    PageRail* pageRail(QWidget* parent);
    QColor pageRailColor() const;
    // The flag chooser at the control: with a page index that page's flag, else the filter.
    QFuture<void> choosePageFlag(QWidget* control, std::optional<int> pageIndex = std::nullopt);
    QFuture<void> pageSelectionMenu();
    // "png", "pdf" or "delete" on the selected pages.
    QFuture<void> selectedPageAction(const QString& action);
    // The rail grid's new order of its listed pages; false when it was refused.
    bool reorderRailPages(const QStringList& order);
    // A click on a rail tile: Ctrl or the right button selects, else a jump or a toggle.
    void railTileTap(const QString& pageId, Qt::MouseButton button, Qt::KeyboardModifiers modifiers);
    // The ids of the pages the filter lists, in notebook order.
    QStringList railListedIds() const;

    // Comments -----------------------------------------------------------------------------
    // The comments of the current page: placing, the selected and the edited comment.
    EditorComments& comments() { return *comments_; }
    // What the canvas's comment views read, the free part of the editor for the edit
    // actions (canvas coordinates), and the colour button of a comment.
    CommentViewsInput commentViewsInput();
    QRectF commentVisibleRect() const;
    void commentPalette(const ObjectCommentPtr& comment);
    void placeCommentHint();
    // Brings the edited comment's card into the free part of the canvas (pans, or zooms out
    // so that it fills at most 94 % of it, never in) over 480 ms.
    void revealAddedComment();
    const EditorComments& comments() const { return *comments_; }

    // Chrome, recording and eyedropper ----------------------------------------------------------

    // The chrome's state (EditorChromeState.h): what the header, toolbar, dock and rail
    // show, the chrome's bars and panels and the anchors of its controls.
    EditorChromeState& chromeState() { return chromeState_; }
    const EditorChromeState& chromeState() const { return chromeState_; }

    // Toolbar state ----------------------------------------------------------------------------
    // The page creation sheet (the create card in its pages mode) that "新しいページを追加"
    // and the rail's add open, with the anchor page as the template; the application
    // installs it. Without one the cell has no action.
    static inline std::function<QFuture<std::optional<PageCreationResult>>(QWidget* context, NotePagePtr anchor)>
        pageCreationSheet;
    // The application settings ("アプリ設定") with the editor's library, which the note
    // settings menu and the writing tools card open; the application installs it. Without
    // one neither offers the entry.
    static inline std::function<QFuture<void>(QWidget* context, Library* library)> appSettingsSheet;
    // (end of the toolbar state)

    // Header state -----------------------------------------------------------------------------
    // The kept scroll offsets of the header rows (the chrome state's), made on first use.
    class ScrollOffsets* scrollOffsets();
    // (end of the header state)

    // Tool popover state -----------------------------------------------------------------------
    // (end of the tool popover state)

Q_SIGNALS:
    // After every setState: the canvas and the chrome read the state again.
    void rebuilt();
    // After a contact's pen-down or pen-up that rebuilt nothing (the pass after it): what
    // shows the contact reads it again.
    void contactUpdated();

protected:
    // The first showing fixes whether the page rail starts open.
    void showEvent(QShowEvent* event) override;

private:
    // What every change of the editor's state is followed by: the writing signal, and the
    // workspace's chrome when it hosts the editor's.
    void afterChange();
    // Makes an editor (or none) the last active one, its router and the one before told.
    static void replaceLastActive(EditorScreenState* editor);
    // Whether the workspace has this pane active (activate, deactivate).
    bool active_ = true;
    void initState();
    void dispose();
    // The narrow views the components are given (EditorViews.cpp, beside the views of the
    // router and of the contacts): the viewport's, the document's, the drafting aids', the
    // cross-page contact's, the shape hold's, the live ink's, the snapping's, the
    // selection's, the comments' and the colour sampler's.
    EditorViewportView viewportView();
    // The router's port and view hold the editor's components by reference.
    friend PageContactPort pageContactPort(EditorScreenState& editor);
    friend PointerRouterView pointerRouterView(EditorScreenState& editor);
    EditorDocumentView documentView();
    EditorAidsView aidsView();
    CrossPageContactView crossPageView();
    LiveInkView liveInkView();
    WritingSnapView snappingView();
    EditorSelectionView selectionView();
    struct EditorCommentsPort commentsPort();
    ColorSampler::Port colorSamplerPort();
    std::unique_ptr<EditorRecording> recordingSession_;
    std::unique_ptr<EditorExport> exporter_;
    std::unique_ptr<EditorHandwriting> autoHandwriting_;
    // The editor's part of a page switch: before it (what belongs to the page left) and
    // inside it (the visit, the selection, undo, the view).
    void leavePage(bool jump);
    void enterPage(bool jump, bool keepHistory, QPointF shift);
    void writingPreferencesChanged();
    // What of the canvas's state a contact changes (a whole build takes it as well).
    PageCanvasContact canvasContact() const;
    // The index of the notebook's page with this id, or -1.
    int pageIndexOf(const QString& pageId) const;
    // The narrow view the save queue is given.
    SaveQueueView saveQueueView();

    EditorScreen screen_;
    SaveQueue saves_{saveQueueView()};
    EditorHistory history_;
    PointerRouter router_{pageContactPort(*this), pointerRouterView(*this)};
    EditorTools tools_;
    EditorSelection selection_;
    std::unique_ptr<ColorSampler> colorSampler_;
    EditorChromeState chromeState_;
    bool mounted_ = false;
    int buildCount_ = 0;
    // The live stroke's cache and the writing flag, and the snapping of pen points, with
    // the narrow views they are given.
    LiveInk live_{liveInkView()};
    WritingSnap snapping_{snappingView()};
    // The brush pen's pressure over time, shared by the editor's strokes.
    PenSampleReader penSamples_;
    // Bumped through liveRepaint() by const readers too.
    mutable RepaintCounter liveRepaint_;
    // The page's committed strokes as the canvas keeps them drawn.
    CommittedInkRetainer committedInk_;
    // What the page held when the edited text was last brought forward: while it holds the
    // same, the text is still on top and a keystroke skips the pass over the page's items.
    struct ForwardMark {
        const NotePage* page = nullptr;
        const NoteText* text = nullptr;
        qint64 z = 0;
        qsizetype inks = 0;
        qsizetype texts = 0;
        const Ink* lastInk = nullptr;
        const NoteText* lastText = nullptr;
        bool operator==(const ForwardMark&) const = default;
    };
    static ForwardMark forwardMarkOf(const NotePage& page, const NoteText& text);
    std::optional<ForwardMark> forwardMark_;
    // The snapper of the object moved by its box, for the length of one move.
    std::function<QList<QPointF>(const QList<QPointF>&)> objectMoveSnapper_;
    const NoteText* objectMoveSnapped_ = nullptr;
    // The page the editor opens on, of a notebook that has pages.
    static int initialPageOf(const EditorScreen& screen) {
        Q_ASSERT(screen.notebook && !screen.notebook->pages.isEmpty());
        return std::clamp(screen.initialPage, 0, int(screen.notebook->pages.size()) - 1);
    }
    EditorDocument document_{documentView(), initialPageOf(screen_)};
    EditorAids aids_{aidsView()};
    QPointer<class WritingZoom> zoom_;
    std::unique_ptr<EditorPhotos> photos_;
    std::unique_ptr<EditorComments> comments_;
    // Made with the editor, before anything is built; dispose stops its animations and
    // timers.
    EditorViewport viewport_{viewportView()};
    CrossPageContact crossPage_{crossPageView()};
    QPointer<PageRail> pageRail_;
    PageCanvas* canvas_ = nullptr;
    QTimer* pdfProgressTimer_ = nullptr;
    QList<QMetaObject::Connection> connections_;
    EditorTextEditing textEdit_;
    // What a contact's pen-down and pen-up set off beyond the canvas's strokes (whose live
    // stroke the router brings up to date inside the event): one pass after the event (EditorBuild.cpp),
    // which the router posts once to the editor itself at high priority (before the update
    // request that paints the stroke), joined by the changes before it runs; pending until
    // it runs or a setState stands in for it; strokesOnly while every change it joined was
    // an ink contact's. It emits contactUpdated.
    void runContactPass();
    // The canvas's nodes beyond the strokes and the controls that follow a contact.
    void settleContactCanvas(bool strokesOnly);
};

}  // namespace notes
