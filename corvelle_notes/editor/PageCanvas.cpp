#include "editor/PageCanvas.h"
#include "editor/EditorTools.h"
#include "editor/DraftingAidNodes.h"
#include "editor/LassoPreviewNode.h"
#include "editor/SelectionFrameNode.h"

#include "editor/CommittedInkNode.h"
#include "editor/InkPainterNode.h"
#include "editor/InkRepaintBoundary.h"
#include "editor/LiveInkLayer.h"
#include "editor/NoteObjectNode.h"
#include "editor/EditableNoteBox.h"
#include "editor/NoteDegrees.h"
#include "ink/TextMeasurer.h"
#include "ink/NoteShapePainter.h"
#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"
#include "corvelle_ui/canvas/CanvasTextEditor.h"
#include "ink/InkPainter.h"
#include "editor/PageSurfaceNode.h"
#include "editor/NoteImageNode.h"
#include "editor/PdfPageSurfaceNode.h"
#include "documents/PageZoomSource.h"
#include "editor/LaserTrail.h"
#include "editor/StraightLineAngleNode.h"
#include "editor/EditorObservables.h"

#include "design/ContinuousPageVisibility.h"
#include "design/PagePreview.h"
#include "editor/EditorViewport.h"
#include "editor/WritingZoom.h"

#include <QHelpEvent>
#include <QToolTip>
#include "design/PageInteraction.h"
#include "design/ViewportClampedControls.h"
#include "corvelle_ui/context/ScopeValue.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/gestures/DoubleTapRecognizer.h"
#include "corvelle_ui/gestures/LongPressRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "ink/CommittedInkLayer.h"
#include "ink/InkHitTest.h"
#include "ink/InkLayerBatch.h"
#include "ink/LiveInkCache.h"

#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QInputMethod>
#include <QLineF>
#include <QResizeEvent>
#include <QStyleHints>

#include <algorithm>
#include <typeindex>

namespace notes {

namespace {

bool isOutline(const InkPtr& ink) { return ink && ink->lineStyle().mode == LineMode::outline; }

// The stroke being written that joins the paint order: only an outline or a marker stroke
// on the canvas, or a marker stroke in the zoom pane.
const InkPtr& inPaintOrder(const InkPtr& live, const InkPtr& pane) {
    static const InkPtr none;
    if (isOutline(live) || (live && live->marker()))
        return live;
    if (pane && pane->marker())
        return pane;
    return none;
}

// The gap between neighbouring pages, in logical pixels.
constexpr double kPageGap = 10;
// A pointer on a cover that moves further than this (logical pixels) is no tap.
constexpr double kCoverTapSlop = 8;

bool splits(const InkPtr& ink) { return ink && LiveInkCache::supportsSplit(*ink); }

// A page of the given page's size and layers holding only the given strokes.
std::shared_ptr<NotePage> strokesPage(const NotePage& page, const QList<InkPtr>& strokes) {
    std::shared_ptr<NotePage> only = page.copyWithoutInk();
    only->texts.clear();
    only->comments.clear();
    only->image.reset();
    only->pdfPage.reset();
    only->ink = strokes;
    return only;
}

// A memorisation cover on the page, hit on its stroke only.
class CoverNode : public InkPainterNode {
public:
    CoverNode(std::shared_ptr<const NotePage> page, InkPtr ink) : InkPainterNode(std::move(page), options()), ink_(std::move(ink)) {}
    bool hitTest(const QPointF& local) const override { return strokeNear(ink_, local, 0); }

private:
    static InkPainterOptions options() {
        InkPainterOptions options;
        options.coverOnly = true;
        options.includeCovers = true;
        options.clipToPage = true;
        options.drawPaper = false;
        return options;
    }
    InkPtr ink_;
};

// The retainer of a canvas built without the editor's.
CommittedInkRetainer& fallbackRetainer() {
    static CommittedInkRetainer retainer;
    return retainer;
}

}  // namespace

PageCanvas::PageCanvas(QWidget* parent) : CanvasHost(parent), visibleRegion_(std::make_shared<InkVisibleRegion>()) {
    // Under the zoom view: the page's alignment in the canvas, the page box at its size on
    // screen, and the stack of the page's layers. None of them bounds hits, so what hangs
    // over the page's edge is reached where it is drawn.
    align_ = root()->addChild(std::make_unique<PageInteractionAlign>());
    box_ = align_->setChild(std::make_unique<PageInteractionBox>());
    stack_ = box_->addChild(std::make_unique<PageInteractionStack>());
    zoom_ = new PageZoomSource(this);
    connect(this, &CanvasHost::viewTransformChanged, this, [this] {
        zoom_->setTransform(viewTransform());
        // The compass handles keep their size on screen.
        if (aidLayer_ && !aidLayer_->handleNodes().isEmpty())
            buildAids();
    });

    auto neighbours = std::make_unique<series::CanvasNode>();
    neighbours->setPointerPolicy(series::PointerPolicy::Ignore);
    textGesture_.onStart = [this](const TextViewportGesture::Positions& positions) {
        navigating_ = true;
        restoreNavigationSelection();
        beginTextTransform(positions);
    };
    textGesture_.onUpdate = [this](const TextViewportGesture::Positions& positions) {
        restoreNavigationSelection();
        updateTextTransform(positions);
    };
    textGesture_.onEnd = [this] { endTextTransform(); };
    neighbours_ = stack_->addChild(std::move(neighbours));
    auto shadow = std::make_unique<PaperShadowNode>();
    shadow_ = stack_->addChild(std::move(shadow));
    auto layers = std::make_unique<series::CanvasNode>();
    layers->setPointerPolicy(series::PointerPolicy::Deferred);
    pageLayers_ = stack_->addChild(std::move(layers));
    commentLayer_ = stack_->addChild(std::make_unique<series::CanvasNode>());
    commentViews_ = std::make_unique<CommentViews>(this, commentLayer_, [this](qint64 pointer) {
        skipNextTap_ = true;
        if (handlers_.claimCommentPointer)
            handlers_.claimCommentPointer(pointer);
        else if (handlers_.claimPointer)
            handlers_.claimPointer(pointer);
    });
    addCanvasListener([this](series::PointerEvent& event) { onCanvasPointer(event); });

    tapRecognizer_ = new series::TapRecognizer(this);
    connect(tapRecognizer_, &series::TapRecognizer::tap, this, [this] { onTap(); });
    connect(tapRecognizer_, &series::TapRecognizer::tapUp, this,
            [this](const series::TapDetails& details) { onTapUp(details.position); });
    addCanvasRecognizer(tapRecognizer_);

    doubleTap_ = new series::DoubleTapRecognizer(this);
    connect(doubleTap_, &series::DoubleTapRecognizer::doubleTapDown, this, [this](const series::TapDetails& details) {
        doubleTapPoint_ = details.windowPosition - QPointF(mapTo(window(), QPoint(0, 0)));
    });
    connect(doubleTap_, &series::DoubleTapRecognizer::doubleTap, this, [this] { zoomAt(doubleTapPoint_); });
}

PageCanvas::~PageCanvas() {
    setTextEditor(nullptr);
    commentViews_.reset();
    activeBox_ = nullptr;
    // The nodes go before the recognisers and the tick they listen to.
    root()->clearChildren();
}

void PageCanvas::setHandlers(PageCanvasHandlers handlers) {
    handlers_ = std::move(handlers);
    if (handlers_.longPress && !longPress_) {
        longPress_ = new series::LongPressRecognizer(this);
        connect(longPress_, &series::LongPressRecognizer::longPressStart, this,
                [this](const series::TapDetails& details) {
                    if (handlers_.longPress)
                        handlers_.longPress(details.position);
                });
        addCanvasRecognizer(longPress_);
    } else if (!handlers_.longPress && longPress_) {
        removeCanvasRecognizer(longPress_);
        delete longPress_;
    }
}

NotePagePtr PageCanvas::page() const {
    if (input_.index < 0 || input_.index >= input_.pages.size())
        return nullptr;
    return input_.pages[input_.index];
}

void PageCanvas::build(PageCanvasInput input) {
    input_ = std::move(input);
    built_ = true;
    ++buildCount_;
    followTheme();
    syncTextEditing();
    layOut();
    setTextEditor(textEditor_ ? textEditor_.get() : commentViews_->textEditor());
}

bool PageCanvas::layoutHolds(const QList<NotePagePtr>& pages) const {
    if (!built_ || !page() || pages != input_.pages || input_.activeObject || activeBox_ || editedObject_ ||
        pages.size() != laidOutSizes_.size())
        return false;
    for (qsizetype i = 0; i < pages.size(); ++i)
        if (QSizeF(pages[i]->width, pages[i]->height) != laidOutSizes_[i])
            return false;
    return true;
}

bool PageCanvas::buildContact(const PageCanvasContact& contact) {
    if (!layoutHolds(contact.pages))
        return false;
    ++contactBuildCount_;
    input_.liveInk = contact.liveInk;
    // The page's layers follow once before the frame: several events before it cost one
    // pass, and the frame shows them with the live layers' change.
    scheduleNodeUpdate();
    buildLiveStroke(page());
    return true;
}

bool PageCanvas::settleContact(const PageCanvasContact& contact) {
    const NotePagePtr current = page();
    // The cards beside the page: a stroke that moves one of them may change the layout too.
    if (!layoutHolds(contact.pages) || contact.writingZoomRegion != input_.writingZoomRegion ||
        !commentViews_->upToDate(input_.comments, current, layout_.pageScale))
        return false;
    const bool neighbours = contact.previewsPaused != input_.previewsPaused || contact.updated != input_.updated;
    const bool others = contact.zoomPaneInk != input_.zoomPaneInk || contact.compassInk != input_.compassInk;
    const bool live = contact.liveInk != input_.liveInk;
    input_.liveInk = contact.liveInk;
    input_.zoomPaneInk = contact.zoomPaneInk;
    input_.compassInk = contact.compassInk;
    input_.updated = contact.updated;
    input_.previewsPaused = contact.previewsPaused;
    if (neighbours)
        buildNeighbours();
    // The strokes as the event left them, unless another stroke being written came or went
    // since.
    if (live || others) {
        followPageLayers(current);
        buildLiveStroke(current);
    }
    if (others)
        buildOtherStrokes(current);
    if (!contact.strokesOnly) {
        frame_->setSelection(input_.selection, layout_.pageScale,
                             QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary));
        lasso_->setLasso(input_.selection, QSizeF(current->width, current->height) * layout_.pageScale,
                         current->width, input_.lassoSolid, lassoRepaint());
    }
    buildTopLayers(true);
    return true;
}

