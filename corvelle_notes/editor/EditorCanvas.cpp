// The page canvas family of the editor state: the layout pass, the layer stack, taps,
// long press, double-tap zoom and keys. The canvas itself (PageCanvas) lays the pages out
// and keeps the layers; this family hands it the state at every build and answers its
// callbacks.

#include "editor/EditorHandwriting.h"
#include "editor/EditorScreenState.h"
#include "editor/WritingZoom.h"
#include "editor/EditorComments.h"
#include "design/NotesImageSheet.h"
#include "editor/CommentImages.h"
#include "documents/PagePhotoCodec.h"

#include <QBuffer>
#include <QImageReader>
#include "editor/CommentPlacementHint.h"
#include "design/SafeInsets.h"
#include "engine/Async.h"
#include "shell/NotesAppearance.h"
#include "shell/NotesPaletteDialog.h"
#include "editor/EditorAids.h"

#include "design/SelectionToolbar.h"
#include "editor/ContactFactory.h"
#include "editor/PageCanvas.h"
#include "editor/SelectionRotateButton.h"
#include "editor/SelectionTransformContact.h"
#include "model/NoteText.h"

#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"
#include "editor/EditorViews.h"
#include "ink/PictureAllocation.h"
#include "ink/WritingGeometry.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTimer>
#include <QVariantAnimation>

#include <functional>
#include <utility>

namespace notes {

namespace {

// Keeps the canvas over the whole editor pane.
class CanvasFill : public QObject {
public:
    CanvasFill(QWidget* pane, PageCanvas* canvas) : QObject(canvas), pane_(pane), canvas_(canvas) {
        pane->installEventFilter(this);
        canvas->setGeometry(pane->rect());
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == pane_ && event->type() == QEvent::Resize)
            canvas_->setGeometry(pane_->rect());
        return false;
    }

private:
    QWidget* pane_;
    PageCanvas* canvas_;
};

}  // namespace

