#include "editor/WritingZoom.h"

#include "design/SafeInsets.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorRecording.h"
#include "editor/EditorScreenState.h"
#include "editor/PenKind.h"
#include "editor/PointerRouter.h"
#include "editor/WritingZoomWindow.h"

#include <QPainter>

namespace notes {

WritingZoom::WritingZoom(EditorScreenState& editor) : QObject(&editor), editor_(editor) {}

bool WritingZoom::writing() const { return zoomPanePointer_.has_value(); }

void WritingZoom::closePane() {
    zoomPaneOpen_ = false;
    zoomPanePointer_.reset();
    zoomPaneInk_.reset();
    place();
}

void WritingZoom::toggle() {
    if (isOpen()) {
        close();
        return;
    }
    editor_.setState([&] { zoomPaneOpen_ = true; });
}

void WritingZoom::close() {
    if (writing())
        return;
    editor_.setState([&] { zoomPaneOpen_ = false; });
}

QRectF WritingZoom::region() const {
    const NotePagePtr page = editor_.page();
    return WritingZoomGeometry::region(zoomPanePosition_, editor_.width(), QSizeF(page->width, page->height));
}

void WritingZoom::moveRegion(const QRectF& region) {
    if (writing())
        return;
    editor_.setState([&] { zoomPanePosition_ = region.topLeft(); });
}

void WritingZoom::down(const series::PointerEvent& event, QPointF point) {
    EditorScreenState& e = editor_;
    const NotePagePtr page = e.page();
    if (writing() || e.pointerRouter().contactPointer() || e.aidContactActive() || !e.pointerRouter().pointerPositions().isEmpty() ||
        e.busy() || e.chromeState().audioReview() || !page->canWrite() || e.pointerRouter().rejectPalm(event) ||
        (event.kind == series::PointerKind::Touch && e.stylusOnly()))
        return;
    if (!e.tools().writesFreehand()) {
        e.notice(kPenNotice);
        return;
    }
    if (EditorHandwriting* queue = e.autoHandwritingQueue())
        queue->pause();
    const bool recording = e.recordingSession() && e.recordingSession()->recording();
    if (e.recordingSession())
        e.recordingSession()->visitPage(page->id);
    e.checkpointInk();
    series::PointerEvent sample = event;
    const double pressure = e.eventPressure(sample);
    e.setState([&] {
        zoomPanePointer_ = event.pointer;
        zoomPaneInk_ = std::make_shared<Ink>(
            QList<QPointF>{point}, e.tools().penColor(), e.tools().penWidth(),
            InkOptions{.z = page->nextZ(),
                       .layerId = page->activeLayerId,
                       .penStyle = penKindName(e.tools().penKind()),
                       .smooth = true,
                       .linePattern = lineStyleName(e.tools().linePattern()),
                       .pressures = {pressure},
                       .nibs = {e.eventNib(event)},
                       .marker = e.tools().highlights(),
                       .cover = e.tools().covers(),
                       .audioId = recording ? e.recordingSession()->recordingId() : std::nullopt,
                       .audioMs = recording ? e.recordingSession()->elapsedMs() : std::nullopt});
    });
}

void WritingZoom::move(const series::PointerEvent& event, QPointF point) {
    EditorScreenState& e = editor_;
    if (zoomPanePointer_ != event.pointer || !zoomPaneInk_)
        return;
    series::PointerEvent sample = event;
    zoomPaneInk_->points.add(point);
    zoomPaneInk_->pressures.add(e.eventPressure(sample));
    zoomPaneInk_->nibs.add(e.eventNib(event));
    if (e.liveRepaint())
        e.liveRepaint()->bump();
}

void WritingZoom::up(const series::PointerEvent& event, bool cancelled) {
    EditorScreenState& e = editor_;
    if (zoomPanePointer_ != event.pointer || !zoomPaneInk_)
        return;
    const InkPtr stroke = zoomPaneInk_;
    e.setState([&] {
        if (!cancelled)
            e.addInk(stroke);
        zoomPanePointer_.reset();
        zoomPaneInk_.reset();
    });
    e.finishInkCheckpoint(cancelled);
    EditorHandwriting* queue = e.autoHandwritingQueue();
    if (!cancelled) {
        if (queue && queue->enabled() && !stroke->marker() && !stroke->cover())
            queue->add(e.page(), stroke);
        e.persist(EditorScreenState::PersistOptions{.defer = true});
    }
    if (queue)
        queue->resume();
}

void WritingZoom::place() {
    EditorScreenState& e = editor_;
    if (!e.tools().editing() || !isOpen()) {
        if (window_)
            window_->hide();
        return;
    }
    if (!window_) {
        QPointer<WritingZoom> self(this);
        WritingZoomWindowHandlers handlers;
        handlers.onRegion = [self](const QRectF& region) {
            if (self)
                self->moveRegion(region);
        };
        handlers.onClose = [self] {
            if (self)
                self->close();
        };
        handlers.onDown = [self](const series::PointerEvent& event, QPointF point) {
            if (self)
                self->down(event, point);
        };
        handlers.onMove = [self](const series::PointerEvent& event, QPointF point) {
            if (self)
                self->move(event, point);
        };
        handlers.onUp = [self](const series::PointerEvent& event, bool cancelled) {
            if (self)
                self->up(event, cancelled);
        };
        window_ = new WritingZoomWindow(std::move(handlers), &e);
    }
    WritingZoomWindowContent content;
    content.page = e.page();
    content.revision = e.saves().saveRevision();
    content.region = region();
    content.live = zoomPaneInk_;
    content.repaint = e.liveRepaint();
    content.document = e.document().pdfDocument();
    content.leftHanded = e.leftWritingHand();
    content.writing = writing();
    const QSizeF editor(e.size());
    const double width = WritingZoomGeometry::windowWidth(editor.width());
    window_->setFixedWidth(int(std::lround(width)));
    window_->setContent(content);
    const double height = window_->sizeHint().height();
    const QRectF pane =
        WritingZoomGeometry::pane(editor, deviceSafeInsets(&e).bottom(), content.leftHanded, height);
    window_->setGeometry(pane.toRect());
    window_->show();
    window_->raise();
}

// --- the frame on the page ----------------------------------------------------------------------

WritingFocusPainter::WritingFocusPainter() { setPointerPolicy(series::PointerPolicy::Ignore); }

void WritingFocusPainter::set(const QRectF& region, QSizeF pageSize, QSizeF boxSize, const QColor& color) {
    const QRectF box(QPointF(), boxSize);
    if (region == region_ && pageSize == pageSize_ && color == color_ && box == bounds())
        return;
    region_ = region;
    pageSize_ = pageSize;
    color_ = color;
    setBounds(box);
    markNeedsPaint();
}

void WritingFocusPainter::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    if (pageSize_.isEmpty())
        return;
    const QTransform toBox =
        QTransform::fromScale(bounds().width() / pageSize_.width(), bounds().height() / pageSize_.height());
    QColor fill = color_;
    fill.setAlphaF(0.12f);
    // A repaint of a small part (the stroke written in the window goes on inside the
    // region) needs no outline when it lies clear of it: away from the frame, or inside
    // it beyond the corners and the outline's half width, where only the fill shows.
    if (!context.localClip.isEmpty() && toBox.isInvertible()) {
        const QRectF clip = toBox.inverted().mapRect(context.localClip);
        // Two device pixels in page units, for the anti-aliased fringe.
        const double toDevice = context.deviceScale * toBox.m11();
        const double fringe = toDevice > 0 ? 2 / toDevice : pageSize_.width();
        const double outside = 1 + fringe;
        if (!clip.intersects(region_.adjusted(-outside, -outside, outside, outside)))
            return;
        const double inset = 4 + 1 + fringe;
        if (region_.adjusted(inset, inset, -inset, -inset).contains(clip)) {
            painter.save();
            if (painter.hasClipping()) {
                // Every pixel the painter's clip lets through lies wholly inside the fill: a
                // plain fill of whole pixels around the clip lays down the colour the
                // antialiased fill of the region does there, without tracing its edges.
                const QRect around = painter.worldTransform().mapRect(context.localClip).toAlignedRect();
                painter.resetTransform();
                painter.setRenderHint(QPainter::Antialiasing, false);
                painter.fillRect(around.adjusted(-1, -1, 1, 1), fill);
                painter.restore();
                return;
            }
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setTransform(toBox, true);
            painter.fillRect(region_, fill);
            painter.restore();
            return;
        }
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(toBox, true);
    painter.setBrush(fill);
    painter.setPen(QPen(color_, 2));
    painter.drawRoundedRect(region_, 4, 4);
    painter.restore();
}

}  // namespace notes
