#pragma once

#include "editor/CanvasLayout.h"
#include "editor/CommentViews.h"
#include "editor/ObjectTransformSession.h"
#include "editor/PenKind.h"
#include "editor/PointerRouter.h"
#include "editor/TextViewportGesture.h"
#include "editor/Tool.h"

#include "corvelle_ui/canvas/CanvasHost.h"
#include "design/PageInteraction.h"
#include "documents/PdfEngine.h"
#include "model/LocalDateTime.h"
#include "model/Ink.h"
#include "model/NotePage.h"

#include <QPointer>
#include <functional>
#include <memory>
#include <optional>

namespace series {
class CanvasTextEditor;
class DoubleTapRecognizer;
class LongPressRecognizer;
class TapRecognizer;
struct PointerEvent;
}  // namespace series

namespace notes {

class CommittedInkNode;
class CommittedInkRetainer;
class InkPainterNode;
class InkRepaintBoundary;
class EditorSelection;
class LassoPreviewNode;
class SelectionFrameNode;
class LiveInkCache;
class LiveInkLayer;
class PageSurfaceNode;
class PageZoomSource;
class PdfPageSurfaceNode;
class NoteImageNode;
class PagePreview;
class PaperShadowNode;
class RepaintCounter;
class StraightLineAngleNode;
struct InkVisibleRegion;

// What one build of the page canvas reads of the editor.
struct PageCanvasInput {
    QList<NotePagePtr> pages;
    int index = 0;
    bool twoColumns = false;
    // Reading mode (false): nothing inside the page takes pointers.
    bool editing = true;
    bool laserOn = false;
    Tool tool = Tool::pen;
    PenKind penKind = PenKind::ballpoint;
    InkPtr liveInk;
    InkPtr zoomPaneInk;
    InkPtr compassInk;
    // The page's drafting aids in drawing order (read again whenever aidRevision ticks);
    // none: no aids are drawn.
    std::function<QList<DraftingAid>()> aidStack;
    // The writing zoom window's region, framed on the page while the window is open.
    std::optional<QRectF> writingZoomRegion;
    RepaintCounter* aidRevision = nullptr;
    // Ticks at every new sample of a stroke being written; only the live layers listen.
    RepaintCounter* liveRepaint = nullptr;
    // The cache of the unsplit live stroke, owned by the editor.
    LiveInkCache* liveCache = nullptr;
    CommittedInkRetainer* committedInk = nullptr;
    // The visible page region (grown), shared with the retained ink layers; none: the
    // canvas's own (visibleRegion()).
    std::shared_ptr<InkVisibleRegion> photoViewport;
    // The selection: its lasso and frame are drawn over the page (none: neither).
    EditorSelection* selection = nullptr;
    // Whether the lasso is being drawn (solid) rather than kept around a selection.
    std::function<bool()> lassoSolid;
    // A text box is being edited (editedText).
    bool textEdited = false;
    // The memorisation covers take pointers (a tap reveals or hides one): with the hand
    // tool while no text box is edited; otherwise pointers pass through them to the page.
    bool coversTakePointers = false;
    // The active page object (its box shows its frame), and whether its text is edited
    // in place.
    NoteTextPtr activeObject;
    bool editingText = false;
    // Page objects take pointers (the hand, text or sticky tool); the hand mode moves
    // inactive objects and shapes take pointers anywhere inside them.
    bool objectsEditable = false;
    bool handMode = false;
    // The neighbouring pages' previews: the notebook's update time and background PDF, and
    // whether they wait (a stroke is written or the eraser touches the page).
    LocalDateTime updated;
    PdfDocumentPtr pdfDocument;
    bool previewsPaused = false;
    // The page's comments (none of their views without the comment editor).
    CommentViewsInput comments;
};

// What a contact's pen-down or pen-up hands the canvas. Inside the event (buildContact) the
// strokes alone: the pages and the stroke the contact writes. After the event (settleContact)
// the rest: the other strokes being written, whether the neighbouring pages' previews wait,
// what decides whether the canvas stays as the last build left it (the pages and the writing
// zoom region), and what the contact changed.
struct PageCanvasContact {
    QList<NotePagePtr> pages;
    InkPtr liveInk;
    InkPtr zoomPaneInk;
    InkPtr compassInk;
    std::optional<QRectF> writingZoomRegion;
    LocalDateTime updated;
    bool previewsPaused = false;
    // The contact changed the strokes and nothing else (an ink contact's pen-down and
    // pen-up): the selection's frame and lasso are left alone.
    bool strokesOnly = false;
};

// What the canvas calls back: every pointer event of the canvas once (with its page part
// when it landed on the page surface or a cover), the tap recogniser's tap and tap-up, the
// long press, and the zoom.
struct PageCanvasHandlers {
    // The event in the canvas's coordinates; the page part in the page box's, with the
    // laid-out page width; none beside the page.
    std::function<void(series::PointerEvent&, PagePointer* page)> pointer;
    // A tap in editing mode that was not to be skipped (ends the editing of a text box).
    std::function<void()> tap;
    // Whether the editor is the active one (taps of an inactive editor are ignored).
    std::function<bool()> isActive;
    // Whether a tap-up in editing mode may act: its pointer-down neither dismissed the
    // page action buttons nor landed on a selection control or an owned pointer, no
    // comment card is open and the on-screen keyboard is not shown.
    std::function<bool()> tapUpAllowed;
    // A tap outside the page in editing mode: shows the page action buttons.
    std::function<void()> showPageActions;
    // A tap on a memorisation cover in reading mode: toggles its revealed flag (in
    // setState). Without it the canvas toggles the flag and builds again.
    std::function<void(const InkPtr&)> toggleCover;
    // A long press, in canvas coordinates; without it no long press is recognised.
    std::function<void(QPointF)> longPress;
    // The editor's steps of a double-tap zoom before the view moves (the double-tap zoom
    // flag, a cover under the pointer, the dot of the first tap); false stops the zoom.
    std::function<bool(QPointF)> beforeZoom;
    // Moves the view to the target transform; without it the view is set at once.
    std::function<void(const QTransform&)> animateZoom;
    // The text of the object edited in place changed (already written to the object).
    std::function<void(const NoteTextPtr&)> textEdited;
    // Undo (true) or redo asked for from the edited text.
    std::function<void(bool)> history;
    // A tap on a page object's box (not on its edited text).
    std::function<void(const NoteTextPtr&)> tapObject;
    // The canvas laid itself out again without a build (it was resized): what reads its
    // layout between builds takes the new one.
    std::function<void()> laidOut;
    // A pointer that a page object's box took: the editor hands it nowhere else.
    std::function<void(qint64)> claimPointer;
    // A page object's box took its first pointer (true), or the pointer it was taken
    // with lifted (false).
    std::function<void(bool)> objectHeld;
    // A pointer went down on a comment view (its anchor, card or resize handle).
    std::function<void(qint64)> claimCommentPointer;
    // A drag, resize or turn of an object: its start (one undo step; the object becomes
    // the active one), each change made, and its end (saves).
    std::function<void(const NoteTextPtr&)> objectChangeStart;
    std::function<void(const NoteTextPtr&)> objectChanged;
    std::function<void(const NoteTextPtr&)> objectChangeEnd;
    // The pull of the writing snaps on an object moved by one contact on its box, in page
    // units, asked after every step of the move; none: the object is not snapped.
    std::function<QPointF(const NoteText&)> objectMoveSnap;
    // The toolbar of the active object (the canvas places and owns it); none: no toolbar.
    std::function<QWidget*(const NoteTextPtr&, QWidget* parent)> makeObjectToolbar;
};

// The page area of the editor: one canvas host holding, under its zoom view, the page's
// alignment in the canvas, the page box of the current page at its fitted size and the
// stack of the page's layers (PageInteractionAlign -> Box -> Stack). The layers, bottom to top: the paper shadow, the page
// surface (white sheet and paper), the page's paint order (committed ink layers, covers,
// page objects and a marker stroke being written), the live layer, the split live stroke,
// the writing window's stroke, the compass stroke and the straight line's angle. Every build recomputes the layout
// from all pages of the notebook; nodes whose content did not change are kept with their
// rasters.
class LaserTrail;
class EditableNoteBox;
class DraftingAidLayer;

class PageCanvas : public series::CanvasHost {
    Q_OBJECT
public:
    explicit PageCanvas(QWidget* parent = nullptr);
    ~PageCanvas() override;