// Makes the pane's page canvas at the first build and hands it the state at every build;
// then reads the layout values of the build back.
void EditorScreenState::buildCanvas() {
    if (!canvas_) {
        canvas_ = new PageCanvas(this);
        new CanvasFill(this, canvas_);
        canvas_->lower();
        canvas_->show();
        if (viewport().viewTransform()) {
            canvas_->setViewTransform(viewport().viewTransform()->value());
            connect(viewport().viewTransform(), &ObservableTransform::changed, canvas_,
                    [this] {
                        canvas_->setViewTransform(viewport().viewTransform()->value());
                        placeLassoBar();
                        placeAidControls();
                    });
        }
        if (viewport().photoViewport()) {
            auto follow = [this] {
                const QRectF region = viewport().photoViewport()->value();
                canvas_->setVisibleRegion(region.isEmpty() ? std::nullopt : std::optional<QRectF>(region));
            };
            follow();
            connect(viewport().photoViewport(), &ObservableRect::changed, canvas_, follow);
        }

        // The router draws its contacts' strokes on the canvas.
        router_.setCanvas(canvas_);
        PageCanvasHandlers handlers;
        // Every pointer goes to the pointer router, once.
        handlers.pointer = std::bind_front(&PointerRouter::route, &router_);
        handlers.tap = [this] {
            // A tap outside the edited card ends its typing.
            if (comments_->editingCommentId()) {
                comments_->completeObjectComment();
                return;
            }
            if (!textEdit_.editedText())
                return;
            setState([this] { finishText(); });
            persist();
        };
        handlers.isActive = [this] { return active_; };
        // A tap beside the page shows the page action column, unless its pointer-down
        // closed the column or went to a control, a comment card is open, or the
        // on-screen keyboard is shown.
        handlers.tapUpAllowed = [this] {
            const bool keyboard = QGuiApplication::inputMethod() && QGuiApplication::inputMethod()->isVisible();
            return !chromeState_.pageActionsDismissed() && !chromeState_.pointerOnControl() && !comments_->editingCommentId() && !keyboard;
        };
        handlers.showPageActions = [this] {
            if (!chromeState_.pageActionsShown())
                setState([this] { chromeState_.setPageActionsShown(true); });
        };
        handlers.toggleCover = [this](const InkPtr& ink) {
            setState([ink] { ink->setRevealed(!ink->revealed()); });
        };
        handlers.laidOut = [this] { viewport_.takeLayout(canvas_->layout(), canvas_->pageBox()); };
        handlers.beforeZoom = [this](QPointF) {
            if (!router_.writingIntent().doubleTapZoom)
                return false;
            const DoubleTapAnchor& tap = router_.doubleTap();
            if (tap.tapAnchor() && !textEdit_.editedText()) {
                // The first tap of the double tap may have left a dot: the page goes back
                // to how it was before that tap.
                setState([this, &tap] {
                    const auto* copy = std::get_if<NotePagePtr>(&*tap.tapAnchor());
                    const bool samePage = copy && *copy && (*copy)->id == page()->id;
                    document_.restoreTapInk(router_.doubleTap());
                    if (samePage && !tap.tapTexts().isEmpty())
                        page()->texts = tap.tapTexts();
                    router_.dropLiveInk();
                    router_.releaseContact();
                });
                router_.doubleTap().forget();
                persist();
            }
            return true;
        };
        handlers.animateZoom = [this](const QTransform& target) {
            viewport_.animateZoom(target);
        };
        // Typing in a box saves when the pen rests; nothing else is rebuilt for it.
        handlers.textEdited = [this](const NoteTextPtr&) { persist(PersistOptions{.defer = true}); };
        handlers.history = [this](bool undo) { history(undo); };
        // A tap on the active text box or sticky note opens it for typing; a tap on any
        // other object makes it the active one.
        handlers.tapObject = [this](const NoteTextPtr& object) {
            if (object == textEdit_.editedText()) {
                const bool typed = object->isStickyNote() || !(object->isShape() || object->isPhoto() ||
                                                               object->isChart() || object->isFormula());
                if (typed && !object->locked && !textEdit_.textEditing())
                    setState([this] { textEdit_.setTextEditing(true); });
                return;
            }
            setState([&] {
                finishText();
                selection_.clear();
                textEdit_.setEditedText(object);
                if (!object->isShape())
                    tools_.setTool(Tool::hand);
            });
        };
        handlers.claimPointer = [this](qint64 pointer) { router_.claimForControl(pointer); };
        // Conversion waits while a page object is held, and its wait starts again as the
        // object is let go.
        handlers.objectHeld = [this](bool held) {
            if (!autoHandwriting())
                return;
            if (held)
                autoHandwriting()->pause();
            else
                autoHandwriting()->resume();
        };
        handlers.claimCommentPointer = [this](qint64 pointer) { comments_->claimPointer(pointer); };
        handlers.objectChangeStart = [this](const NoteTextPtr& object) {
            if (object != textEdit_.editedText())
                setState([&] {
                    finishText();
                    selection_.clear();
                    textEdit_.setEditedText(object);
                    if (!object->isShape())
                        tools_.setTool(Tool::hand);
                });
            checkpoint();
        };
        handlers.objectChanged = [this](const NoteTextPtr&) {
            setState();
            persist(PersistOptions{.defer = true});
        };
        handlers.objectChangeEnd = [this](const NoteTextPtr&) {
            objectMoveSnapper_ = {};
            persist();
        };
        handlers.objectMoveSnap = [this](const NoteText& object) {
            // One snapper for the whole move, made at its first step.
            if (!objectMoveSnapper_ || objectMoveSnapped_ != &object) {
                objectMoveSnapper_ = snapping_.writingSnapper({&object}, {});
                objectMoveSnapped_ = &object;
            }
            const QList<QPointF> points = objectSnapPoints(object);
            return leastSnapPull(points, objectMoveSnapper_(points));
        };
        handlers.makeObjectToolbar = [this](const NoteTextPtr& object, QWidget* parent) -> QWidget* {
            if (selection_.hasItems())
                return nullptr;
            return ObjectBoxActions(objectBoxActionsView(*this)).makeToolbar(object, parent);
        };
        canvas_->setHandlers(std::move(handlers));
        // What keeps the selection when pressed: the select tool button, the frame with its
        // handles, the rotate bar and the line width panel.
        auto onWidget = [this](QWidget* widget, QPointF windowPoint) {
            return widget && widget->isVisible() && widget->window() == window() &&
                   QRect(widget->mapTo(window(), QPoint()), widget->size()).contains(windowPoint.toPoint());
        };
        selection_.registerControl(QStringLiteral("select-tool"), [this, onWidget](QPointF p) {
            return onWidget(chromeState_.chromeKeys().value(QStringLiteral("select-tool")), p);
        });
        selection_.registerControl(EditorSelection::kControlsKey, [this](QPointF p) {
            if (!canvas_ || !canvas_->isVisible())
                return false;
            const QPointF local = canvas_->mapFrom(window(), p.toPoint());
            return selection_.controlAt(canvas_->toPage(local), viewport_.viewScale()).has_value();
        });
        selection_.registerControl(EditorSelection::kRotateKey,
                                   [this, onWidget](QPointF p) { return onWidget(chromeState_.selectionBar(), p); });
        selection_.registerControl(QStringLiteral("width-panel"),
                                   [this, onWidget](QPointF p) { return onWidget(chromeState_.lineDrawingPanelView(), p); });
        // The canvas is built again after every setState.
        connect(this, &EditorScreenState::rebuilt, canvas_, [this] { buildCanvas(); });
    }

    const PageCanvasContact contact = canvasContact();
    PageCanvasInput input;
    input.pages = contact.pages;
    input.index = document_.index();
    input.twoColumns = viewport_.twoColumns();
    input.editing = tools_.editing();
    input.laserOn = tools_.laserOn();
    input.tool = tools_.tool();
    input.penKind = tools_.penKind();
    input.liveInk = contact.liveInk;
    input.zoomPaneInk = contact.zoomPaneInk;
    input.compassInk = contact.compassInk;
    input.writingZoomRegion = contact.writingZoomRegion;
    input.aidStack = [this] { return aids_.aidStack(); };
    input.aidRevision = &aids_.aidRevision();
    input.liveRepaint = &liveRepaint_;
    input.liveCache = live_.liveCache();
    input.committedInk = &committedInk_;
    input.selection = &selection_;
    input.lassoSolid = [this] { return router_.contactPointer() && tools_.selects() && !selection_.hasItems(); };
    input.textEdited = textEdit_.editedText() != nullptr;
    input.coversTakePointers = tools_.pans() && !input.textEdited;
    input.activeObject = textEdit_.editedText();
    input.editingText = textEdit_.textEditing();
    input.objectsEditable = !tools_.laserOn() && tools_.editsObjects();
    input.handMode = tools_.pans() || PointerRouter::stylusOnly();
    input.updated = contact.updated;
    input.pdfDocument = document_.pdfDocument();
    input.previewsPaused = contact.previewsPaused;
    input.comments = commentViewsInput();
    canvas_->build(std::move(input));

    const CanvasLayout& layout = canvas_->layout();
    viewport_.takeLayout(layout, canvas_->pageBox());
    placeSelectionBar();
    placeLassoBar();
    placeCommentHint();
    placeAidControls();
    writingZoom().place();
    offerLongPressPaste();
}

