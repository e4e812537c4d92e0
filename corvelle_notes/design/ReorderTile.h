#pragma once

// One tile of the page grid: its content, the hover border while another tile's drag
// passes over it, and the drag itself (a long press starts it; the tile follows the
// pointer, scrolls the grid near its edges and closes the peek once it really moves).

#include <QPixmap>
#include <QPointF>
#include <QPointer>
#include <QTimer>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QLabel;

namespace notes {

class AnimatedPageGrid;

class ReorderTile : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLongPressMs = 350;
    static constexpr double kPeekCloseDistance = 12;
    static constexpr int kAutoScrollMs = 16;
    static constexpr double kAutoScrollZone = 64;
    static constexpr double kAutoScrollStep = 12;
    static constexpr quint32 kHoverBorder = 0xFF72988A;

    ReorderTile(AnimatedPageGrid* grid, QString id, QWidget* content, QWidget* parent = nullptr);
    ~ReorderTile() override;

    const QString& id() const { return id_; }
    QWidget* content() const { return content_; }
    // Replaces the content (the old one is deleted).
    void setContent(QWidget* content);
    bool dragging() const { return dragging_; }
    bool hovered() const { return hovered_; }
    void setHovered(bool hovered);
    // The distance the drag has moved since it started.
    double distanceMoved() const { return distance_; }

    // Drag steps (the mouse drives them; tests may call them directly).
    void startDrag(QPointF globalPosition);
    void update(QPointF globalPosition);
    using QWidget::update;
    // Ends the drag: dropped inside the grid (on a tile or between tiles) or not.
    void release(QPointF globalPosition);
    void stop();

    // The auto-scroll speed for a pointer at height y inside a scroll view of height h.
    static double autoScrollSpeed(double y, double height);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void autoScroll();
    void showDragImage();
    void moveDragImage();

    QPointer<AnimatedPageGrid> grid_;
    QString id_;
    QWidget* content_ = nullptr;
    QGraphicsOpacityEffect* fade_ = nullptr;
    bool dragging_ = false;
    bool hovered_ = false;
    QTimer longPress_;
    QTimer autoScroll_;
    QPointF pressGlobal_;
    QPointF grabOffset_;
    Qt::MouseButton pressButton_ = Qt::NoButton;
    Qt::KeyboardModifiers pressModifiers_;
    bool pressed_ = false;
    std::optional<QPointF> lastGlobal_;
    double distance_ = 0;
    std::function<void()> dismissPeek_;
    QPointer<QLabel> dragImage_;
};

}  // namespace notes