    void setHandlers(PageCanvasHandlers handlers);
    const PageCanvasHandlers& handlers() const { return handlers_; }
    // One build: the layout pass and the layers of the current page.
    void build(PageCanvasInput input);
    // A contact's change of the strokes, inside its event: the live layers take the stroke
    // being written or drop it, and the page's layers are due to take the committed strokes
    // (appended behind the last ones where they only came there): they follow once, ahead
    // of the frame that shows the live layers' change, or before anything reads them
    // (updateNodes). No other node is touched; the contact's pages and live stroke are all
    // it reads. False (and nothing done) when more than the strokes changed since the last
    // build (the pages, their sizes, an active object): the caller builds in full.
    bool buildContact(const PageCanvasContact& contact);
    // After the contact's event: the nodes beyond the stroke it writes, each only where
    // what it shows changed since it was last given (the neighbouring pages, the writing
    // window's and the compass's strokes, the straight line's angle, the drafting aids;
    // the selection's frame and lasso unless only the strokes changed). False (and nothing
    // done) when more than the contact changed (the pages, their sizes, the zoom region,
    // an active object, the comments' placement): the caller builds in full.
    bool settleContact(const PageCanvasContact& contact);
    // The builds (full ones) and the contact builds, for tests.
    int buildCount() const { return buildCount_; }
    int contactBuildCount() const { return contactBuildCount_; }
    // The passes over the page's whole paint order that made its layers again, for tests (a
    // pen-up that only adds strokes after the last ones appends them without one).
    int pageLayersBuildCount();
    const PageCanvasInput& input() const { return input_; }
    const CanvasLayout& layout() const { return layout_; }
    // The current page of the last build.
    NotePagePtr page() const;