RepaintCounter* PageCanvas::lassoRepaint() const {
    return input_.lassoSolid && input_.lassoSolid() ? input_.liveRepaint : nullptr;
}

void PageCanvas::updateNodes() { followPageLayers(page()); }

int PageCanvas::pageLayersBuildCount() {
    ensureNodesUpdated();
    return pageLayersBuildCount_;
}

series::CanvasNode* PageCanvas::pageLayersNode() {
    ensureNodesUpdated();
    return pageLayers_;
}

void PageCanvas::followPageLayers(const NotePagePtr& page) {
    nodesUpdated();
    if (!page)
        return;
    if (PageLayersLook look = pageLayersLook(*page); !(look == pageLayersLook_)) {
        if (!appendPageLayers(*page, look))
            buildPageLayers(page);
        pageLayersLook_ = std::move(look);
        followObjectPointers();
    }
}

bool PageCanvas::appendPageLayers(const NotePage& page, const PageLayersLook& look) {
    const PageLayersLook& last = pageLayersLook_;
    // Only strokes added: no object, nothing written in the paint order, the same page,
    // scale and covers, and the strokes before them as they were.
    if (look.objects || last.objects || look.page != last.page || look.page != &page || look.scale != last.scale ||
        look.inOrder || last.inOrder || look.liveOnPage || last.liveOnPage || look.paneOnPage || last.paneOnPage ||
        look.coversTakePointers != last.coversTakePointers || look.strokes.size() <= last.strokes.size() ||
        !std::equal(last.strokes.begin(), last.strokes.end(), look.strokes.begin()) || layerKeys_.isEmpty() ||
        !layerKeys_.last() || input_.liveInk || input_.zoomPaneInk)
        return false;
    // The last node is the last batch's (a committed layer's node is keyed by its layer).
    auto* node = dynamic_cast<CommittedInkNode*>(pageLayers_->children().back().get());
    if (!node || !node->layer() || layerKeys_.last() != node->layer().get())
        return false;
    const QList<InkPtr>& batch = node->layer()->batch().inks;
    // The added strokes come last in paint order, right after the last batch's last stroke.
    const QList<InkPtr> added = page.ink.mid(last.strokes.size());
    const QList<NoteLayer*> order = page.orderedLayers();
    if (order.size() <= added.size() || batch.isEmpty() ||
        order[order.size() - added.size() - 1] != batch.last().get())
        return false;
    for (qsizetype i = 0; i < added.size(); ++i)
        if (order[order.size() - added.size() + i] != added[i].get())
            return false;

    // The runs from the last batch on, cut as a pass over the whole order cuts them: a run
    // starts afresh there.
    QList<std::shared_ptr<NoteLayer>> tail;
    tail.reserve(batch.size() + added.size());
    for (const InkPtr& ink : batch)
        tail.append(ink);
    for (const InkPtr& ink : added)
        tail.append(ink);
    const QList<InkLayerElement> elements = batchInkLayers(tail);
    for (const InkLayerElement& element : elements)
        if (!std::holds_alternative<InkLayerBatch>(element) || isOutline(std::get<InkLayerBatch>(element).inks.first()))
            return false;
    if (std::get<InkLayerBatch>(elements.first()).inks.mid(0, batch.size()) != batch)
        return false;

    CommittedInkRetainer& retainer = input_.committedInk ? *input_.committedInk : fallbackRetainer();
    const QSizeF pageSize(page.width, page.height);
    const std::shared_ptr<InkVisibleRegion>& region = input_.photoViewport ? input_.photoViewport : visibleRegion_;
    for (qsizetype i = 0; i < elements.size(); ++i) {
        std::shared_ptr<CommittedInkLayer> layer =
            retainer.retain(std::get<InkLayerBatch>(elements[i]), pageSize, region, layout_.pageScale);
        if (i == 0 && layer.get() == layerKeys_.last()) {
            node->setLayer(layer);
            continue;
        }
        if (i == 0) {
            // Recorded again: the last node is made again in its place.
            pageLayers_->takeChild(node);
            layerKeys_.removeLast();
        }
        pageLayers_->addChild(std::make_unique<CommittedInkNode>(layer));
        layerKeys_.append(layer.get());
    }
    return true;
}

PageCanvas::PageLayersLook PageCanvas::pageLayersLook(const NotePage& page) const {
    const InkPtr& live = input_.liveInk;
    const InkPtr& pane = input_.zoomPaneInk;
    PageLayersLook look;
    look.page = &page;
    look.scale = layout_.pageScale;
    look.inOrder = inPaintOrder(live, pane).get();
    look.coversTakePointers = input_.coversTakePointers;
    look.objects = !page.texts.isEmpty();
    look.strokes.reserve(page.ink.size());
    for (const InkPtr& ink : page.ink) {
        look.strokes.append({ink->serial(), ink->revision()});
        if (live && ink == live)
            look.liveOnPage = live.get();
        if (pane && ink == pane)
            look.paneOnPage = pane.get();
    }
    return look;
}

void PageCanvas::syncTextEditing() {
    const NotePagePtr current = page();
    NoteTextPtr target = input_.editingText && input_.editing && current && current->texts.contains(input_.activeObject)
                             ? input_.activeObject
                             : nullptr;
    if (target && (target->isShape() || target->isPhoto() || target->isChart() || target->isFormula()))
        target = nullptr;
    if (target != editedObject_) {
        textGesture_.reset();
        textSession_.reset();
        navigating_ = false;
        savedSelection_.reset();
        setTextEditor(nullptr);
        textEditor_.reset();
        editedObject_ = target;
        if (!target)
            return;
        auto editor = std::make_unique<series::CanvasTextEditor>();
        editor->setText(target->text);
        editor->setSelection(target->text.size(), target->text.size());
        editor->setLayoutFunction([this](const QString&, qsizetype position, const QString& preedit) {
            series::CanvasTextEditor::Layout result;
            if (!editedObject_)
                return result;
            auto laidOut = std::make_shared<StyledTextLayout>(layOutNoteText(*editedObject_, TextPreedit{position, preedit}));
            result.layout = std::shared_ptr<const QTextLayout>(laidOut, laidOut->layout.get());
            if (!laidOut->layout)
                result.layout.reset();
            const StyledText styled = editedObject_->span(1);
            result.lineHeight = styled.lineHeight * styled.fontSize;
            return result;
        });
        editor->setToHost([this] {
            if (!editedObject_)
                return QTransform();
            const double s = layout_.pageScale;
            return noteTextLayoutTransform(*editedObject_) * noteObjectLocalTransform(*editedObject_) *
                   QTransform::fromScale(s, s) * stack_->deviceTransform();
        });
        connect(editor.get(), &series::CanvasTextEditor::textEdited, this, [this](const QString& text) {
            if (!editedObject_)
                return;
            const NoteTextPtr object = editedObject_;
            object->replaceText(text);
            if (activeBox_)
                activeBox_->refresh();
            if (handlers_.textEdited)
                handlers_.textEdited(object);
        });
        connect(editor.get(), &series::CanvasTextEditor::repaintNeeded, this, [this] {
            if (activeBox_)
                activeBox_->refresh();
        });
        // The composing text may run past the committed text: the box grows with it.
        connect(editor.get(), &series::CanvasTextEditor::preeditChanged, this, [this] {
            if (activeBox_)
                activeBox_->refresh();
        });
        connect(editor.get(), &series::CanvasTextEditor::selectionChanged, this, [this] {
            if (editedObject_ && textEditor_)
                editedObject_->selection = textEditor_->hasSelection()
                                               ? TextSelection{textEditor_->selectionStart(), textEditor_->selectionEnd()}
                                               : TextSelection{textEditor_->cursorPosition(), textEditor_->cursorPosition()};
        });
        connect(editor.get(), &series::CanvasTextEditor::historyRequested, this, [this](bool undo) {
            if (handlers_.history)
                handlers_.history(undo);
        });
        textEditor_ = std::move(editor);
        editedObject_->selection = TextSelection{target->text.size(), target->text.size()};
    } else if (textEditor_ && textEditor_->text() != target->text) {
        // Changed from outside (undo, a restyle).
        textEditor_->setText(target->text);
    }
    if (textEditor_) {
        textEditor_->setReadOnly(target->locked);
        textEditor_->invalidateLayout();
    }
}

void PageCanvas::commitText() {
    if (!textEditor_)
        return;
    // A real input method hands its composing text over as a commit; without one (or
    // when it keeps it) the editor takes it as it stands.
    if (textEditor_->composing()) {
        if (QInputMethod* method = QGuiApplication::inputMethod())
            method->commit();
        textEditor_->commitPreedit();
        if (QInputMethod* method = QGuiApplication::inputMethod())
            method->reset();
    }
}

