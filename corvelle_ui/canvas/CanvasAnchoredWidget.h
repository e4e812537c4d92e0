#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

class QWidget;

namespace series {

class CanvasHost;
class CanvasNode;

// Keeps an upright, screen-sized child widget of a canvas host (an object toolbar, the
// selection actions) at a point of a node: the widget's top-left corner lies at the
// anchor's place on screen plus a screen offset. The host places it again whenever the
// view or a node transform changes, never while painting. A clamped widget is shifted
// so that it stays inside the host's control viewport: left edge first, then the right;
// top edge first, then the bottom.
//
// The object is a child of the widget and dies with it.
class CanvasAnchoredWidget : public QObject {
    Q_OBJECT
public:
    CanvasAnchoredWidget(CanvasHost* host, QWidget* widget);
    ~CanvasAnchoredWidget() override;

    QWidget* widget() const { return widget_; }
    CanvasHost* host() const { return host_; }

    // The anchor in the coordinates of a node (the root when none).
    void setAnchor(const QPointF& point, CanvasNode* node = nullptr);
    QPointF anchor() const { return anchor_; }
    CanvasNode* anchorNode() const { return node_; }
    void setScreenOffset(const QPointF& offset);
    QPointF screenOffset() const { return offset_; }
    void setClamped(bool clamped);
    bool isClamped() const { return clamped_; }

    // Where the widget's rectangle goes, in host coordinates.
    QRectF placement() const;
    void place();

    // The move that brings a rectangle inside a viewport (zero when it fits).
    static QPointF clampShift(const QRectF& rect, const QRectF& viewport);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend class CanvasHost;
    void nodeDetached(CanvasNode* node);

    QPointer<CanvasHost> host_;
    QWidget* widget_;
    QPointF anchor_;
    CanvasNode* node_ = nullptr;
    QPointF offset_;
    bool clamped_ = true;
};

}  // namespace series