    // The double-tap zoom about a point in canvas coordinates.
    void zoomAt(QPointF point);
    QPointF doubleTapPoint() const { return doubleTapPoint_; }
    // Set when a pointer-up made a page object the edited one, so that the tap of that
    // pointer does not end the editing at once.
    void setSkipNextTap(bool skip) { skipNextTap_ = skip; }
    bool skipNextTap() const { return skipNextTap_; }
    // The last pointer-down on the page went down on a memorisation cover.
    bool downOnCover() const { return downOnCover_; }
    // A pointer that became part of a pinch taps no cover when it lifts.
    void forgetCoverPointer() { coverPointer_.reset(); }

    // In-place text editing of the active object: its editor (none unless a text is
    // edited) and its box. commitText makes what the input method composes part of the
    // text: editing ends with the focus still on the canvas, so Qt would never commit it.
    series::CanvasTextEditor* objectTextEditor() const { return textEditor_.get(); }
    EditableNoteBox* activeBox() const { return activeBox_; }
    void commitText();
    // The active object's toolbar (none without an active object).
    QWidget* objectToolbar() const { return objectToolbar_; }
    // The last pointer-down went to a page object's box.
    bool downOnObject() const { return downOnObject_; }

    // The visible region of the page (page units) handed to the committed ink layers of
    // builds without a region of their own; none: everything counts as visible. A new
    // region repaints the committed ink.
    const std::shared_ptr<InkVisibleRegion>& visibleRegion() const { return visibleRegion_; }
    void setVisibleRegion(std::optional<QRectF> rect);

    // Canvas coordinates to page-box coordinates (view transform undone) and to page
    // units.
    QPointF toPageBox(QPointF canvas) const;
    QPointF toPage(QPointF canvas) const;
    // A point of the page box in canvas coordinates (zoom and pan applied).
    QPointF fromPageBox(QPointF box) const;

    // The pages other than the current one that lie in or near the visible part of the
    // canvas (one column or two): the neighbours of the current page while the canvas has
    // no size. Only valid page indices. Each is drawn as a preview in its place.
    QList<int> nearbyPages() const;
    // Page i's rectangle in the page box's coordinates (zoom 1); empty outside the notebook.
    QRectF pageRect(int i) const;
    // The neighbouring pages' previews, keyed "adjacent-" + page id, and the node that holds them (beneath
    // every layer of the current page).
    const QHash<QString, PagePreview*>& neighbourPreviews() const { return previews_; }
    series::CanvasNode* neighboursNode() const { return neighbours_; }
    // Brings the neighbouring pages up to date with the view (a rebuild does it too).
    void buildNeighbours();
    // The dpi of a neighbouring page's PDF page and the largest side of its photo while its
    // picture is on the way.
    static constexpr int kNeighbourPdfDpi = 144;
    static constexpr int kNeighbourPhotoSide = 2048;