void PageCanvas::onBoxPointer(series::PointerEvent& event) {
    if (!activeBox_)
        return;
    if (event.phase == series::PointerPhase::PanZoomStart) {
        const QPointF host = activeBox_->deviceTransform().map(event.position);
        if (activeBox_->handleAt(host) < 0)
            beginTrackpadTransform(event, activeBox_->object(), host);
        return;
    }
    if (!event.isDown())
        return;
    const QPointF host = activeBox_->deviceTransform().map(event.position);
    const NoteTextPtr object = activeBox_->object();
    const int handle = activeBox_->handleAt(host);
    // A pointer landing while another one holds the box joins it: a second finger on the
    // edited text or on the body.
    if (objectPointer_ || textGesture_.accepted()) {
        if (textContact_ || textGesture_.accepted()) {
            if (textEditor_ && activeBox_->editing())
                addTextTouch(event, host);
        } else if (handle_ < 0 && pointerObject_ == object && handle < 0) {
            addBodyContact(event, object, host);
        }
        return;
    }
    if (handle >= 0) {
        beginObjectContact(event, object, host);
        handle_ = handle;
        if (object->locked)
            return;
        if (handlers_.objectChangeStart)
            handlers_.objectChangeStart(object);
        const QPointF pivot = activeBox_->centreOnHost();
        rotationPointerAngle_ = std::atan2(host.y() - pivot.y(), host.x() - pivot.x());
        rotationAngle_ = object->angle;
        return;
    }
    if (textEditor_ && activeBox_->editing()) {
        beginObjectContact(event, object, host);
        textContact_ = true;
        // Touches on the edited text: what a second finger may not move is kept.
        textGesture_.reset();
        navigating_ = false;
        savedSelection_ = {textEditor_->anchorPosition(), textEditor_->cursorPosition()};
        series::PointerEvent onHost = event;
        onHost.position = host;
        textGesture_.addPointer(onHost);
        const qint64 interval = qint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 1000;
        const bool again = clickCount_ > 0 && event.timestamp - lastClickTime_ <= interval &&
                           QLineF(host, lastClickPosition_).length() <= 6;
        clickCount_ = again ? clickCount_ % 3 + 1 : 1;
        lastClickTime_ = event.timestamp;
        lastClickPosition_ = host;
        textEditor_->pointerDown(host, clickCount_, event.modifiers);
        return;
    }
    onObjectPointer(event, object, host);
}

void PageCanvas::onObjectPointer(series::PointerEvent& event, const NoteTextPtr& object, QPointF host) {
    if (event.phase == series::PointerPhase::PanZoomStart) {
        beginTrackpadTransform(event, object, host);
        return;
    }
    if (!event.isDown())
        return;
    if (objectPointer_) {
        // A second finger on the object that the first one holds by its body.
        if (!textContact_ && handle_ < 0 && pointerObject_ == object)
            addBodyContact(event, object, host);
        return;
    }
    beginObjectContact(event, object, host);
    if (movable(*object))
        addBodyContact(event, object, host);
}

// --- body contacts: one finger moves the object, two also scale and turn it ---------------

namespace {

QPointF averageOf(const QList<std::pair<qint64, QPointF>>& points) {
    QPointF sum;
    for (const auto& [pointer, point] : points)
        sum += point;
    return points.isEmpty() ? sum : sum / double(points.size());
}

const QPointF* positionOf(const QList<std::pair<qint64, QPointF>>& points, qint64 pointer) {
    for (const auto& entry : points)
        if (entry.first == pointer)
            return &entry.second;
    return nullptr;
}

// The pair scale and turn of the first two pointers of `start` at their `now` positions.
std::pair<double, double> pairChange(const QList<std::pair<qint64, QPointF>>& start,
                                     const QList<std::pair<qint64, QPointF>>& now, bool turnWhenClose) {
    if (start.size() < 2 || now.size() < 2)
        return {1, 0};
    const QPointF* first = positionOf(now, start[0].first);
    const QPointF* second = positionOf(now, start[1].first);
    if (!first || !second)
        return {1, 0};
    const QPointF a = start[1].second - start[0].second;
    const QPointF b = *second - *first;
    const bool apart = std::hypot(a.x(), a.y()) > 1;
    if (!apart && !turnWhenClose)
        return {1, 0};
    return {ObjectTransformSession::pairScale(a, b), ObjectTransformSession::foldedTurn(a, b)};
}

}  // namespace

QPointF PageCanvas::pageOriginOnHost() const { return fromPageBox(QPointF(0, 0)); }

double PageCanvas::pixelsPerPageUnit() const {
    const double s = layout_.pageScale > 0 ? layout_.pageScale : 1;
    return QLineF(fromPageBox(QPointF(0, 0)), fromPageBox(QPointF(s, 0))).length();
}

bool PageCanvas::isObjectPointer(qint64 pointer) const {
    return (objectPointer_ && *objectPointer_ == pointer) || positionOf(bodyContacts_, pointer) ||
           (editedObject_ && textGesture_.tracks(pointer));
}

void PageCanvas::addBodyContact(const series::PointerEvent& event, const NoteTextPtr& object, QPointF host) {
    if ((bodyObject_ && bodyObject_ != object) || !movable(*object) || positionOf(bodyContacts_, event.pointer))
        return;
    bodyObject_ = object;
    bodyContacts_.append({event.pointer, host});
    bodyContactsAtStart_ = bodyContacts_;
    bodySession_.reset();
    if (bodyContacts_.size() > 1) {
        severalContacts_ = true;
        skipNextTap_ = true;
        if (handlers_.claimPointer)
            handlers_.claimPointer(event.pointer);
    }
}

void PageCanvas::moveBodyContact(qint64 pointer, QPointF host) {
    for (auto& entry : bodyContacts_)
        if (entry.first == pointer)
            entry.second = host;
    if (!bodySession_) {
        // A run already under way goes on at once; a new one waits for a contact to
        // leave its place.
        bool left = changeStarted_;
        for (const auto& [id, start] : bodyContactsAtStart_)
            if (const QPointF* now = positionOf(bodyContacts_, id); now && QLineF(*now, start).length() > kTouchSlop)
                left = true;
        if (!left)
            return;
        beginBodySession();
        return;
    }
    updateBodyTransform();
}

void PageCanvas::beginBodySession() {
    const NoteTextPtr object = bodyObject_;
    if (!object || bodyContacts_.isEmpty())
        return;
    objectDragging_ = true;
    if (!changeStarted_) {
        changeStarted_ = true;
        // Activates the object when it is not the active one, and opens its undo step.
        if (handlers_.objectChangeStart)
            handlers_.objectChangeStart(object);
    }
    bodySession_.emplace(object, averageOf(bodyContactsAtStart_), pageOriginOnHost(), pixelsPerPageUnit());
    updateBodyTransform();
}

void PageCanvas::updateBodyTransform() {
    if (!bodySession_ || bodyContacts_.isEmpty())
        return;
    const auto [scale, rotation] = pairChange(bodyContactsAtStart_, bodyContacts_, false);
    bodySession_->update(averageOf(bodyContacts_), scale, rotation);
    // A move by one contact snaps; the session places the object from where the move
    // began at every step, so the pull never adds up.
    if (bodyContacts_.size() == 1 && handlers_.objectMoveSnap) {
        NoteText& moved = *bodySession_->object();
        const QPointF pull = handlers_.objectMoveSnap(moved);
        moved.x += pull.x();
        moved.y += pull.y();
    }
    if (handlers_.objectChanged)
        handlers_.objectChanged(bodySession_->object());
}

void PageCanvas::endBodyContact(qint64 pointer) {
    if (!positionOf(bodyContacts_, pointer))
        return;
    bodyContacts_.removeIf([pointer](const auto& entry) { return entry.first == pointer; });
    bodyContactsAtStart_ = bodyContacts_;
    bodySession_.reset();
    if (!bodyContacts_.isEmpty())
        return;
    const NoteTextPtr object = std::exchange(bodyObject_, nullptr);
    if (std::exchange(changeStarted_, false) && object && handlers_.objectChangeEnd)
        handlers_.objectChangeEnd(object);
}

void PageCanvas::beginTrackpadTransform(const series::PointerEvent& event, const NoteTextPtr& object, QPointF host) {
    // Fingers on the object, or another trackpad gesture, keep it.
    if (trackpadPointer_ || objectPointer_ || !bodyContacts_.isEmpty() || !movable(*object))
        return;
    trackpadPointer_ = event.pointer;
    trackpadObject_ = object;
    if (handlers_.claimPointer)
        handlers_.claimPointer(event.pointer);
    // Activates the object when it is not the active one, and opens its undo step.
    if (handlers_.objectChangeStart)
        handlers_.objectChangeStart(object);
    bodySession_.emplace(object, host, pageOriginOnHost(), pixelsPerPageUnit());
}

void PageCanvas::followTrackpadTransform(const series::PointerEvent& event) {
    if (event.phase == series::PointerPhase::PanZoomUpdate) {
        if (!bodySession_ || bodySession_->object() != trackpadObject_)
            return;
        // Turned and scaled about the place where the gesture began.
        bodySession_->update(bodySession_->startFocal(), event.scale, event.rotation);
        if (handlers_.objectChanged)
            handlers_.objectChanged(trackpadObject_);
        return;
    }
    if (event.phase != series::PointerPhase::PanZoomEnd)
        return;
    trackpadPointer_.reset();
    bodySession_.reset();
    const NoteTextPtr object = std::exchange(trackpadObject_, nullptr);
    if (object && handlers_.objectChangeEnd)
        handlers_.objectChangeEnd(object);
}

