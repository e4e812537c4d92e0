/*
 * Runs a zoom window in which the user writes enlarged on part of the page, and paints the frame
 * marking that part. A press in the window starts a live stroke in down(), move() extends it, and
 * up() either adds it to the page or drops it. While zoomPanePointer_ holds a pointer the pane
 * counts as writing, and then closing, moving the region and a second press are refused. place()
 * brings the window in line with this state, and WritingFocusPainter draws the region with
 * shortcuts for small repaints.
 */
#include "editor/WritingZoom.h"

#include "design/SafeInsets.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorDocument.h"
#include "editor/EditorObservables.h"
#include "editor/EditorRecording.h"
#include "editor/EditorTools.h"
#include "editor/PenKind.h"
#include "editor/WritingZoomWindow.h"

#include <QPainter>

namespace notes {

WritingZoom::WritingZoom(WritingZoomView view, QObject* parent) : QObject(parent), view_(std::move(view)) {}

bool WritingZoom::writing() const { return zoomPanePointer_.has_value(); }

void WritingZoom::setClaimWatch(std::function<void(bool writing)> watch) {
    claimWatch_.set(std::move(watch), writing());
}

// The pointer is set and cleared through this function, so that claimWatch_ gets the writing state
// from before and after each change.
void WritingZoom::setPanePointer(std::optional<qint64> pointer) {
    const bool was = writing();
    zoomPanePointer_ = pointer;
    claimWatch_.changed(was, writing());
}

// Unlike close(), this does not wait for a stroke to end: a live stroke is discarded without being
// added to the page, and the window is placed again at once.
void WritingZoom::closePane() {
    zoomPaneOpen_ = false;
    setPanePointer(std::nullopt);
    zoomPaneInk_.reset();
    place();
}

void WritingZoom::toggle() {
    // Closing goes through close(), so a toggle in the middle of a stroke leaves the pane open.
    if (zoomPaneOpen()) {
        close();
        return;
    }
    view_.change([&] { zoomPaneOpen_ = true; });
}

void WritingZoom::close() {
    if (writing())
        return;
    view_.change([&] { zoomPaneOpen_ = false; });
}

// Only the top left corner is stored. The rest is worked out on each call from the host's width
// and the page size, so it follows a resize or a page change.
QRectF WritingZoom::region() const {
    const NotePagePtr page = view_.document.page();
    return WritingZoomGeometry::region(zoomPanePosition_, view_.host.width(), QSizeF(page->width, page->height));
}

void WritingZoom::moveRegion(const QRectF& region) {
    // Moving the region during a stroke would change which part of the page the pen is over.
    if (writing())
        return;
    view_.change([&] { zoomPanePosition_ = region.topLeft(); });
}

void WritingZoom::down(const series::PointerEvent& event, QPointF point) {
    const WritingZoomView& e = view_;
    const NotePagePtr page = e.document.page();
    // These cases are refused silently. They come before the pen notice below, so a rejected palm
    // does not bring up a message.
    if (writing() || e.pointersDown() || e.aidContactActive() || e.busy() || e.audioReview() || !page->canWrite() ||
        e.rejectPalm(event) || (event.kind == series::PointerKind::Touch && e.stylusOnly()))
        return;
    if (!e.tools.writesFreehand()) {
        e.notice(kPenNotice);
        return;
    }
    // Paused only after the last early return, so a refused press leaves no pause behind. up()
    // resumes the queue.
    if (EditorHandwriting* queue = e.handwriting())
        queue->pause();
    EditorRecording* session = e.recording();
    const bool recording = session && session->recording();
    if (session)
        session->visitPage(page->id);
    // Taken before the stroke exists; up() finishes the checkpoint and says whether the stroke was
    // cancelled.
    e.checkpointInk();
    const WritingZoomSample sample = e.sample(event);
    e.change([&] {
        setPanePointer(event.pointer);
        // Points, pressures and nibs each start with one entry, and move() adds one to each, so
        // the three lists keep equal lengths. The audio fields stay empty unless a recording is
        // running.
        zoomPaneInk_ = std::make_shared<Ink>(
            QList<QPointF>{point}, e.tools.penColor(), e.tools.penWidth(),
            InkOptions{.z = page->nextZ(),
                       .layerId = page->activeLayerId,
                       .penStyle = penKindName(e.tools.penKind()),
                       .smooth = true,
                       .linePattern = lineStyleName(e.tools.linePattern()),
                       .pressures = {sample.widthPressure},
                       .nibs = {sample.nib},
                       .marker = e.tools.highlights(),
                       .cover = e.tools.covers(),
                       .audioId = recording ? session->recordingId() : std::nullopt,
                       .audioMs = recording ? session->elapsedMs() : std::nullopt});
    });
}

void WritingZoom::move(const series::PointerEvent& event, QPointF point) {
    const WritingZoomView& e = view_;
    // Only the pointer that began the stroke may extend it. An empty zoomPanePointer_ equals no
    // pointer id, so moves without a press are ignored.
    if (zoomPanePointer_ != event.pointer || !zoomPaneInk_)
        return;
    const WritingZoomSample sample = e.sample(event);
    zoomPaneInk_->points.add(point);
    zoomPaneInk_->pressures.add(sample.widthPressure);
    zoomPaneInk_->nibs.add(sample.nib);
    // A new point only asks for a repaint of the live stroke and does not go through view_.change.
    if (RepaintCounter* repaint = e.liveRepaint())
        repaint->bump();
}

void WritingZoom::up(const series::PointerEvent& event, bool cancelled) {
    const WritingZoomView& e = view_;
    if (zoomPanePointer_ != event.pointer || !zoomPaneInk_)
        return;
    // This copy of the shared pointer keeps the stroke alive after zoomPaneInk_ is reset, for the
    // handwriting queue below.
    const InkPtr stroke = zoomPaneInk_;
    // Adding the finished stroke and dropping the live one happen within one change, so the stroke
    // passes from window to page in a single step.
    e.change([&] {
        if (!cancelled)
            e.addInk(stroke);
        setPanePointer(std::nullopt);
        zoomPaneInk_.reset();
    });
    e.finishInkCheckpoint(cancelled);
    EditorHandwriting* queue = e.handwriting();
    if (!cancelled) {
        // Marker and cover strokes are kept on the page but not queued as handwriting.
        if (queue && queue->enabled() && !stroke->marker() && !stroke->cover())
            queue->add(e.document.page(), stroke);
        e.persistLater();
    }
    // Resumed for cancelled strokes as well, since down() paused the queue for both outcomes.
    if (queue)
        queue->resume();
}

void WritingZoom::place() {
    const WritingZoomView& e = view_;
    if (!e.tools.editing() || !zoomPaneOpen()) {
        if (window_)
            window_->hide();
        return;
    }
    // The window is made the first time it is needed and afterwards only hidden and shown.
    if (!window_) {
        // The window is a child of the host, not of this object, and may outlive it. The guarded
        // pointer turns its callbacks into no-ops in that case.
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
        window_ = new WritingZoomWindow(std::move(handlers), &e.host);
    }
    WritingZoomWindowContent content;
    content.page = e.document.page();
    content.revision = e.saveRevision();
    content.region = region();
    content.live = zoomPaneInk_;
    content.repaint = e.liveRepaint();
    content.document = e.document.pdfDocument();
    content.leftHanded = e.leftHanded();
    content.writing = writing();
    const QSizeF editor(e.host.size());
    const double width = WritingZoomGeometry::windowWidth(editor.width());
    // The order matters: width and content are set first because the size hint read next supplies
    // the height from which the pane's place is worked out.
    window_->setFixedWidth(int(std::lround(width)));
    window_->setContent(content);
    const double height = window_->sizeHint().height();
    const QRectF pane =
        WritingZoomGeometry::pane(editor, deviceSafeInsets(&e.host).bottom(), content.leftHanded, height);
    window_->setGeometry(pane.toRect());
    window_->show();
    window_->raise();
}

// --- the frame on the page ----------------------------------------------------------------------

WritingFocusPainter::WritingFocusPainter() { setPointerPolicy(series::PointerPolicy::Ignore); }

void WritingFocusPainter::set(const QRectF& region, QSizeF pageSize, QSizeF boxSize, const QColor& color) {
    const QRectF box(QPointF(), boxSize);
    // Setting the same values again causes no repaint.
    if (region == region_ && pageSize == pageSize_ && color == color_ && box == bounds())
        return;
    region_ = region;
    pageSize_ = pageSize;
    color_ = color;
    setBounds(box);
    markNeedsPaint();
}

void WritingFocusPainter::paint(QPainter& painter, const series::CanvasPaintContext& context) {
    // Also prevents a division by zero in the scale below.
    if (pageSize_.isEmpty())
        return;
    // Maps page units to the box: a 600 x 800 page in a 300 x 400 box scales by 0.5 both ways.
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
        // With a device scale of 2 and a box scale of 0.5, toDevice is 1 and the fringe is 2 page
        // units. The page width stands in when the scale is not positive, which avoids dividing by
        // zero.
        const double fringe = toDevice > 0 ? 2 / toDevice : pageSize_.width();
        // The 1 is half the outline's width of 2. With a fringe of 2, a clip more than 3 units
        // outside the region needs no painting.
        const double outside = 1 + fringe;
        if (!clip.intersects(region_.adjusted(-outside, -outside, outside, outside)))
            return;
        // Corner radius 4, half the outline 1, then the fringe: with a fringe of 2 the inset is 7,
        // so a 200 x 100 region has a plain interior of 186 x 86.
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
                // The extra pixel on each side is cut off by the painter's clip, which is why this
                // path requires one.
                painter.fillRect(around.adjusted(-1, -1, 1, 1), fill);
                painter.restore();
                return;
            }
            // Without a clip on the painter nothing would confine whole-pixel filling, so the
            // region itself is filled in page units.
            painter.setRenderHint(QPainter::Antialiasing, true);
            painter.setTransform(toBox, true);
            painter.fillRect(region_, fill);
            painter.restore();
            return;
        }
    }
    // The full frame, for a clip that touches the outline or when no local clip is given. Pen
    // width and corner radius are in page units, so at a box scale of 0.5 the outline is 1 box
    // unit wide.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(toBox, true);
    painter.setBrush(fill);
    painter.setPen(QPen(color_, 2));
    painter.drawRoundedRect(region_, 4, 4);
    painter.restore();
}

}  // namespace notes
