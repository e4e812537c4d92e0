#pragma once

// The slider of the editor chrome and the pen dock: a horizontal slider whose upright
// pill thumb grows while dragged, and which gives a selection click each time the value
// passes a step (at most one click per 35 ms).

#include "corvelle_ui/motion/AnimatedValue.h"

#include <QPointF>
#include <QSizeF>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QPainter;

namespace series {
class DragRecognizer;
class TapRecognizer;
}

namespace notes {

// The slider's thumb: an upright rounded rectangle with a soft shadow, filled white, and
// grown by a quarter (a factor of 1.24) while the slider is dragged.
class NotesSliderThumb {
public:
    // The room the thumb asks of the slider: 34 wide (half of it on either end of the
    // track) and 24 high. The thumb it paints stands upright, 24 wide and 34 high
    // (shapeRect); the two differ on purpose and are not a swapped pair.
    static QSizeF preferredSize() { return QSizeF(34, 24); }
    // 1 at rest, 1.24 at full activation.
    static double scaleFor(double activation) { return 1 + 0.24 * activation; }
    // The shape around `centre` at `activation` (0..1).
    static QRectF shapeRect(QPointF centre, double activation);
    static double cornerRadius(double activation) { return 11 * scaleFor(activation); }
    static void paint(QPainter& painter, QPointF centre, double activation);
};

struct NotesHapticSliderOptions {
    double value = 0;
    double minimum = 0;
    double maximum = 1;
    // Unset: 0.1 when the range is above 1, else 0.01.
    std::optional<double> step;
    // The value as assistive technology reads it; unset: the value as a number.
    std::function<QString(double)> formatter;
    // Called with every new value; without it the slider is disabled.
    std::function<void(double)> onChanged;
    // Called with the value when the user lets go: a drag or tap ends, or a key step.
    std::function<void(double)> onChangeEnd;
};

class NotesHapticSlider : public QWidget {
    Q_OBJECT
public:
    using Options = NotesHapticSliderOptions;
    // Milliseconds from any fixed origin.
    using Clock = std::function<qint64()>;

    static constexpr int kHeight = 48;
    static constexpr double kTrackHeight = 4;
    // The gap that must have passed (more than it, in whole milliseconds) for another click.
    static constexpr qint64 kClickGapMs = 34;
    static constexpr int kActivationMs = 100;

    explicit NotesHapticSlider(Options options, QWidget* parent = nullptr);
    ~NotesHapticSlider() override;

    void setOptions(Options options);
    const Options& options() const { return options_; }

    double value() const { return options_.value; }
    // Sets the shown value (clamped to the range) without clicking or reporting.
    void setValue(double value);

    // The step between clicks: the given one, else by the range.
    double step() const;
    static double defaultStep(double minimum, double maximum);
    // The index of the step nearest to `value`.
    int stepIndex(double value) const;

    // The text assistive technology reads for the current value.
    QString valueText() const;
    bool isInteractive() const { return static_cast<bool>(options_.onChanged); }

    // The user's hands on the slider: a drag or tap starts (the click memory is cleared),
    // the value changes to `value` (clicks when it passes a step, then reports), the
    // drag or tap ends. The gestures call these; so may tests.
    void beginInteraction();
    void changeTo(double value);
    void endInteraction();

    // The value under a position along the track (widget coordinates).
    double valueAt(double x) const;
    // The track's rect and the thumb's centre for the current value.
    QRectF trackRect() const;
    QPointF thumbCentre() const;
    double activation() const { return activation_.value(); }

    // The time source of the click spacing (monotonic milliseconds by default).
    void setClock(Clock clock);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void applyInteractive();

    Options options_;
    Clock clock_;
    std::optional<int> lastClickIndex_;
    std::optional<qint64> lastClickTime_;
    series::AnimatedValue<double> activation_{0.0};
    series::DragRecognizer* drag_ = nullptr;
    series::TapRecognizer* tap_ = nullptr;
};

}  // namespace notes