    // The nesting under the zoom view; the stack's coordinates are page-box coordinates.
    PageInteractionAlign* alignNode() const { return align_; }
    PageInteractionBox* boxNode() const { return box_; }
    PageInteractionStack* pageBox() const { return stack_; }

    // The layers, for the editor and for tests.
    PaperShadowNode* shadowNode() const { return shadow_; }
    PageSurfaceNode* surfaceNode() const { return surface_; }
    // Right above the surface: the page's PDF page and its background photo (none without).
    PdfPageSurfaceNode* pdfNode() const { return pdf_; }
    NoteImageNode* backgroundNode() const { return background_; }
    // The view's zoom as the PDF page and the photos follow it.
    PageZoomSource* zoomSource() const { return zoom_; }
    // The page's layers, brought up to date first.
    series::CanvasNode* pageLayersNode();
    InkPainterNode* liveLayerNode() const { return liveLayer_; }
    LiveInkLayer* splitLiveNode() const { return splitLive_; }
    StraightLineAngleNode* angleNode() const { return angle_; }
    LassoPreviewNode* lassoNode() const { return lasso_; }
    SelectionFrameNode* selectionFrameNode() const { return frame_; }
    // The laser pointer's trails, above everything on the page, in the laid-out area's
    // coordinates (kept across builds; emptied when the laser is switched off).
    LaserTrail* laserTrail() const { return laserTrail_; }
    // The comment views above the page's layers.
    CommentViews* commentViews() const { return commentViews_.get(); }
    // The drafting aids above the page's strokes and objects.
    DraftingAidLayer* aidLayer() const { return aidLayer_; }
    // The writing zoom region's frame while the window is open, else none.
    class WritingFocusPainter* writingFocus() const { return focus_; }
    // The node drawing the stroke being written in the writing zoom window, if any.
    series::CanvasNode* windowStrokeNode() const { return windowStroke_; }
    QList<series::CanvasNode*> pageLayerNodes();

protected:
    // The page's layers where a contact left them due.
    void updateNodes() override;
    void resizeEvent(QResizeEvent* event) override;
    // Hovering a compass's draw handle shows its tooltip.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void layOut();
    // The anchored controls' insets from the media's viewport (ViewportClampedControls).
    void followViewport();
    // The page area's colour: the colour scheme's surface colour.
    void followTheme();
    void buildPageLayers(const NotePagePtr& page);
    // The live layers and everything above them, as a whole build makes them.
    void buildLiveLayers(const NotePagePtr& page);
    // Whether the last build's layout holds for these pages: the same pages at the same
    // sizes, and no object active.
    bool layoutHolds(const QList<NotePagePtr>& pages) const;
    // The page's layers again where their look changed (appended where strokes only came
    // behind the last ones); they are no longer due.
    void followPageLayers(const NotePagePtr& page);
    // The live ticks the lasso follows: only while it is being drawn (every build and
    // settling of a lasso contact gives it them again).
    RepaintCounter* lassoRepaint() const;
    // The stroke being written: the live layer (made with the selection's frame and the
    // lasso above it) or the split live stroke.
    void buildLiveStroke(const NotePagePtr& page);
    // The writing window's stroke and the compass stroke.
    void buildOtherStrokes(const NotePagePtr& page);
    // The drafting aids, the straight line's angle and the laser's trails, on top in that
    // order; `settling`: a contact's settling, which gives the angle and the trails only
    // what changed and leaves the aids' watch as it is.
    void buildTopLayers(bool settling);
    void buildAids();
    // The PDF page and the background photo of the current page, above the surface.
    void buildBackground(const NotePagePtr& page);
    void buildNeighbourFallback(PagePreview& preview, const NotePagePtr& page, QSizeF box, double zoom);
    // Photo objects decode only while they overlap the visible region.
    void followPhotos();
    void onCanvasPointer(series::PointerEvent& event);
    void onSurfacePointer(series::PointerEvent& event);
    void onCoverPointer(series::PointerEvent& event, const InkPtr& ink);
    void onTap();
    void onTapUp(QPointF position);
    // Starts, keeps or ends the text editor of the active object.
    void syncTextEditing();
    void onBoxPointer(series::PointerEvent& event);
    void onObjectPointer(series::PointerEvent& event, const NoteTextPtr& object, QPointF host);
    void beginObjectContact(const series::PointerEvent& event, const NoteTextPtr& object, QPointF host);
    // Moves and the end of a pointer that an object's box took (canvas coordinates).
    void objectContact(series::PointerEvent& event);
    void dragHandle(const NoteTextPtr& object, QPointF host);
    // Whether an object's body may be dragged now.
    bool movable(const NoteText& object) const;
    // The toolbar over the active object, made again at every build.
    void placeObjectToolbar();
    // Which pointers page objects take (the tool and the layer decide).
    void followObjectPointers();
    // Body contacts of a movable object: one moves it, two also scale and turn it; every
    // change of the contacts starts the transform again from where they are.
    void addBodyContact(const series::PointerEvent& event, const NoteTextPtr& object, QPointF host);
    void moveBodyContact(qint64 pointer, QPointF host);
    void endBodyContact(qint64 pointer);
    // A trackpad's pinch and turn over a movable object: scale and rotation values, no
    // contacts, one undo step from start to end.
    void beginTrackpadTransform(const series::PointerEvent& event, const NoteTextPtr& object, QPointF host);
    void followTrackpadTransform(const series::PointerEvent& event);
    void beginBodySession();
    void updateBodyTransform();
    // Touches on the edited text: two of them move, scale and turn the box and leave the
    // caret and the selection as they were at the first touch.
    void addTextTouch(const series::PointerEvent& event, QPointF host);
    void followTextTouch(const series::PointerEvent& event);
    void restoreNavigationSelection();
    void beginTextTransform(const TextViewportGesture::Positions& positions);
    void updateTextTransform(const TextViewportGesture::Positions& positions);
    void endTextTransform();
    bool isObjectPointer(qint64 pointer) const;
    // The page's origin on the host and the host pixels per page unit.
    QPointF pageOriginOnHost() const;
    double pixelsPerPageUnit() const;

