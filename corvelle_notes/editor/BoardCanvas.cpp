/*
 * Draws the whiteboard from a cached image of paper, pattern and committed strokes, with the live
 * stroke painted over it on the way to the screen. ensureRaster compares the cache with the
 * board's current origin and scale, the widget's size and generation_, then reuses, shifts or
 * redraws it. Painting, renderView and the backdrop call it before they read the image. Board
 * points map to the view as point * scale + origin, and input goes straight to the board state.
 */
#include "editor/BoardCanvas.h"

#include "editor/WhiteboardScreen.h"

#include "corvelle_ui/input/PointerArea.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace notes {

BoardCanvas::BoardCanvas(WhiteboardScreenState* board, QWidget* parent) : QWidget(parent), board_(board) {
    setObjectName(QStringLiteral("whiteboard-canvas"));
    // Qt no longer clears the widget before painting, so paintEvent has to cover every pixel; the
    // raster's white fill makes that hold.
    setAttribute(Qt::WA_OpaquePaintEvent);
    series::PointerArea* area = series::PointerArea::attach(this);
    area->addListener(series::contactPhases(), [this](series::PointerEvent& event) {
        if (event.isDown())
            board_->start(event);
        else if (event.isMove())
            board_->move(event);
        else if (event.isEnd())
            board_->end(event);
    });
}

BoardCanvas::~BoardCanvas() = default;

void BoardCanvas::committedChanged() {
    // The new number no longer matches rasterGeneration_, so the next ensureRaster redraws in full
    // even if the view stands still.
    ++generation_;
    series::BackdropProvider::notifyChanged(this);
    update();
}

void BoardCanvas::liveChanged() {
    const InkPtr& live = board_->boardLiveInk;
    // With no live stroke there is no tail to measure, and an ended or dropped one may have left
    // ink anywhere, so the whole view is repainted.
    if (!live || live->points.isEmpty()) {
        lastLiveUpdate_ = rect();
        update();
        return;
    }
    // The newest points and the few before them, which the smoothing may still bend.
    const QList<QPointF>& points = live->points.items();
    const qsizetype from = std::max<qsizetype>(0, points.size() - 5);
    QRectF tail(points[from], QSizeF(0, 0));
    for (qsizetype i = from; i < points.size(); ++i)
        tail = tail.united(QRectF(points[i], QSizeF(0, 0)));
    // The margin is in board units and is scaled with the tail: a width of 3 gives 8 units, which
    // are 16 pixels at scale 2.
    const double grow = live->width() * 2 + 2;
    tail.adjust(-grow, -grow, grow, grow);
    const double scale = board_->boardScale;
    const QPointF origin = board_->boardOrigin;
    const QRectF screen(tail.topLeft() * scale + origin, tail.size() * scale);
    lastLiveUpdate_ = screen.toAlignedRect().adjusted(-2, -2, 2, 2).intersected(rect());
    update(lastLiveUpdate_);
}

QRectF BoardCanvas::visibleBoard() const {
    const double scale = board_->boardScale;
    // The inverse of the view's mapping: origin (-100, -50) at scale 2 puts board point (50, 25)
    // in the top left corner, and 800 pixels show 400 units.
    const QPointF topLeft = -board_->boardOrigin / scale;
    return QRectF(topLeft, QSizeF(width() / scale, height() / scale));
}