// --- touches on the edited text: a second finger moves the box, never the caret -----------

void PageCanvas::addTextTouch(const series::PointerEvent& event, QPointF host) {
    series::PointerEvent onHost = event;
    onHost.position = host;
    if (!textGesture_.addPointer(onHost))
        return;
    if (handlers_.claimPointer)
        handlers_.claimPointer(event.pointer);
    skipNextTap_ = true;
}

void PageCanvas::followTextTouch(const series::PointerEvent& event) {
    textGesture_.handleEvent(event);
    if (event.isEnd() && textGesture_.positions().isEmpty() && navigating_) {
        restoreNavigationSelection();
        navigating_ = false;
    }
}

void PageCanvas::restoreNavigationSelection() {
    if (!navigating_ || !savedSelection_ || !textEditor_)
        return;
    const auto [anchor, cursor] = *savedSelection_;
    if (textEditor_->anchorPosition() != anchor || textEditor_->cursorPosition() != cursor)
        textEditor_->setSelection(anchor, cursor);
}

void PageCanvas::beginTextTransform(const TextViewportGesture::Positions& positions) {
    const NoteTextPtr object = editedObject_;
    if (!object || object->locked || !input_.objectsEditable)
        return;
    if (handlers_.objectChangeStart)
        handlers_.objectChangeStart(object);
    textSessionStart_ = positions;
    textSession_.emplace(object, averageOf(positions), pageOriginOnHost(), pixelsPerPageUnit());
}

void PageCanvas::updateTextTransform(const TextViewportGesture::Positions& positions) {
    if (!textSession_ || positions.size() < 2)
        return;
    if (!positionOf(positions, textSessionStart_[0].first) || !positionOf(positions, textSessionStart_[1].first))
        return;
    const auto [scale, rotation] = pairChange(textSessionStart_, positions, true);
    textSession_->update(averageOf(positions), scale, rotation);
    if (handlers_.objectChanged)
        handlers_.objectChanged(textSession_->object());
}

void PageCanvas::endTextTransform() {
    if (!textSession_)
        return;
    const NoteTextPtr object = textSession_->object();
    textSession_.reset();
    if (handlers_.objectChangeEnd)
        handlers_.objectChangeEnd(object);
}

void PageCanvas::followObjectPointers() {
    const NotePagePtr current = page();
    if (!current)
        return;
    for (const auto& child : pageLayers_->children()) {
        auto* node = dynamic_cast<NoteObjectNode*>(child.get());
        if (!node)
            continue;
        const NoteTextPtr& object = node->object();
        // The layer decides, not the object's lock: a locked object still takes taps.
        const bool takes = input_.editing && input_.objectsEditable && current->canWrite() &&
                           object->layerId() == current->activeLayerId;
        node->setPointerPolicy(takes ? series::PointerPolicy::Opaque : series::PointerPolicy::Ignore);
        if (!takes)
            continue;
        // The object's turned box; a shape outside the hand mode only along its line.
        const QTransform place = noteObjectLocalTransform(*object);
        const QSizeF size(object->width, object->height);
        if (object->isShape() && !input_.handMode) {
            const NoteShapePainter shape(*object->shape, object->clips, false, object->strokeWidth, object->color);
            node->setHitShape(place.map(shape.outline(size)), true, object->strokeWidth);
        } else {
            QPainterPath box;
            box.addRect(QRectF(QPointF(0, 0), size));
            node->setHitShape(place.map(box));
        }
        node->setPointerHandler([this, node, object](series::PointerEvent& event) {
            onObjectPointer(event, object, node->deviceTransform().map(event.position));
        });
    }
}

void PageCanvas::placeObjectToolbar() {
    const NoteTextPtr object = activeBox_ && input_.editing ? activeBox_->object() : nullptr;
    if (objectToolbar_) {
        objectToolbar_->hide();
        objectToolbar_->deleteLater();
        objectToolbar_ = nullptr;
    }
    if (!object || !handlers_.makeObjectToolbar)
        return;
    QWidget* bar = handlers_.makeObjectToolbar(object, this);
    if (!bar)
        return;
    bar->setObjectName(QStringLiteral("object-toolbar"));
    bar->adjustSize();
    objectToolbar_ = bar;
    auto* anchor = new series::CanvasAnchoredWidget(this, bar);
    // Centred over the object, 80 screen pixels above its turned box, upright and of
    // the same size at every zoom.
    const double s = layout_.pageScale * zoom();
    const double turnedHeight = object->width * s * std::abs(std::sin(object->angle)) +
                                object->height * s * std::abs(std::cos(object->angle));
    const QPointF centre(object->x + object->width / 2, object->y + object->height / 2);
    anchor->setAnchor(centre * layout_.pageScale, stack_);
    anchor->setScreenOffset(QPointF(-bar->width() / 2.0, -turnedHeight / 2 - 80 - bar->height() / 2.0));
    bar->show();
    bar->raise();
}

void PageCanvas::beginObjectContact(const series::PointerEvent& event, const NoteTextPtr& object, QPointF host) {
    objectPointer_ = event.pointer;
    pointerObject_ = object;
    objectDown_ = host;
    objectLast_ = host;
    objectMoved_ = false;
    objectDragging_ = false;
    textContact_ = false;
    severalContacts_ = false;
    handle_ = -1;
    downOnObject_ = true;
    // The object's own pointer never ends editing through the canvas's tap.
    skipNextTap_ = true;
    if (handlers_.claimPointer)
        handlers_.claimPointer(event.pointer);
    if (handlers_.objectHeld)
        handlers_.objectHeld(true);
}

bool PageCanvas::movable(const NoteText& object) const {
    if (object.locked)
        return false;
    if (object.isPhoto() || object.isChart() || object.isFormula())
        return true;
    const bool active = input_.activeObject.get() == &object;
    const bool editing = active && editedObject_.get() == &object;
    return (active && !editing) || (!active && input_.handMode);
}

void PageCanvas::objectContact(series::PointerEvent& event) {
    const NoteTextPtr object = pointerObject_;
    const QPointF host = event.position;
    const bool body = positionOf(bodyContacts_, event.pointer) != nullptr;
    if (event.isMove()) {
        if (QLineF(host, objectDown_).length() > kTouchSlop && !objectMoved_) {
            objectMoved_ = true;
            // A drag is no tap: the tap that was to be skipped does not come.
            skipNextTap_ = false;
        }
        if (textContact_) {
            // Two fingers on the text move the box; the first one no longer selects.
            const bool navigating = textGesture_.accepted();
            followTextTouch(event);
            if (textEditor_ && !navigating)
                textEditor_->pointerMove(host);
        } else if (handle_ >= 0) {
            if (!object->locked && activeBox_)
                dragHandle(object, host);
        } else if (body) {
            moveBodyContact(event.pointer, host);
        }
        objectLast_ = host;
        return;
    }
    if (!event.isEnd())
        return;
    objectPointer_.reset();
    pointerObject_.reset();
    if (handlers_.objectHeld)
        handlers_.objectHeld(false);
    if (textContact_) {
        if (textEditor_)
            textEditor_->pointerUp(host);
        followTextTouch(event);
    } else if (handle_ >= 0) {
        if (!object->locked && handlers_.objectChangeEnd)
            handlers_.objectChangeEnd(object);
    } else {
        const bool tapped = event.isUp() && !objectMoved_ && !objectDragging_ && !severalContacts_;
        endBodyContact(event.pointer);
        const qint64 interval = qint64(QGuiApplication::styleHints()->mouseDoubleClickInterval()) * 1000;
        const bool photoDoubleTap = tapped && photoTap_ && photoTap_->object == object &&
                                    event.timestamp - photoTap_->time <= interval &&
                                    QLineF(host, photoTap_->position).length() <= 2 * kTouchSlop;
        // A tap on a photo that was not the active one may start a double tap.
        photoTap_.reset();
        if (tapped && object->isPhoto() && object != input_.activeObject && !photoDoubleTap)
            photoTap_ = PhotoTap{object, event.timestamp, host};
        if (photoDoubleTap) {
            // A double tap on a photo zooms the page there, as a double tap beside it does.
            const QTransform target = doubleTapZoomTarget(viewTransform(), host, QSizeF(size()));
            if (handlers_.animateZoom)
                handlers_.animateZoom(target);
            else
                setViewTransform(target);
        } else if (tapped && handlers_.tapObject) {
            handlers_.tapObject(object);
            // A second tap soon after, on the text that this tap opened, takes the word
            // under it.
            clickCount_ = 1;
            lastClickTime_ = event.timestamp;
            lastClickPosition_ = host;
        }
    }
    handle_ = -1;
    objectDragging_ = false;
    textContact_ = false;
}