    // What the page's layers were last built from: the page, the scale, the stroke being
    // written where it joins the paint order (an outline or a marker stroke, or one already
    // on the page), whether covers take pointers, and each stroke's serial and revision
    // (page objects: never the same, they are always built again).
    struct PageLayersLook {
        const NotePage* page = nullptr;
        double scale = 0;
        const Ink* inOrder = nullptr;
        const Ink* liveOnPage = nullptr;
        const Ink* paneOnPage = nullptr;
        bool coversTakePointers = false;
        bool objects = false;
        QList<std::pair<quint64, qint64>> strokes;
        bool operator==(const PageLayersLook& other) const {
            return !objects && !other.objects && page == other.page && scale == other.scale &&
                   inOrder == other.inOrder && liveOnPage == other.liveOnPage && paneOnPage == other.paneOnPage &&
                   coversTakePointers == other.coversTakePointers && strokes == other.strokes;
        }
    };
    PageLayersLook pageLayersLook(const NotePage& page) const;
    // The page's layers after strokes were only added behind the last one in paint order
    // (the look was `pageLayersLook_` but for them): the last batch's layer takes them, and
    // runs they start get nodes of their own after it, as buildPageLayers would cut and keep
    // them. False, with nothing changed, where more changed: the caller builds the layers.
    bool appendPageLayers(const NotePage& page, const PageLayersLook& look);

    PageCanvasInput input_;
    PageCanvasHandlers handlers_;
    CanvasLayout layout_;
    bool built_ = false;
    int buildCount_ = 0;
    int contactBuildCount_ = 0;
    int pageLayersBuildCount_ = 0;
    // The page sizes the layout was made for and the page layers' look (they follow the
    // page in the canvas's node update, updateNodes).
    QList<QSizeF> laidOutSizes_;
    PageLayersLook pageLayersLook_;

