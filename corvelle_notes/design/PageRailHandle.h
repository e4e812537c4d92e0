#pragma once

// The strip beside the editor's page rail: a tap opens or closes the rail, a horizontal
// drag resizes it (or closes it, as the editor decides when the drag ends).
//
// `PageRailGrip` draws the strip: 12.6 wide, filled with the rail's background, with a
// centred bar 2.8 x 52 (corner radius 4) in the bar colour. It takes no pointer input.
//
// `PageRailHandle` is 12.6 wide while the rail is open and 44 while it is closed. The grip
// lies against the edge next to the rail (left when the rail is on the left, right when the
// rail is on the right) over the full height. Above it a touch area keyed
// "page-rail-resizer" spans the whole width: 88 high and centred while the rail is closed,
// the full height while it is open. It takes taps and horizontal drags (the drag starts at
// the pointer-down position) and is announced as a button "ページ一覧を開く" (closed) or
// "ページ一覧を閉じる" (open).

#include <QColor>
#include <QWidget>

#include <functional>

namespace series {
struct DragDetails;
class DragRecognizer;
class TapRecognizer;
}

namespace notes {

class PageRailGrip : public QWidget {
    Q_OBJECT
public:
    static constexpr double kWidth = 12.6;
    static constexpr double kBarWidth = 2.8;
    static constexpr double kBarHeight = 52;
    static constexpr double kBarRadius = 4;

    explicit PageRailGrip(QColor barColor = Qt::black, QColor background = Qt::white,
                          QWidget* parent = nullptr);

    void setBarColor(QColor color);
    void setBackground(QColor color);
    QColor barColor() const { return bar_; }
    QColor background() const { return background_; }
    // Where the strip lies inside the widget (the widget may be a little wider than the
    // strip's 12.6: the strip then hugs `alignRight` or the left edge).
    void setAlignRight(bool right);
    bool alignRight() const { return alignRight_; }

    // The painted strip and bar in widget coordinates.
    QRectF stripRect() const;
    QRectF barRect() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor bar_;
    QColor background_;
    bool alignRight_ = false;
};

class PageRailHandle : public QWidget {
    Q_OBJECT
public:
    static constexpr double kOpenWidth = 12.6;
    static constexpr double kClosedWidth = 44;
    static constexpr double kClosedTouchHeight = 88;
    static constexpr const char* kResizerKey = "page-rail-resizer";
    static constexpr const char* kLayerKey = "page-rail-handle-layer";
    static inline const QString kOpenLabel = QStringLiteral("ページ一覧を開く");
    static inline const QString kCloseLabel = QStringLiteral("ページ一覧を閉じる");

    // Drag positions are local to the touch area; `dragCancel` follows only a started drag.
    struct Callbacks {
        std::function<void()> tap;
        std::function<void(const series::DragDetails&)> dragStart;
        std::function<void(const series::DragDetails&)> dragUpdate;
        std::function<void(const series::DragDetails&)> dragEnd;
        std::function<void()> dragCancel;
    };

    explicit PageRailHandle(QWidget* parent = nullptr);
    ~PageRailHandle() override;

    // The handle's logical width for a rail state: 12.6 open, 44 closed. The widget itself
    // is this width rounded up to whole pixels.
    static double widthFor(bool open) { return open ? kOpenWidth : kClosedWidth; }
    double handleWidth() const { return widthFor(open_); }

    void setOpen(bool open);
    bool isOpen() const { return open_; }
    void setRailOnRight(bool right);
    bool railOnRight() const { return railOnRight_; }
    void setBarColor(QColor color);
    void setBackground(QColor color);
    void setCallbacks(Callbacks callbacks);
    const Callbacks& callbacks() const { return callbacks_; }

    PageRailGrip* grip() const { return grip_; }
    // The touch area (object name "page-rail-resizer").
    QWidget* resizer() const { return resizer_; }

    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyState();
    void layoutLayers();

    PageRailGrip* grip_ = nullptr;
    QWidget* resizer_ = nullptr;
    series::TapRecognizer* tap_ = nullptr;
    series::DragRecognizer* drag_ = nullptr;
    Callbacks callbacks_;
    bool open_ = false;
    bool railOnRight_ = false;
    bool dragging_ = false;
};

}  // namespace notes