void PageCanvas::dragHandle(const NoteTextPtr& object, QPointF host) {
    NoteText& o = *object;
    if (handle_ == EditableNoteBox::kRotateHandle) {
        const QPointF pivot = activeBox_->centreOnHost();
        const double angle = std::atan2(host.y() - pivot.y(), host.x() - pivot.x());
        const double turn = angle - rotationPointerAngle_;
        rotationAngle_ += std::atan2(std::sin(turn), std::cos(turn));
        o.angle = snapNoteAngle(rotationAngle_);
        rotationPointerAngle_ = angle;
    } else {
        // The movement in the object's own unturned frame, in page units, whatever the
        // zoom and the object's angle.
        const QTransform toLocal = (activeBox_->objectTransform() * activeBox_->deviceTransform()).inverted();
        const QPointF d = toLocal.map(host) - toLocal.map(objectLast_);
        const QPointF factors = EditableNoteBox::handleFactors(handle_);
        const NotePagePtr current = page();
        const double maxWidth = 4 * (current ? current->width : o.width);
        const double maxHeight = 4 * (current ? current->height : o.height);
        // The opposite corner stays where it is on the page.
        const QPointF oppositeLocal(factors.x() < 0 ? o.width : 0, factors.y() < 0 ? o.height : 0);
        const QPointF fixed = noteObjectLocalTransform(o).map(oppositeLocal);
        const double width = std::clamp(o.width + d.x() * factors.x(), 80.0, std::max(80.0, maxWidth));
        const double height = std::clamp(o.height + d.y() * factors.y(), 50.0, std::max(50.0, maxHeight));
        o.width = width;
        o.height = height;
        const QPointF newOpposite(factors.x() < 0 ? width : 0, factors.y() < 0 ? height : 0);
        QTransform turn;
        turn.rotateRadians(o.angle);
        const QPointF centre = fixed - turn.map(newOpposite - QPointF(width / 2, height / 2));
        o.x = centre.x() - width / 2;
        o.y = centre.y() - height / 2;
        static const FontTextMeasurer measurer;
        o.scaleTextForBox(measurer);
    }
    if (handlers_.objectChanged)
        handlers_.objectChanged(object);
}
void PageCanvas::followTheme() {
    const QColor surface = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.surface);
    if (surface != background())
        setBackground(surface);
}

void PageCanvas::showEvent(QShowEvent* event) {
    CanvasHost::showEvent(event);
    followTheme();
    // The keyboard and the safe area change the media without a build.
    QObject::disconnect(mediaWatch_);
    if (auto* media = series::ScopeValueBase::nearest(this, std::type_index(typeid(series::SeriesMedia))))
        mediaWatch_ = connect(media, &series::ScopeValueBase::changed, this, [this] { followViewport(); });
    followViewport();
}

void PageCanvas::changeEvent(QEvent* event) {
    CanvasHost::changeEvent(event);
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange)
        followTheme();
}

void PageCanvas::resizeEvent(QResizeEvent* event) {
    CanvasHost::resizeEvent(event);
    if (!built_)
        return;
    layOut();
    if (handlers_.laidOut)
        handlers_.laidOut();
}

void PageCanvas::layOut() {
    const NotePagePtr current = page();
    if (!current)
        return;
    QList<QSizeF> sizes;
    sizes.reserve(input_.pages.size());
    for (const NotePagePtr& p : input_.pages)
        sizes.append(QSizeF(p->width, p->height));
    const double previousScale = layout_.pageScale;
    const NotePage* previousPage = surface_ ? &surface_->painter().page() : nullptr;
    double overhangLeft = 0;
    double overhangRight = 0;
    if (input_.comments.comments && input_.comments.roomForCards) {
        for (const PlacedComment& placed : placePageComments(*current)) {
            overhangLeft = std::max(overhangLeft, -placed.card.left());
            overhangRight = std::max(overhangRight, placed.card.right() - current->width);
        }
    }
    layout_ = layoutCanvas(QSizeF(size()), sizes, input_.index, input_.twoColumns, overhangLeft, overhangRight);
    laidOutSizes_ = sizes;

    align_->setAreaSize(QSizeF(size()));
    align_->setAlignment(QPointF(layout_.alignment, 0));
    box_->setSize(layout_.pageBox.size());
    stack_->setBounds(QRectF(QPointF(0, 0), layout_.pageBox.size()));
    const QTransform toPage = QTransform::fromScale(layout_.pageScale, layout_.pageScale);

    shadow_->setBox(QRectF(QPointF(0, 0), layout_.pageBox.size()));
    shadow_->setVisible(!current->whiteboard && !input_.twoColumns);

    if (!surface_) {
        auto surface = std::make_unique<PageSurfaceNode>(current);
        surface->setPointerHandler([this](series::PointerEvent& event) { onSurfacePointer(event); });
        // Right above the paper's shadow (the neighbouring pages and the shadow lie under it).
        int above = 0;
        while (above < int(stack_->children().size()) && stack_->children()[above].get() != shadow_)
            ++above;
        surface_ = stack_->addChild(std::move(surface), above + 1);
    } else {
        surface_->setPage(current);
    }
    surface_->setTransform(toPage);
    buildBackground(current);
    surface_->removeRecognizer(doubleTap_);
    if (!input_.laserOn)
        surface_->addRecognizer(doubleTap_);

    // Another scale or page: the page layers are made again.
    if (previousScale != layout_.pageScale || previousPage != current.get()) {
        activeBox_ = nullptr;
        pageLayers_->clearChildren();
        layerKeys_.clear();
    }
    buildNeighbours();
    buildPageLayers(current);
    pageLayersLook_ = pageLayersLook(*current);
    nodesUpdated();
    commentViews_->build(input_.comments, current, layout_.pageScale);
    followObjectPointers();
    placeObjectToolbar();
    buildLiveLayers(current);
    setPointerBlocked(!input_.editing);
    followViewport();
}

void PageCanvas::followViewport() {
    // Anchored controls stay inside the visible screen (safe area and keyboard taken
    // away) and inside the canvas itself.
    const QRectF viewport = ViewportClampedControls::viewportIn(this);
    if (viewport.isEmpty())
        return;
    constexpr double margin = ViewportClampedControls::kMargin;
    const QMarginsF insets(std::max(0.0, viewport.left() - margin), std::max(0.0, viewport.top() - margin),
                           std::max(0.0, width() - margin - viewport.right()),
                           std::max(0.0, height() - margin - viewport.bottom()));
    setControlInsets(insets);
}

QList<series::CanvasNode*> PageCanvas::pageLayerNodes() {
    ensureNodesUpdated();
    QList<series::CanvasNode*> nodes;
    for (const auto& child : pageLayers_->children())
        nodes.append(child.get());
    return nodes;
}

namespace {

// The page's strokes and objects (and the stroke being written, when it joins the paint
// order) in paint order, as the handles that keep them. The paint order mostly follows
// the page's own lists, so each item is first looked for right after the last one found
// there; only an item out of that order is looked up by identity (which then moves the
// cursor of its list), so a build never hashes every stroke of the page again.
QList<std::shared_ptr<NoteLayer>> orderedItems(const NotePage& page, const InkPtr& inOrder) {
    const QList<NoteLayer*> order = page.orderedLayers(inOrder.get());
    QList<std::shared_ptr<NoteLayer>> items;
    items.reserve(order.size());
    qsizetype nextInk = 0;
    qsizetype nextText = 0;
    // Item to (is a text, index in its list), made at the first item out of order.
    std::optional<QHash<const NoteLayer*, std::pair<bool, qsizetype>>> index;
    for (NoteLayer* item : order) {
        if (nextInk < page.ink.size() && page.ink[nextInk].get() == item) {
            items.append(page.ink[nextInk++]);
            continue;
        }
        if (nextText < page.texts.size() && page.texts[nextText].get() == item) {
            items.append(page.texts[nextText++]);
            continue;
        }
        if (inOrder && inOrder.get() == item) {
            items.append(inOrder);
            continue;
        }
        if (!index) {
            index.emplace();
            index->reserve(page.ink.size() + page.texts.size());
            for (qsizetype i = 0; i < page.ink.size(); ++i)
                index->insert(page.ink[i].get(), {false, i});
            for (qsizetype i = 0; i < page.texts.size(); ++i)
                index->insert(page.texts[i].get(), {true, i});
        }
        const auto found = index->constFind(item);
        if (found == index->cend())
            continue;
        const auto [text, at] = *found;
        if (text) {
            items.append(page.texts[at]);
            nextText = at + 1;
        } else {
            items.append(page.ink[at]);
            nextInk = at + 1;
        }
    }
    return items;
}

}  // namespace

