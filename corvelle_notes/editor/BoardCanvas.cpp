#include "editor/BoardCanvas.h"

#include "editor/WhiteboardScreen.h"

#include "corvelle_ui/input/PointerArea.h"

#include <QPaintEvent>
#include <QPainter>
#include <QWheelEvent>

#include <algorithm>

namespace notes {

BoardCanvas::BoardCanvas(WhiteboardScreenState* board, QWidget* parent) : QWidget(parent), board_(board) {
    setObjectName(QStringLiteral("whiteboard-canvas"));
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
    ++generation_;
    series::BackdropProvider::notifyChanged(this);
    update();
}

void BoardCanvas::liveChanged() {
    const InkPtr& live = board_->boardLiveInk;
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
    const QPointF topLeft = -board_->boardOrigin / scale;
    return QRectF(topLeft, QSizeF(width() / scale, height() / scale));
}

void BoardCanvas::ensureRaster() {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty())
        return;
    if (raster_.size() == pixels && rasterGeneration_ == generation_ && rasterOrigin_ == board_->boardOrigin &&
        rasterScale_ == board_->boardScale && raster_.devicePixelRatio() == ratio)
        return;
    if (raster_.size() != pixels)
        raster_ = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    raster_.setDevicePixelRatio(ratio);
    raster_.fill(Qt::white);
    rasterGeneration_ = generation_;
    rasterOrigin_ = board_->boardOrigin;
    rasterScale_ = board_->boardScale;
    ++rasterRenders_;
    const NotePagePtr page = board_->page();
    if (!page)
        return;
    QPainter painter(&raster_);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(board_->boardOrigin);
    painter.scale(board_->boardScale, board_->boardScale);
    const QRectF visible = visibleBoard();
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
    painter.drawImage(QRectF(area), raster_,
                      QRectF(area.x() * ratio, area.y() * ratio, area.width() * ratio, area.height() * ratio));
    painter.setClipRegion(event->region());
    paintLive(painter);
}

QImage BoardCanvas::renderView() {
    ensureRaster();
    QImage image = raster_.copy();
    QPainter painter(&image);
    paintLive(painter);
    return image;
}

void BoardCanvas::paintBackdrop(QPainter& painter, const QRectF& rect) {
    ensureRaster();
    const qreal ratio = raster_.devicePixelRatio();
    painter.drawImage(rect, raster_,
                      QRectF(rect.x() * ratio, rect.y() * ratio, rect.width() * ratio, rect.height() * ratio));
}

void BoardCanvas::wheelEvent(QWheelEvent* event) {
    // Scrolling down (away from the content) zooms out.
    double dy = 0;
    if (!event->pixelDelta().isNull())
        dy = -event->pixelDelta().y();
    else
        dy = -event->angleDelta().y() / 120.0 * WhiteboardScreenState::kWheelNotchPixels;
    if (dy != 0)
        board_->wheel(event->position(), dy);
    event->accept();
}

}  // namespace notes