    QMetaObject::Connection mediaWatch_;
    PageInteractionAlign* align_ = nullptr;
    PageInteractionBox* box_ = nullptr;
    PageInteractionStack* stack_ = nullptr;
    PaperShadowNode* shadow_ = nullptr;
    series::CanvasNode* neighbours_ = nullptr;
    QHash<QString, PagePreview*> previews_;
    PageSurfaceNode* surface_ = nullptr;
    PdfPageSurfaceNode* pdf_ = nullptr;
    NoteImageNode* background_ = nullptr;
    PageZoomSource* zoom_ = nullptr;
    series::CanvasNode* pageLayers_ = nullptr;
    series::CanvasNode* commentLayer_ = nullptr;
    std::unique_ptr<CommentViews> commentViews_;
    // Identities of the page layers' content, in order, to keep unchanged nodes.
    QList<const void*> layerKeys_;
    InkRepaintBoundary* liveBoundary_ = nullptr;
    InkPainterNode* liveLayer_ = nullptr;
    LiveInkLayer* splitLive_ = nullptr;
    series::CanvasNode* windowStroke_ = nullptr;
    series::CanvasNode* compassStroke_ = nullptr;
    StraightLineAngleNode* angle_ = nullptr;
    LassoPreviewNode* lasso_ = nullptr;
    SelectionFrameNode* frame_ = nullptr;
    LaserTrail* laserTrail_ = nullptr;
    DraftingAidLayer* aidLayer_ = nullptr;
    class WritingFocusPainter* focus_ = nullptr;
    QMetaObject::Connection aidWatch_;
    std::shared_ptr<NotePage> emptyPage_;
    std::shared_ptr<InkVisibleRegion> visibleRegion_;

    // What the live layer was last given to draw, with, and the ticks it repaints at.
    InkPtr liveLayerInk_;
    std::shared_ptr<NotePage> liveLayerPage_;
    LiveInkCache* liveLayerCache_ = nullptr;
    RepaintCounter* liveLayerRepaint_ = nullptr;
    std::unique_ptr<series::CanvasTextEditor> textEditor_;
    NoteTextPtr editedObject_;
    EditableNoteBox* activeBox_ = nullptr;
    // Clicks on the edited text: the count of a double or triple click.
    qint64 lastClickTime_ = 0;
    QPointF lastClickPosition_;
    int clickCount_ = 0;
    // A pointer on an object's body: its object, last position (host), whether it moved
    // and whether it drags the object; or a handle of the active box being dragged.
    static constexpr double kTouchSlop = 6;
    std::optional<qint64> objectPointer_;
    NoteTextPtr pointerObject_;
    QPointF objectDown_;
    QPointF objectLast_;
    bool objectMoved_ = false;
    bool textContact_ = false;
    bool objectDragging_ = false;
    bool downOnObject_ = false;
    int handle_ = -1;
    double rotationPointerAngle_ = 0;
    double rotationAngle_ = 0;
    // The contacts on the body of the object being moved (host positions, in the order they
    // went down), the same when its transform began, the transform, and whether its undo
    // step was opened for this run of contacts.
    NoteTextPtr bodyObject_;
    QList<std::pair<qint64, QPointF>> bodyContacts_;
    QList<std::pair<qint64, QPointF>> bodyContactsAtStart_;
    std::optional<ObjectTransformSession> bodySession_;
    bool changeStarted_ = false;
    std::optional<qint64> trackpadPointer_;
    NoteTextPtr trackpadObject_;
    bool severalContacts_ = false;
    TextViewportGesture textGesture_;
    std::optional<ObjectTransformSession> textSession_;
    TextViewportGesture::Positions textSessionStart_;
    // The last tap on a photo that was not the active one: a second tap soon after zooms.
    struct PhotoTap {
        NoteTextPtr object;
        qint64 time = 0;
        QPointF position;
    };
    std::optional<PhotoTap> photoTap_;
    // Anchor and cursor when the first touch landed on the edited text.
    std::optional<std::pair<qsizetype, qsizetype>> savedSelection_;
    bool navigating_ = false;
    QPointer<QWidget> objectToolbar_;

    QPointer<series::TapRecognizer> tapRecognizer_;
    QPointer<series::LongPressRecognizer> longPress_;
    QPointer<series::DoubleTapRecognizer> doubleTap_;
    QPointF doubleTapPoint_;
    bool skipNextTap_ = false;
    // The cover-tap tracker: the pointer that went down on a cover, where, whether it
    // moved, and whether the last pointer-down on the page was on a cover.
    std::optional<qint64> coverPointer_;
    QPointF coverDownPosition_;
    bool coverMoved_ = false;
    bool downOnCover_ = false;
    // The page part of the event being dispatched, and a cover the event tapped: the
    // page nodes see the event before the canvas-wide listener hands it on.
    std::optional<PagePointer> pagePart_;
    InkPtr coverTap_;
};

}  // namespace notes