void PageCanvas::buildPageLayers(const NotePagePtr& page) {
    ++pageLayersBuildCount_;
    const InkPtr& live = input_.liveInk;
    const InkPtr& pane = input_.zoomPaneInk;
    const QList<std::shared_ptr<NoteLayer>> items = orderedItems(*page, inPaintOrder(live, pane));

    CommittedInkRetainer& retainer = input_.committedInk ? *input_.committedInk : fallbackRetainer();
    const QSizeF pageSize(page->width, page->height);
    const QTransform toPage = QTransform::fromScale(layout_.pageScale, layout_.pageScale);

    struct Made {
        const void* key;
        std::function<std::unique_ptr<series::CanvasNode>()> make;
        // A committed layer's node: kept, it shows what the layer took since (append).
        std::shared_ptr<CommittedInkLayer> committed = nullptr;
    };
    QList<Made> made;
    for (const InkLayerElement& element : batchInkLayers(items, live ? live : pane)) {
        if (const auto* batch = std::get_if<InkLayerBatch>(&element)) {
            const bool writing = batch->inks.contains(live) || (pane && batch->inks.contains(pane));
            if (isOutline(batch->inks.first()) && writing) {
                // An outline group with the stroke being written: painted again at every tick.
                made.append({nullptr, [this, page, batch = *batch, toPage] {
                                 InkPainterOptions options;
                                 options.drawPaper = false;
                                 options.clipToPage = false;
                                 auto node = std::make_unique<InkPainterNode>(strokesPage(*page, batch.inks), options,
                                                                              input_.liveRepaint);
                                 node->setLive(true);
                                 node->setTransform(toPage);
                                 return node;
                             }});
                continue;
            }
            std::shared_ptr<CommittedInkLayer> layer =
                retainer.retain(*batch, pageSize, input_.photoViewport ? input_.photoViewport : visibleRegion_,
                                layout_.pageScale);
            made.append({layer.get(), [layer] { return std::make_unique<CommittedInkNode>(layer); }, layer});
            continue;
        }
        const std::shared_ptr<NoteLayer>& item = std::get<std::shared_ptr<NoteLayer>>(element);
        if (item->isText()) {
            NoteTextPtr text = std::static_pointer_cast<NoteText>(item);
            const NoteObjectPhotos photos{zoom_, layout_.pageScale, visibleRegion_};
            const bool active = text == input_.activeObject && input_.editing;
            const bool edited = active && text == editedObject_ && textEditor_;
            if (!edited)
                made.append({text.get(), [page, text, toPage, photos] {
                                 auto node = std::make_unique<NoteObjectNode>(*page, text, photos);
                                 node->setTransform(toPage);
                                 return node;
                             }});
            if (active) {
                // The active object's box: its frame and, while its text is edited, the
                // content with the caret (made again at every build).
                const QColor primary = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary);
                made.append({nullptr, [this, text, toPage, pageSize, primary, edited] {
                                 auto node = std::make_unique<EditableNoteBox>(text, pageSize, primary,
                                                                               edited ? textEditor_.get() : nullptr);
                                 node->setTransform(toPage);
                                 // While its text is edited the box is painted again at every
                                 // keystroke over the composed pixels below it, so typing does
                                 // not compose the page's ink under the box again.
                                 node->setLive(edited);
                                 node->setPointerHandler([this](series::PointerEvent& event) { onBoxPointer(event); });
                                 activeBox_ = node.get();
                                 return node;
                             }});
            }
            continue;
        }
        InkPtr ink = std::static_pointer_cast<Ink>(item);
        const bool writing = ink == live || (pane && ink == pane);
        if (writing && ink->marker() && splits(ink)) {
            made.append({nullptr, [this, ink, pageSize, toPage] {
                             auto node = std::make_unique<LiveInkLayer>(ink, pageSize, input_.liveRepaint);
                             node->setTransform(toPage);
                             return node;
                         }});
        } else if (ink->cover()) {
            // Made again at every build: revealing a cover changes its look. It takes
            // pointers only with the hand tool while no text box is edited.
            const bool takesPointers = input_.coversTakePointers;
            made.append({nullptr, [this, page, ink, toPage, takesPointers] {
                             auto node = std::make_unique<CoverNode>(strokesPage(*page, {ink}), ink);
                             node->setRetained(true);
                             node->setTransform(toPage);
                             if (takesPointers) {
                                 node->setPointerPolicy(series::PointerPolicy::Opaque);
                                 node->setPointerHandler(
                                     [this, ink](series::PointerEvent& event) { onCoverPointer(event, ink); });
                             }
                             return node;
                         }});
        } else {
            // A marker stroke being written that the split cache refuses.
            made.append({nullptr, [this, page, ink, live, toPage] {
                             InkPainterOptions options;
                             options.drawPaper = false;
                             options.includeCovers = false;
                             options.clipToPage = true;
                             std::shared_ptr<NotePage> holder;
                             if (ink == live) {
                                 holder = strokesPage(*page, {});
                                 options.live = ink;
                             } else {
                                 holder = strokesPage(*page, {ink});
                             }
                             auto node = std::make_unique<InkPainterNode>(holder, options, input_.liveRepaint);
                             node->setLive(true);
                             node->setTransform(toPage);
                             return node;
                         }});
        }
    }

    // Nodes whose content did not change are kept (with their rasters) wherever they are;
    // the others are made again in their place. Nodes without a key (live content) and
    // objects moved, resized or turned in place are always made again. Only what changed
    // is taken out or put in, so only its region is painted again.
    QSet<const void*> wanted;
    for (const Made& m : made)
        if (m.key)
            wanted.insert(m.key);
    auto drop = [this](qsizetype index) {
        series::CanvasNode* node = pageLayers_->children()[index].get();
        if (node == activeBox_)
            activeBox_ = nullptr;
        pageLayers_->takeChild(node);
        layerKeys_.removeAt(index);
    };
    for (qsizetype i = qsizetype(pageLayers_->children().size()) - 1; i >= 0; --i) {
        const auto* object = dynamic_cast<const NoteObjectNode*>(pageLayers_->children()[i].get());
        if (!layerKeys_[i] || !wanted.contains(layerKeys_[i]) || (object && object->stale()))
            drop(i);
    }
    // What is kept keeps its order; from the first node out of the new order on, the
    // nodes are made again.
    qsizetype ordered = 0;
    for (qsizetype next = 0; ordered < layerKeys_.size(); ++ordered, ++next) {
        while (next < made.size() && made[next].key != layerKeys_[ordered])
            ++next;
        if (next == made.size())
            break;
    }
    while (layerKeys_.size() > ordered)
        drop(layerKeys_.size() - 1);
    for (qsizetype i = 0; i < made.size(); ++i) {
        if (i < layerKeys_.size() && made[i].key && layerKeys_[i] == made[i].key) {
            // The key of a committed layer is its own address: the node is a CommittedInkNode.
            if (made[i].committed)
                static_cast<CommittedInkNode*>(pageLayers_->children()[i].get())->setLayer(made[i].committed);
            continue;
        }
        pageLayers_->addChild(made[i].make(), int(i));
        layerKeys_.insert(i, made[i].key);
    }
}

void PageCanvas::buildLiveStroke(const NotePagePtr& page) {
    const QSizeF pageSize(page->width, page->height);
    const QTransform toPage = QTransform::fromScale(layout_.pageScale, layout_.pageScale);
    if (!emptyPage_ || emptyPage_->width != page->width || emptyPage_->height != page->height) {
        NotePageOptions options;
        options.width = page->width;
        options.height = page->height;
        emptyPage_ = std::make_shared<NotePage>(options);
    }
    const InkPtr& live = input_.liveInk;
    const bool liveSplits = splits(live);

    // The live layer: the unsplit stroke being written.
    InkPainterOptions options;
    options.drawPaper = false;
    options.showTexts = false;
    options.includeCovers = true;
    options.liveCache = input_.liveCache;
    if (live && !live->marker() && !isOutline(live) && !liveSplits)
        options.live = live;
    // Without a stroke of its own the layer has nothing to paint again (the zoom window's
    // stroke has a layer of its own).
    RepaintCounter* const repaint = live && !liveSplits ? input_.liveRepaint : nullptr;
    if (!liveBoundary_) {
        // The boundary follows the stroke its layer draws.
        auto boundary = std::make_unique<InkRepaintBoundary>(options.live);
        liveBoundary_ = stack_->addChild(std::move(boundary));
        auto layer = std::make_unique<InkPainterNode>(emptyPage_, options, repaint);
        layer->setLive(true);
        liveLayer_ = liveBoundary_->addChild(std::move(layer));
        liveLayerRepaint_ = repaint;
        // The selection's frame and the lasso, right above the live layer.
        frame_ = stack_->addChild(std::make_unique<SelectionFrameNode>());
        lasso_ = stack_->addChild(std::make_unique<LassoPreviewNode>());
    } else if (options.live || liveLayerInk_ || liveLayerPage_ != emptyPage_ || liveLayerCache_ != options.liveCache) {
        // The layer draws only the stroke being written: builds without one, after one
        // without one, leave it as it is (its raster, and the page under it); so does a
        // stroke it does not draw (split, or written in the paint order).
        liveBoundary_->setInk(options.live);
        const bool changed = options.live || liveLayerInk_ || liveLayerPage_ != emptyPage_;
        liveLayer_->setPainter(emptyPage_, options, changed);
    }
    liveLayerInk_ = options.live;
    liveLayerPage_ = emptyPage_;
    liveLayerCache_ = options.liveCache;
    liveLayer_->setTransform(toPage);
    if (repaint != liveLayerRepaint_) {
        liveLayer_->setRepaint(repaint);
        liveLayerRepaint_ = repaint;
    }
    // The split live stroke, kept while it is the same stroke.
    const bool wantSplit = live && !live->marker() && liveSplits;
    if (splitLive_ && (!wantSplit || splitLive_->ink() != live)) {
        stack_->takeChild(splitLive_);
        splitLive_ = nullptr;
    }
    if (wantSplit && !splitLive_) {
        // Right above the live layer, beneath the writing window's and the compass strokes.
        int above = 0;
        for (const auto& child : stack_->children()) {
            ++above;
            if (child.get() == liveBoundary_)
                break;
        }
        splitLive_ = stack_->addChild(std::make_unique<LiveInkLayer>(live, pageSize, input_.liveRepaint), above);
    }
    if (splitLive_) {
        splitLive_->setPageSize(pageSize);
        splitLive_->setTransform(toPage);
    }
}

void PageCanvas::buildLiveLayers(const NotePagePtr& page) {
    buildLiveStroke(page);
    const QSizeF pageSize(page->width, page->height);
    frame_->setSelection(input_.selection, layout_.pageScale,
                         QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.primary));
    lasso_->setLasso(input_.selection, pageSize * layout_.pageScale, page->width, input_.lassoSolid, lassoRepaint());
    buildOtherStrokes(page);
    buildTopLayers(false);
}

