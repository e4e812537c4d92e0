// The page canvas family of the editor state: the layout pass, the layer stack, taps,
// long press, double-tap zoom and keys. The canvas itself (PageCanvas) lays the pages out
// and keeps the layers; this family hands it the state at every build and answers its
// callbacks.

#include "editor/EditorScreenState.h"

#include "editor/PageCanvas.h"
#include "model/NoteText.h"

#include <QEvent>
#include <QGuiApplication>
#include <QInputMethod>
#include <QTimer>
#include <QVariantAnimation>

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
        if (viewTransform) {
            canvas_->setViewTransform(viewTransform->value());
            connect(viewTransform, &ObservableTransform::changed, canvas_,
                    [this] { canvas_->setViewTransform(viewTransform->value()); });
        }
        if (photoViewport) {
            auto follow = [this] {
                const QRectF region = photoViewport->value();
                canvas_->setVisibleRegion(region.isEmpty() ? std::nullopt : std::optional<QRectF>(region));
            };
            follow();
            connect(photoViewport, &ObservableRect::changed, canvas_, follow);
        }

        PageCanvasHandlers handlers;
        // Every pointer goes to the pointer router, once.
        handlers.pointer = [this](series::PointerEvent& event, PagePointer* page) { router_.route(event, page); };
        handlers.tap = [this] {
            if (!editedText)
                return;
            setState([this] { finishText(); });
            persist();
        };
        handlers.isActive = [this] { return active; };
        // A tap beside the page shows the page action column, unless its pointer-down
        // closed the column or went to a control, a comment card is open, or the
        // on-screen keyboard is shown.
        handlers.tapUpAllowed = [this] {
            const bool keyboard = QGuiApplication::inputMethod() && QGuiApplication::inputMethod()->isVisible();
            return !pageActionsDismissed && !pointerOnControl && !commentDraft && !keyboard;
        };
        handlers.showPageActions = [this] {
            if (!pageActionsShown)
                setState([this] { pageActionsShown = true; });
        };
        handlers.toggleCover = [this](const InkPtr& ink) {
            setState([ink] { ink->setRevealed(!ink->revealed()); });
        };
        handlers.beforeZoom = [this](QPointF) {
            if (!doubleTapZoom)
                return false;
            if (tapAnchor && !editedText) {
                // The first tap of the double tap may have left a dot: the page goes back
                // to how it was before that tap.
                setState([this] {
                    const auto* copy = std::get_if<NotePagePtr>(&*tapAnchor);
                    const bool samePage = copy && *copy && (*copy)->id == page()->id;
                    restoreTapInk();
                    if (samePage && !tapTexts.isEmpty())
                        page()->texts = tapTexts;
                    liveInk.reset();
                    contactPointer.reset();
                });
                tapAnchor.reset();
                tapTexts.clear();
                if (tapTimer)
                    tapTimer->stop();
                persist();
            }
            return true;
        };
        handlers.animateZoom = [this](const QTransform& target) {
            if (viewport_)
                viewport_->animateZoom(target);
            else
                canvas_->setViewTransform(target);
        };
        canvas_->setHandlers(std::move(handlers));
        // The canvas is built again after every setState.
        connect(this, &EditorScreenState::rebuilt, canvas_, [this] { buildCanvas(); });
    }

    PageCanvasInput input;
    input.pages = note()->pages;
    input.index = index;
    input.twoColumns = twoColumns;
    input.editing = editing;
    input.laserOn = tools_.laserOn();
    input.tool = tool;
    input.penKind = penKind;
    input.liveInk = liveInk;
    input.zoomPaneInk = zoomPaneInk;
    input.compassInk = compassInk;
    input.liveRepaint = liveRepaint;
    input.liveCache = liveCache();
    input.committedInk = &committedInk;
    input.selectionRect = selectionRect;
    input.lassoDrawing = !lassoPath.isEmpty();
    input.textEdited = editedText != nullptr;
    input.updated = note()->updated;
    input.pdfDocument = pdfDocument;
    input.previewsPaused = liveInk || zoomPaneInk || (contactPointer && tool == Tool::eraser);
    canvas_->build(std::move(input));

    const CanvasLayout& layout = canvas_->layout();
    maxPageWidth = layout.maxPageWidth;
    maxPageHeight = layout.maxPageHeight;
    fitScale = layout.fitScale;
    canvasSize = layout.canvasSize;
    pageScale = layout.pageScale;
    pageBoxNode = canvas_->pageBox();
}

}  // namespace notes
