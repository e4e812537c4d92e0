#pragma once

// The vertical width slider beside the page: a narrow glass capsule with the width
// written at its top, a wedge that widens upward and a round thumb. Dragging or tapping
// the track sets the width linearly from 1 (bottom) to the maximum (top). The control
// keeps no state of its own: it shows the width it is given and reports new widths.

#include <QWidget>

#include <functional>
#include <optional>

namespace notes {

class GlassCapsule;

struct PenWidthControlOptions {
    double width = 3;
    // The largest width; the smallest is always 1.
    double maximum = 20;
    // The capsule's height without the extra control.
    double trackHeight = 180;
    // Shown in the bottom 48 px of the capsule (taken over by the control).
    QWidget* extraControl = nullptr;
    // The wedge and thumb colour; none: the theme's primary colour.
    std::optional<QRgb> color;
    // An opaque capsule instead of glass.
    bool solid = false;
    std::function<void()> onStart;
    std::function<void(double)> onChanged;
    std::function<void()> onEnd;
};

class PenWidthControl : public QWidget {
    Q_OBJECT
public:
    using Options = PenWidthControlOptions;
    static constexpr double kWidth = 52;
    static constexpr double kExtraHeight = 48;
    static constexpr double kTrackTop = 38;
    static constexpr double kTrackBottom = 16;
    static constexpr double kTrackSide = 5;
    static constexpr double kThumb = 24;
    static inline const QString kLabel = QStringLiteral("ペンの太さ");

    explicit PenWidthControl(Options options, QWidget* parent = nullptr);

    void setOptions(Options options);
    const Options& options() const { return options_; }

    // The box: 52 x (track height, plus 48 with an extra control).
    QSizeF boxSize() const;
    // The track in the control's coordinates: always track height - 54 tall.
    QRectF trackRect() const;
    // The thumb's centre for the width shown.
    QPointF thumbCentre() const;
    // The width for a pointer height measured from the track's top.
    double widthAt(double y) const;
    // "N.N pt".
    static QString valueText(double width);
    QString widthText() const;

    // Steps from assistive technology: start, the width +-1 clamped, end.
    void increase();
    void decrease();

    // The pointer bracket and the width for a point in the control's coordinates.
    void pointerDown(QPointF point);
    void pointerMove(QPointF point);
    void pointerUp();

    QSize sizeHint() const override;

    // Draws the value, the wedge and the thumb; the control's face, a child above the
    // glass, paints with it.
    void paintFace(QPainter& p) const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void step(double delta);
    void relayout();
    QRgb colorOf() const;

    Options options_;
    GlassCapsule* capsule_ = nullptr;
    QWidget* face_ = nullptr;
    bool tracking_ = false;
};

}  // namespace notes