void PageCanvas::buildOtherStrokes(const NotePagePtr& page) {
    const QSizeF pageSize(page->width, page->height);
    const QTransform toPage = QTransform::fromScale(layout_.pageScale, layout_.pageScale);
    auto strokeLayer = [&](series::CanvasNode*& slot, const InkPtr& ink, bool allowSplit) {
        if (slot) {
            stack_->takeChild(slot);
            slot = nullptr;
        }
        if (!ink)
            return;
        if (allowSplit && splits(ink)) {
            // Like the canvas's own split stroke, drawn straight onto the canvas: each
            // sample repaints only its tail's bounds, with no raster of its own to redraw
            // and copy.
            auto node = std::make_unique<LiveInkLayer>(ink, pageSize, input_.liveRepaint);
            node->setTransform(toPage);
            slot = stack_->addChild(std::move(node));
            return;
        }
        InkPainterOptions strokeOptions;
        strokeOptions.drawPaper = false;
        strokeOptions.showTexts = false;
        strokeOptions.layered = false;
        auto node = std::make_unique<InkPainterNode>(strokesPage(*page, {ink}), strokeOptions, input_.liveRepaint);
        node->setLive(true);
        node->setTransform(toPage);
        auto boundary = std::make_unique<InkRepaintBoundary>(ink);
        boundary->addChild(std::move(node));
        slot = stack_->addChild(std::move(boundary));
    };
    const InkPtr pane = input_.zoomPaneInk && !input_.zoomPaneInk->marker() ? input_.zoomPaneInk : nullptr;
    strokeLayer(windowStroke_, pane, true);
    strokeLayer(compassStroke_, input_.compassInk, false);
}

void PageCanvas::buildTopLayers(bool settling) {
    // The drafting aids above the strokes, under the angle and the laser's trails (left
    // where they are when they are there).
    const auto aidsInPlace = [this] {
        const auto& children = stack_->children();
        bool found = false;
        for (const auto& child : children) {
            if (child.get() == aidLayer_)
                found = true;
            else if (found && child.get() != angle_ && child.get() != laserTrail_)
                return false;
        }
        return found;
    };
    if (aidLayer_ && !aidsInPlace()) {
        std::unique_ptr<series::CanvasNode> kept = stack_->takeChild(aidLayer_);
        kept.release();
        aidLayer_ = stack_->addChild(std::unique_ptr<DraftingAidLayer>(aidLayer_));
    }
    if (!aidLayer_)
        aidLayer_ = stack_->addChild(std::make_unique<DraftingAidLayer>());
    // A contact's settling leaves a page without aids as it is (the aids tick their own
    // revision).
    if (!settling) {
        QObject::disconnect(aidWatch_);
        if (input_.aidRevision)
            aidWatch_ = connect(input_.aidRevision, &RepaintCounter::changed, this, [this] { buildAids(); });
        buildAids();
    } else if (input_.aidStack && !input_.aidStack().isEmpty()) {
        buildAids();
    }

    // The straight line's angle, on top of everything but the laser's trails (left where
    // it is when it is there: moving a node repaints all it covers).
    const auto angleInPlace = [this] {
        const auto& children = stack_->children();
        if (angle_->parent() != stack_ || children.empty())
            return false;
        if (children.back().get() == angle_)
            return true;
        return laserTrail_ && children.back().get() == laserTrail_ && children.size() >= 2 &&
               children[children.size() - 2].get() == angle_;
    };
    if (angle_ && !angleInPlace()) {
        stack_->takeChild(angle_);
        angle_ = nullptr;
    }
    // A settling gives it its line only when the line came or went (the scale and the
    // theme change with whole builds alone).
    const InkPtr line = EditorTools::drawsStraightLines(input_.tool) ? input_.liveInk : nullptr;
    const bool newAngle = !angle_;
    if (newAngle)
        angle_ = stack_->addChild(std::make_unique<StraightLineAngleNode>(input_.liveRepaint));
    if (!settling || newAngle || line != angle_->line()) {
        const series::Theme theme = series::SeriesTheme::of(this);
        angle_->setLine(line, layout_.pageScale, series::SeriesTheme::isDark(this), theme.colorScheme.onSurface);
    }

    // The laser's trails above the angle; switching the laser off drops them (a contact
    // never switches it, nor changes the page box).
    if (laserTrail_ && (laserTrail_->parent() != stack_ || stack_->children().back().get() != laserTrail_)) {
        std::unique_ptr<series::CanvasNode> kept = laserTrail_->parent()->takeChild(laserTrail_);
        kept.release();
        laserTrail_ = stack_->addChild(std::unique_ptr<LaserTrail>(laserTrail_));
    }
    const bool newTrail = !laserTrail_;
    if (newTrail)
        laserTrail_ = stack_->addChild(std::make_unique<LaserTrail>());
    if (settling && !newTrail)
        return;
    laserTrail_->setBounds(QRectF(QPointF(), layout_.pageBox.size()));
    if (!input_.laserOn && !laserTrail_->strokes().isEmpty())
        laserTrail_->clear();
}

bool PageCanvas::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip && aidLayer_) {
        auto* help = static_cast<QHelpEvent*>(event);
        const QPointF box = toPageBox(help->pos());
        for (const CompassHandleNode* handle : aidLayer_->handleNodes()) {
            if (handle->transform().mapRect(handle->bounds()).contains(box)) {
                QToolTip::showText(help->globalPos(), handle->toolTip(), this);
                return true;
            }
        }
    }
    return series::CanvasHost::event(event);
}

void PageCanvas::buildAids() {
    if (!aidLayer_)
        return;
    const NotePagePtr current = page();
    const QList<DraftingAid> stack = input_.aidStack && current ? input_.aidStack() : QList<DraftingAid>();
    const QSizeF pageSize = current ? QSizeF(current->width, current->height) : QSizeF();
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    aidLayer_->setAids(stack, pageSize, layout_.pageScale, QColor::fromRgba(scheme.primary));
    // The writing zoom region's frame over the aids.
    if (input_.writingZoomRegion && current) {
        if (!focus_)
            focus_ = stack_->addChild(std::make_unique<WritingFocusPainter>());
        focus_->set(*input_.writingZoomRegion, pageSize, layout_.pageBox.size(), QColor::fromRgba(scheme.primary));
    } else if (focus_) {
        stack_->takeChild(focus_);
        focus_ = nullptr;
    }
    // The compasses' draw handles, in writing mode.
    aidLayer_->setHandles(input_.editing ? stack : QList<DraftingAid>(), layout_.pageScale,
                          EditorViewport::zoomOf(viewTransform()), QColor::fromRgba(scheme.primaryContainer),
                          QColor::fromRgba(scheme.onPrimaryContainer));
}

void PageCanvas::onCanvasPointer(series::PointerEvent& event) {
    // The page nodes on the pointer's path saw this event first and left its page part.
    std::optional<PagePointer> page = std::exchange(pagePart_, std::nullopt);
    if (page && (page->event.pointer != event.pointer || page->event.phase != event.phase))
        page.reset();
    const InkPtr coverTap = std::exchange(coverTap_, nullptr);
    // A pointer that a page object's box took follows its object.
    if (!event.isDown()) {
        if (trackpadPointer_ && *trackpadPointer_ == event.pointer) {
            followTrackpadTransform(event);
        } else if (objectPointer_ && *objectPointer_ == event.pointer) {
            objectContact(event);
        } else if (positionOf(bodyContacts_, event.pointer)) {
            // A further finger on an object's body.
            if (event.isMove())
                moveBodyContact(event.pointer, event.position);
            else if (event.isEnd())
                endBodyContact(event.pointer);
        } else if (editedObject_ && textGesture_.tracks(event.pointer)) {
            followTextTouch(event);
        }
    }
    if (event.isDown() && !isObjectPointer(event.pointer))
        downOnObject_ = false;
    if (handlers_.pointer)
        handlers_.pointer(event, page ? &*page : nullptr);
    if (!coverTap)
        return;
    if (handlers_.toggleCover) {
        handlers_.toggleCover(coverTap);
    } else {
        coverTap->setRevealed(!coverTap->revealed());
        build(input_);
    }
}

void PageCanvas::onCoverPointer(series::PointerEvent& event, const InkPtr& ink) {
    if (!pagePart_) {
        series::PointerEvent boxEvent = event;
        boxEvent.position = event.position * layout_.pageScale;
        pagePart_ = PagePointer{boxEvent, layout_.laidOutWidth};
    }
    switch (event.phase) {
    case series::PointerPhase::Down:
        coverPointer_ = event.pointer;
        coverDownPosition_ = event.windowPosition;
        coverMoved_ = false;
        downOnCover_ = true;
        break;
    case series::PointerPhase::Move:
        if (coverPointer_ == event.pointer && QLineF(coverDownPosition_, event.windowPosition).length() > kCoverTapSlop)
            coverMoved_ = true;
        break;
    case series::PointerPhase::Up: {
        const bool tapped = coverPointer_ == event.pointer && !coverMoved_;
        if (coverPointer_ == event.pointer)
            coverPointer_.reset();
        // event.position is in page units already; the cover opens or closes once the
        // event has been routed.
        if (tapped && strokeNear(ink, event.position, 2))
            coverTap_ = ink;
        break;
    }
    case series::PointerPhase::Cancel:
        if (coverPointer_ == event.pointer)
            coverPointer_.reset();
        break;
    default:
        break;
    }
}

void PageCanvas::onSurfacePointer(series::PointerEvent& event) {
    if (event.phase == series::PointerPhase::Down)
        downOnCover_ = false;
    // The surface paints in page units; the page part reads page-box positions.
    if (pagePart_)
        return;
    series::PointerEvent boxEvent = event;
    boxEvent.position = event.position * layout_.pageScale;
    pagePart_ = PagePointer{boxEvent, layout_.laidOutWidth};
}

void PageCanvas::onTap() {
    if (!input_.editing)
        return;
    if (skipNextTap_) {
        skipNextTap_ = false;
        return;
    }
    if (handlers_.tap)
        handlers_.tap();
}