// What of the canvas's state a contact changes: a whole build takes it as well, so the two
// never differ in what a contact build compares.
PageCanvasContact EditorScreenState::canvasContact() const {
    PageCanvasContact contact;
    contact.pages = note()->pages;
    contact.liveInk = liveInk();
    contact.zoomPaneInk = writingZoom().zoomPaneInk();
    contact.compassInk = aids_.compassInk();
    if (writingZoom().zoomPaneOpen() && tools_.editing())
        contact.writingZoomRegion = writingZoom().region();
    contact.updated = note()->updated;
    contact.previewsPaused = liveInk() || writingZoom().zoomPaneInk() || (router_.contactPointer() && tools_.erases());
    return contact;
}

void EditorScreenState::settleContactCanvas(bool strokesOnly) {
    if (!canvas_)
        return;
    PageCanvasContact contact = canvasContact();
    contact.strokesOnly = strokesOnly;
    // A canvas the contact's own change already built whole (an edited text box holds its
    // layout, say) is not built again.
    const bool settled = canvas_->settleContact(contact);
    const bool builtWhole = router_.takeContactCanvasBuilt();
    if (!settled) {
        if (!builtWhole)
            buildCanvas();
        return;
    }
    // The layout is the last build's (or the last resize's, which the viewport took); the
    // controls that follow a contact are placed again (each leaves itself alone while it is
    // not shown).
    placeSelectionBar();
    placeLassoBar();
    placeCommentHint();
    placeAidControls();
    writingZoom().place();
}

