#pragma once

#include "ink/LiveInkCache.h"
#include "model/Ink.h"

#include <QSizeF>
#include <QWidget>

class QGraphicsOpacityEffect;

namespace notes {

class LiveInkPart;

// Shows the stroke being written above the page through a LiveInkCache. The finished
// prefix and the tail are separate child widgets: the prefix keeps its rasterised
// pictures and draws them again only when a new picture was recorded (and then only the
// new ones); the tail is drawn on every change. A translucent stroke is drawn opaque
// inside one opacity group clipped to the stroke's bounds, so its overlapping pieces do
// not darken; a stroke that blends with the paper (marker, translucent permanent pen)
// is painted whole, multiplied onto the page beneath.
//
// The view is for one stroke: the owner makes a new one when the live stroke changes
// identity and calls schedule() whenever the stroke's points change. The widget fills
// its parent's page area; pageSize is the page's size in page units.
class LiveInkLayer : public QWidget {
    Q_OBJECT
public:
    LiveInkLayer(InkPtr ink, QSizeF pageSize, QWidget* parent = nullptr);
    ~LiveInkLayer() override;

    // A new configuration of the view: another page size, or the same stroke object.
    void setPageSize(QSizeF pageSize);
    const InkPtr& ink() const { return ink_; }
    QSizeF pageSize() const { return pageSize_; }

    const LiveInkCache& cache() const { return cache_; }
    // Raised when the cache recorded new pictures or restarted, and on every change.
    qint64 prefixTick() const { return prefixTick_; }
    qint64 tailTick() const { return tailTick_; }
    // How often the prefix was rasterised (whole or new pictures only).
    qint64 prefixRasterisations() const;

public Q_SLOTS:
    // The stroke's points changed: brings the cache up to date and repaints the tail,
    // and the prefix when a picture was recorded.
    void schedule();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class LiveInkPart;
    void layOut();
    QRect boundsClip() const;

    InkPtr ink_;
    QSizeF pageSize_;
    LiveInkCache cache_;
    qint64 prefixTick_ = 0;
    qint64 tailTick_ = 0;
    QWidget* group_ = nullptr;
    LiveInkPart* prefix_ = nullptr;
    LiveInkPart* tail_ = nullptr;
    LiveInkPart* highlight_ = nullptr;
    QGraphicsOpacityEffect* opacity_ = nullptr;
};

}  // namespace notes