void PageCanvas::onTapUp(QPointF position) {
    if (handlers_.isActive && !handlers_.isActive())
        return;
    const NotePagePtr current = page();
    if (!current)
        return;
    if (!input_.editing) {
        // The topmost visible cover within 2 page units of the tap opens or closes.
        const QPointF point = toPage(position);
        for (qsizetype i = current->ink.size() - 1; i >= 0; --i) {
            const InkPtr& ink = current->ink[i];
            if (!ink->cover() || !current->isVisible(*ink) || !strokeNear(ink, point, 2))
                continue;
            if (handlers_.toggleCover) {
                handlers_.toggleCover(ink);
            } else {
                ink->setRevealed(!ink->revealed());
                build(input_);
            }
            return;
        }
        return;
    }
    if (handlers_.tapUpAllowed && !handlers_.tapUpAllowed())
        return;
    const QPointF p = toPageBox(position);
    const double width = layout_.laidOutWidth;
    const double height = layout_.laidOutHeight;
    // The bands between this page and its neighbours belong to neither.
    if (p.y() >= -kPageGap && p.y() < 0 && input_.index > 0)
        return;
    if (p.y() >= height && p.y() <= height + kPageGap && input_.index + 1 < input_.pages.size())
        return;
    const bool inside = p.x() >= 0 && p.x() <= width && p.y() >= 0 && p.y() <= height;
    // A neighbouring page is no margin.
    if (!inside)
        for (int i : nearbyPages())
            if (pageRect(i).contains(p))
                return;
    if (!inside && handlers_.showPageActions)
        handlers_.showPageActions();
}

void PageCanvas::buildBackground(const NotePagePtr& page) {
    // Right above the surface, in the page box's coordinates.
    auto above = [this] {
        int at = 0;
        while (at < int(stack_->children().size()) && stack_->children()[at].get() != surface_)
            ++at;
        return at + 1;
    };
    const QSizeF box = layout_.pageBox.size();
    const bool hasPdf = input_.pdfDocument && page->pdfPage;
    if (hasPdf) {
        PdfPageSurfaceInputs inputs;
        inputs.document = input_.pdfDocument;
        inputs.pageNumber = int(*page->pdfPage);
        inputs.zoom = zoom_;
        inputs.scale = 1;
        if (!pdf_)
            pdf_ = stack_->addChild(std::make_unique<PdfPageSurfaceNode>(inputs), above());
        else
            pdf_->setInputs(inputs);
        pdf_->setBox(box);
    } else if (pdf_) {
        stack_->takeChild(pdf_);
        pdf_ = nullptr;
    }

    if (page->image && !page->image->isEmpty()) {
        NoteImageInputs inputs;
        inputs.bytes = *page->image;
        inputs.box = box;
        inputs.fit = NoteImageFit::Contain;
        inputs.maxDimension = PageSurfaceNode::kMaxPhotoSide;
        if (!background_) {
            background_ = stack_->addChild(std::make_unique<NoteImageNode>(inputs, zoom_), above());
        } else {
            background_->setInputs(inputs);
        }
        background_->setBounds(QRectF(QPointF(0, 0), box));
    } else if (background_) {
        stack_->takeChild(background_);
        background_ = nullptr;
    }
}

void PageCanvas::followPhotos() {
    for (series::CanvasNode* node : pageLayerNodes()) {
        if (auto* object = dynamic_cast<NoteObjectNode*>(node))
            object->followVisibleRegion();
    }
}

void PageCanvas::setVisibleRegion(std::optional<QRectF> rect) {
    if (visibleRegion_->rect == rect)
        return;
    visibleRegion_->rect = rect;
    followPhotos();
    // The layers read the region when they paint: the committed ink is drawn again.
    for (series::CanvasNode* node : pageLayerNodes()) {
        if (dynamic_cast<CommittedInkNode*>(node))
            node->setPaintRevision(node->paintRevision() + 1);
    }
}

QPointF PageCanvas::toPageBox(QPointF canvas) const {
    bool invertible = false;
    const QTransform inverse = stack_->deviceTransform().inverted(&invertible);
    return invertible ? inverse.map(canvas) : canvas;
}

QPointF PageCanvas::fromPageBox(QPointF box) const { return stack_->deviceTransform().map(box); }

QPointF PageCanvas::toPage(QPointF canvas) const {
    const double scale = layout_.pageScale > 0 ? layout_.pageScale : 1;
    return toPageBox(canvas) / scale;
}

QList<int> PageCanvas::nearbyPages() const {
    const int count = int(input_.pages.size());
    QList<int> candidates;
    if (!(width() > 0) || !(height() > 0)) {
        candidates = {input_.index - 1, input_.index + 1};
    } else {
        QList<QSizeF> sizes;
        sizes.reserve(count);
        for (const NotePagePtr& p : input_.pages)
            sizes.append(QSizeF(p->width, p->height));
        candidates = continuousPageVisibility(input_.twoColumns, input_.index, sizes, viewTransform(), QSizeF(size()),
                                              layout_.fitScale);
    }
    QList<int> nearby;
    for (int i : std::as_const(candidates)) {
        if (i != input_.index && i >= 0 && i < count)
            nearby.append(i);
    }
    return nearby;
}

QRectF PageCanvas::pageRect(int i) const {
    PageStrip strip;
    strip.sizes.reserve(input_.pages.size());
    for (const NotePagePtr& p : input_.pages)
        strip.sizes.append(QSizeF(p->width, p->height));
    strip.index = input_.index;
    strip.twoColumns = input_.twoColumns;
    strip.fitScale = layout_.fitScale;
    strip.maxPageWidth = layout_.maxPageWidth;
    strip.maxPageHeight = layout_.maxPageHeight;
    return strip.pageRect(i);
}

void PageCanvas::buildNeighbours() {
    QHash<QString, PagePreview*> kept;
    if (built_) {
        const double zoom = EditorViewport::zoomOf(viewTransform());
        const double ratio = devicePixelRatioF();
        for (int i : nearbyPages()) {
            const NotePagePtr& page = input_.pages[i];
            const QRectF rect = pageRect(i);
            if (rect.isEmpty())
                continue;
            const QString key = QStringLiteral("adjacent-") + page->id;
            PagePreview* preview = previews_.take(key);
            if (!preview)
                preview = neighbours_->addChild(std::make_unique<PagePreview>());
            preview->setTransform(QTransform::fromTranslate(rect.left(), rect.top()));
            preview->setInputs({.page = page,
                                .updated = input_.updated,
                                .document = input_.pdfDocument,
                                .paused = input_.previewsPaused,
                                .zoom = zoom},
                               rect.size(), ratio, input_.twoColumns);
            buildNeighbourFallback(*preview, page, rect.size(), zoom);
            kept.insert(key, preview);
        }
    }
    // The pages no longer near go.
    for (PagePreview* gone : std::as_const(previews_))
        neighbours_->takeChild(gone);
    previews_ = std::move(kept);
}

void PageCanvas::buildNeighbourFallback(PagePreview& preview, const NotePagePtr& page, QSizeF box, double zoom) {
    // Until the page's picture is there, its background photo and PDF page show over the
    // paper: the photo filled at scale 1 and at most 2048 pixels, the PDF page at 144 dpi
    // and the view's zoom (no zoom source of its own: the canvas builds the neighbours again
    // when the zoom moves). Once the picture is there they go.
    series::CanvasNode* layer = preview.fallbackLayer();
    NoteImageNode* photo = nullptr;
    PdfPageSurfaceNode* pdf = nullptr;
    for (const auto& child : layer->children()) {
        if (auto* image = dynamic_cast<NoteImageNode*>(child.get()))
            photo = image;
        else if (auto* surface = dynamic_cast<PdfPageSurfaceNode*>(child.get()))
            pdf = surface;
    }
    const bool fallback = preview.showsFallback();
    const bool wantsPhoto = fallback && page->image && !page->image->isEmpty();
    if (wantsPhoto) {
        NoteImageInputs inputs;
        inputs.bytes = *page->image;
        inputs.box = box;
        inputs.fit = NoteImageFit::Fill;
        inputs.maxDimension = kNeighbourPhotoSide;
        if (!photo)
            photo = layer->addChild(std::make_unique<NoteImageNode>(inputs, nullptr), 0);
        else
            photo->setInputs(inputs);
        photo->setBounds(QRectF(QPointF(0, 0), box));
    } else if (photo) {
        layer->takeChild(photo);
    }
    const bool wantsPdf = fallback && input_.pdfDocument && page->pdfPage;
    if (wantsPdf) {
        PdfPageSurfaceInputs inputs;
        inputs.document = input_.pdfDocument;
        inputs.pageNumber = int(*page->pdfPage);
        inputs.dpi = kNeighbourPdfDpi;
        inputs.scale = zoom > 0 ? zoom : 1;
        if (!pdf)
            pdf = layer->addChild(std::make_unique<PdfPageSurfaceNode>(inputs));
        else
            pdf->setInputs(inputs);
        pdf->setBox(box);
    } else if (pdf) {
        layer->takeChild(pdf);
    }
}

void PageCanvas::zoomAt(QPointF point) {
    if (EditorTools::highlights(input_.tool) || input_.penKind == PenKind::permanent)
        return;
    doubleTapPoint_ = point;
    skipNextTap_ = false;
    if (downOnCover_ && !input_.textEdited)
        return;
    if (handlers_.beforeZoom && !handlers_.beforeZoom(point))
        return;
    const QTransform target = doubleTapZoomTarget(viewTransform(), point, QSizeF(size()));
    if (handlers_.animateZoom)
        handlers_.animateZoom(target);
    else
        setViewTransform(target);
}

}  // namespace notes