void BoardCanvas::ensureRaster() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    const QPointF origin = board_->boardOrigin;
    const double scale = board_->boardScale;
    // The origin is left out on purpose: if it alone differs, the old pixels are still right and
    // only lie in the wrong place.
    const bool sameContent = raster_.size() == pixels && rasterGeneration_ == generation_ &&
                             rasterScale_ == scale && raster_.devicePixelRatio() == ratio;
    if (sameContent && rasterOrigin_ == origin)
        return;
    ++rasterRenders_;
    // A pan by whole device pixels moves what the raster holds and draws only the strips
    // it uncovers.
    const QPointF shift = (origin - rasterOrigin_) * ratio;
    const QPoint whole = shift.toPoint();
    // A shift as large as the view leaves no overlap to keep, so it also takes the full redraw.
    if (sameContent && QPointF(whole) == shift && std::abs(whole.x()) < pixels.width() &&
        std::abs(whole.y()) < pixels.height()) {
        // Both images in device pixels while the old one is copied over.
        QImage moved(pixels, QImage::Format_ARGB32_Premultiplied);
        // At ratio 2 the old image would otherwise be drawn at half its pixel size and the copy
        // would not line up.
        raster_.setDevicePixelRatio(1);
        {
            QPainter painter(&moved);
            // The new image starts with undefined pixels, so the copy must replace them rather
            // than blend with them.
            painter.setCompositionMode(QPainter::CompositionMode_Source);
            painter.drawImage(whole, raster_);
        }
        // The ratio has to be back before drawRaster runs, since that paints in logical pixels.
        moved.setDevicePixelRatio(ratio);
        raster_ = std::move(moved);
        rasterOrigin_ = origin;
        // Shifting by (5, 0) keeps all but the leftmost 5 columns, which become the one strip to
        // draw.
        const QRect kept = QRect(whole, pixels).intersected(QRect(QPoint(), pixels));
        const QRegion uncovered = QRegion(QRect(QPoint(), pixels)).subtracted(kept);
        for (const QRect& strip : uncovered)
            drawRaster(QRectF(QPointF(strip.topLeft()) / ratio, QSizeF(strip.size()) / ratio));
        return;
    }
    if (raster_.size() != pixels)
        raster_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    raster_.setDevicePixelRatio(ratio);
    rasterGeneration_ = generation_;
    rasterOrigin_ = origin;
    rasterScale_ = scale;
    drawRaster(QRectF(QPointF(), QSizeF(size())));
}

void BoardCanvas::drawRaster(const QRectF& area) {
    QPainter painter(&raster_);
    // The clip protects the pixels around a strip that were just moved into place; strokes
    // crossing its border would otherwise be painted over them a second time.
    painter.setClipRect(area);
    // White comes first, so a board without a page still gives blank paper rather than old pixels.
    painter.fillRect(area, Qt::white);
    const NotePagePtr page = board_->page();
    if (!page)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(board_->boardOrigin);
    painter.scale(board_->boardScale, board_->boardScale);
    // The area in board units, so that pattern and scene are asked for this part alone.
    const QRectF visible((area.topLeft() - board_->boardOrigin) / board_->boardScale, area.size() / board_->boardScale);
    paintBoardPattern(painter, *page, visible, board_->boardScale);
    board_->scene().paint(painter, *page, visible, nullptr);
}

void BoardCanvas::paintLive(QPainter& painter) const {
    const InkPtr& live = board_->boardLiveInk;
    const NotePagePtr page = board_->page();
    if (!live || live->points.isEmpty() || !page)
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(board_->boardOrigin);
    painter.scale(board_->boardScale, board_->boardScale);
    BoardScene::paintDirect(painter, *page, live);
    painter.restore();
}

void BoardCanvas::paintEvent(QPaintEvent* event) {
    ensureRaster();
    QPainter painter(this);
    const QRect area = event->rect();
    const qreal ratio = raster_.devicePixelRatio();
    // The source rectangle is in the image's own pixels, the target in logical ones: x = 10 and
    // width 20 read from 20 and 40 at ratio 2.
    painter.drawImage(QRectF(area), raster_,
                      QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    painter.setClipRegion(event->region());
    paintLive(painter);
}

QImage BoardCanvas::renderView() {
    ensureRaster();
    // Painting on a copy keeps the live stroke out of the raster, where it would remain after the
    // stroke ends.
    QImage image = raster_.copy();
    QPainter painter(&image);
    paintLive(painter);
    return image;
}

void BoardCanvas::paintBackdrop(QPainter& painter, const QRectF& rect) {
    ensureRaster();
    const qreal ratio = raster_.devicePixelRatio();
    // The live stroke is left out here, in keeping with generation_, which moves only when
    // committed content changes.
    painter.drawImage(rect, raster_,
                      QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
}

void BoardCanvas::wheelEvent(QWheelEvent* event) {
    // Scrolling down (away from the content) zooms out.
    double dy = 0;
    // Pixel deltas are preferred where the device sends them; otherwise 120 angle units make one
    // notch. An angle of -120 gives +kWheelNotchPixels.
    if (!event->pixelDelta().isNull())
        dy = -event->pixelDelta().y();
    else
        dy = -event->angleDelta().y() / 120.0 * WhiteboardScreenState::kWheelNotchPixels;
    if (dy != 0)
        board_->wheel(event->position(), dy);
    // Accepted even without vertical movement, so a sideways scroll does not pass on to the parent
    // widget.
    event->accept();
}

}  // namespace notes