// The rotate bar: a selection toolbar with the rotate button, its bottom edge 60 screen
// units below the selection and centred under it, upright at every zoom.
void EditorScreenState::placeSelectionBar() {
    if (!canvas_)
        return;
    const bool shown = tools_.editing() && selection_.controlsShown() && !router_.contactPointer();
    if (!chromeState_.selectionBar() && !shown)
        return;
    if (!chromeState_.selectionBar()) {
        auto drag = std::make_shared<std::shared_ptr<SelectionTransformContact>>();
        auto pagePoint = [this](QPointF global) { return canvas_->toPage(canvas_->mapFromGlobal(global)); };
        SelectionRotateButton::Handlers handlers;
        QPointer<EditorScreenState> self(this);
        handlers.press = [this, self, drag, pagePoint](QPointF global) {
            if (!self || !mounted() || *drag || !selection_.controlsShown())
                return;
            *drag = router_.contacts().selectionControl({SelectionControl::Kind::rotate},
                                                     SelectionRotateButton::kPointer);
            (*drag)->begin(ContactStart{.point = pagePoint(global), .page = page()});
        };
        handlers.move = [this, self, drag, pagePoint](QPointF global) {
            if (self && mounted() && *drag)
                (*drag)->move(PointerSample{.point = pagePoint(global)});
        };
        handlers.release = [this, self, drag](bool cancelled) {
            const std::shared_ptr<SelectionTransformContact> contact = std::exchange(*drag, nullptr);
            if (!contact || !self || !mounted())
                return;
            if (cancelled)
                contact->cancel();
            else
                contact->up(PointerSample{});
        };
        auto* button = new SelectionRotateButton(std::move(handlers));
        auto* bar = new SelectionToolbar(button, std::nullopt, canvas_);
        bar->setObjectName(QStringLiteral("selection-rotate-bar"));
        bar->adjustSize();
        new series::CanvasAnchoredWidget(canvas_, bar);
        chromeState_.setSelectionBar(bar);
    }
    auto* anchor = chromeState_.selectionBar()->findChild<series::CanvasAnchoredWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (!shown) {
        chromeState_.selectionBar()->hide();
        return;
    }
    const QRectF r = *selection_.selectionRect();
    const QSize size = chromeState_.selectionBar()->sizeHint();
    chromeState_.selectionBar()->resize(size);
    if (anchor) {
        anchor->setAnchor(QPointF(r.center().x() * viewport().pageScale(), r.bottom() * viewport().pageScale()), canvas_->pageBox());
        anchor->setScreenOffset(QPointF(-size.width() / 2.0, EditorSelection::kRotateBarGap - size.height()));
    }
    chromeState_.selectionBar()->show();
    chromeState_.selectionBar()->raise();
}

}  // namespace notes

namespace notes {

CommentViewsInput EditorScreenState::commentViewsInput() {
    CommentViewsInput input;
    input.comments = comments_.get();
    input.readingMode = !tools_.editing();
    input.roomForCards = screen_.hostedChrome;
    const bool laser = tools_.laserOn();
    input.drawEnabled = tools_.drawsStraightLines() || (!laser && tools_.writesFreehand());
    input.eraseEnabled = tools_.erases();
    input.markerPen = tools_.highlights();
    input.strokeEraser = tools_.eraserMode() == EraserMode::stroke;
    input.stylusOnly = PointerRouter::stylusOnly();
    input.penColor = tools_.penColor();
    input.penWidth = tools_.penWidth();
    input.penKind = tools_.penKind();
    input.linePattern = tools_.linePattern();
    input.pressureOf = [this](const series::PointerEvent& event) {
        return ContactFactory::penWidthPressure(penSamples_, tools_, event);
    };
    input.nibOf = [this](const series::PointerEvent& event) { return ContactFactory::penNib(tools_, event); };
    input.visibleRect = [this] { return commentVisibleRect(); };
    input.palette = [this](const ObjectCommentPtr& comment) { commentPalette(comment); };
    input.openImage = [this](const ObjectCommentPtr& comment, int index) {
        if (index < 0 || index >= comment->images.size())
            return;
        // The whole picture, but never larger than the bound whatever its header claims.
        const std::optional<QByteArray> bytes = commentImageBytes(comment->images[index]);
        if (!bytes)
            return;
        QBuffer buffer;
        buffer.setData(*bytes);
        buffer.open(QIODevice::ReadOnly);
        allowPicturesWithinTheBound();
        QImageReader reader(&buffer);
        reader.setAutoTransform(true);
        const QSize source = reader.size();
        if (!source.isValid())
            return;
        const QSize bounded = boundedPhotoSize(source, QSizeF(CommentImageCache::kMaxSide, CommentImageCache::kMaxSide),
                                               CommentImageCache::kMaxSide);
        if (bounded != source)
            reader.setScaledSize(bounded);
        const QImage image = reader.read();
        if (image.isNull())
            return;
        showNotesImageSheet(this, image, QStringLiteral("画像"));
    };
    return input;
}

// The free part of the editor, in the canvas's coordinates: 8 from the sides (140 on the
// side of an open page rail), 84 below the top and 90 above the bottom.
QRectF EditorScreenState::commentVisibleRect() const {
    if (!canvas_ || width() <= 0 || height() <= 0)
        return QRectF(QPointF(-10000, -10000), QPointF(10000, 10000));
    const bool rail = pageRailOpen();
    const double a = rail && !leftWritingHand() ? 140 : 8;
    const double b = rail && leftWritingHand() ? 140 : 8;
    const QPointF topLeft = canvas_->mapFrom(this, QPointF(a, 84));
    const QPointF bottomRight = canvas_->mapFrom(this, QPointF(width() - b, height() - 90));
    return QRectF(topLeft, bottomRight);
}

void EditorScreenState::commentPalette(const ObjectCommentPtr& comment) {
    const QString pageId = page()->id;
    const QString id = comment->id();
    comments_->finishInlineComment(false);
    QPointer<EditorScreenState> self(this);
    NotesPaletteDialogOptions options;
    options.onPaletteChanged = [] {};
    engine::whenDone(showNotesPalette(this, comment->color, NotesAppearance::instance().paletteColors, std::move(options)),
                     self, [self, pageId, id](QFuture<std::optional<quint32>> future) {
                         const std::optional<quint32> color =
                             future.isValid() && future.resultCount() ? future.result() : std::nullopt;
                         if (!color || !self || !self->mounted() || self->page()->id != pageId)
                             return;
                         if (const ObjectCommentPtr found = self->comments().find(id))
                             self->comments().recolor(*found, *color);
                     });
}

}  // namespace notes

