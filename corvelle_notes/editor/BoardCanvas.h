#pragma once

// The painted board of the whiteboard: white paper, the page's pattern and the committed
// strokes in a retained raster of the view, and the live stroke over it. The raster is
// drawn again only when the view (origin, scale, size) or the committed content changes,
// so a pen sample repaints the live stroke's new tail and nothing else; a pan by whole
// pixels moves the raster and draws only the strips it uncovers. Pointers go to
// the board's start, move and end; the mouse wheel zooms.

#include "corvelle_ui/glass/BackdropProvider.h"

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QWidget>

namespace notes {

class WhiteboardScreenState;

class BoardCanvas : public QWidget, public series::BackdropProvider {
    Q_OBJECT
public:
    explicit BoardCanvas(WhiteboardScreenState* board, QWidget* parent = nullptr);
    ~BoardCanvas() override;

    // The committed strokes or the paper changed: the raster is drawn again.
    void committedChanged();
    // The live stroke grew: repaints its last few points.
    void liveChanged();

    // The visible board rectangle for the current view.
    QRectF visibleBoard() const;
    // Paints the whole view as the screen shows it (raster and live stroke) into an image.
    QImage renderView();
    // The rectangle the last live change repainted (the whole view when it had none).
    QRect lastLiveUpdate() const { return lastLiveUpdate_; }
    // How many times the raster was drawn, for tests and benchmarks.
    int rasterRenders() const { return rasterRenders_; }
    // Brings the raster up to date with the view (what a frame does first).
    void ensureRaster();

    void paintBackdrop(QPainter& painter, const QRectF& rect) override;
    quint64 backdropGeneration() const override { return generation_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void paintLive(QPainter& painter) const;
    // Draws paper, pattern and committed strokes of a part of the view (logical pixels)
    // into the raster.
    void drawRaster(const QRectF& area);

    WhiteboardScreenState* board_;
    QImage raster_;
    quint64 generation_ = 1;
    quint64 rasterGeneration_ = 0;
    QPointF rasterOrigin_;
    double rasterScale_ = 0;
    int rasterRenders_ = 0;
    QRect lastLiveUpdate_;
};

}  // namespace notes