namespace notes {

void EditorScreenState::placeCommentHint() {
    const bool shown = tools_.editing() && comments_->placingComment();
    if (!shown) {
        if (chromeState_.commentHint()) {
            chromeState_.commentHint()->hide();
            chromeState_.commentHint()->deleteLater();
        }
        chromeState_.setCommentHint(nullptr);
        return;
    }
    if (!chromeState_.commentHint()) {
        QPointer<EditorScreenState> self(this);
        chromeState_.setCommentHint(new CommentPlacementHint(
            [self] {
                if (self)
                    self->setState([&] { self->comments().setPlacing(false); });
            },
            this));
    }
    static_cast<CommentPlacementHint*>(chromeState_.commentHint())->placeIn(size(), deviceSafeInsets(this).top());
    chromeState_.commentHint()->show();
    chromeState_.commentHint()->raise();
}

}  // namespace notes

namespace notes {

void EditorScreenState::revealAddedComment() {
    if (!mounted_ || !canvas_ || !comments_->editingCommentId() || canvas_->width() <= 0 ||
        canvas_->layout().pageBox.isEmpty())
        return;
    const QString id = *comments_->editingCommentId();
    const double s = canvas_->layout().pageScale;
    std::optional<QRectF> card;
    for (const PlacedComment& placed : placePageComments(*page())) {
        if (placed.comment->id() == id) {
            card = placed.card;
            break;
        }
    }
    if (!card)
        return;
    const QPointF topLeft = canvas_->fromPageBox(card->topLeft() * s);
    const QPointF bottomRight = canvas_->fromPageBox(card->bottomRight() * s);
    const bool rail = pageRailOpen();
    const double w = canvas_->width(), h = canvas_->height();
    const QRect keyboard = QGuiApplication::inputMethod() && QGuiApplication::inputMethod()->isVisible()
                               ? QGuiApplication::inputMethod()->keyboardRectangle().toRect()
                               : QRect();
    // The rail's margin is measured from the editor's side: a canvas that already stands
    // beside the rail does not lose it twice.
    const double railLeft = rail && !leftWritingHand() ? 156 - canvas_->x() : 20;
    const double railRight = rail && leftWritingHand() ? 156 - (width() - canvas_->geometry().right() - 1) : 20;
    const QRectF area(QPointF(std::max(20.0, railLeft), deviceSafeInsets(this).top() + 100),
                      QPointF(w - std::max(20.0, railRight), h - std::max(double(keyboard.height()) + 20, 100.0)));
    if (area.width() <= 0 || area.height() <= 0 || (area.contains(topLeft) && area.contains(bottomRight)))
        return;
    const QRectF shown(topLeft, bottomRight);
    const double k = std::min(1.0, 0.94 * std::min(area.width() / shown.width(), area.height() / shown.height()));
    const QTransform target = canvas_->viewTransform() *
                              QTransform::fromTranslate(-shown.center().x(), -shown.center().y()) *
                              QTransform::fromScale(k, k) *
                              QTransform::fromTranslate(area.center().x(), area.center().y());
    animateZoom(target, 480);
}

}  // namespace notes
