#pragma once

// The feel of glass buttons: a press swells the control, a tap runs its action with a
// short staged animation (back and close controls blur away), a finger sliding off
// stretches it like a rubber band, and a long press on a back or close control opens a
// capsule that names the destination and performs the action when tapped.
//
// The control is a QWidget around one content widget that a builder makes once. The
// content recognises its own tap and calls performAction() (and showDestination() for
// its long press); it reads iconOpacity() and hasTapHandler()/hasLongPressHandler() and
// follows presentationChanged(). Scale, move, opacity and blur are painted through a
// SeriesMotionEffect on the effect target (the control itself unless its owner names an
// outer widget), so nothing is laid out again while a finger moves. The effect comes with
// the first motion and stays, with fixed bounds around the control: attaching an effect,
// or changing its bounds, makes Qt repaint the whole parent, and a press animation frame
// must repaint only the control's surroundings.

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "corvelle_ui/input/PointerEvent.h"
#include "corvelle_ui/motion/AnimatedValue.h"

namespace series {

class GestureTimer;
class SeriesMotionEffect;

struct SeriesGlassNavigationMotionOptions {
    // The action; without it the control is inert.
    std::function<void()> onPressed;
    // Replaces the destination menu when set.
    std::function<void()> onLongPress;
    // Back and close controls: staged action and destination menu.
    bool isNavigationControl = false;
    // False turns every animation of the control off.
    bool animated = true;
    // The icon dims to 0.38 while pressed; the control blurs and fades out after a
    // navigation action.
    bool fadeOnAction = true;
    // The control stretches after a finger that slides away.
    bool followsDrag = true;
    // A fixed text for the destination menu.
    std::optional<QString> destinationLabel;
    std::optional<QColor> menuColor;
    std::optional<QColor> menuTextColor;
};

// Move and stretch of a control dragged by (dx, dy): a = |dx| / (|dx| + 80),
// c = |dy| / (|dy| + 100); moved by (sign(dx) a 11.2, sign(dy) c 14) and scaled by
// f / sqrt(e) and e / sqrt(f) with f = 1 + 0.16 a, e = 1 + 0.2 c.
struct SeriesRubberBand {
    QPointF move;
    double scaleX = 1;
    double scaleY = 1;
    static SeriesRubberBand of(QPointF offset, double strength = 1.0);
};

class SeriesGlassNavigationMotion : public QWidget {
    Q_OBJECT
public:
    using Options = SeriesGlassNavigationMotionOptions;
    using Builder = std::function<QWidget*(SeriesGlassNavigationMotion& motion)>;

    static constexpr int kHoldMs = 420;
    static constexpr double kMoveSlop = 12;
    static constexpr double kPressedScale = 1.16;
    static constexpr double kHeldScale = 1.32;
    static constexpr int kPressScaleMs = 160;
    static constexpr int kReleaseScaleMs = 240;
    static constexpr int kDragFollowMs = 70;
    static constexpr int kDragReturnMs = 340;
    static constexpr int kFadeMs = 150;
    static constexpr double kLeavingBlurSigma = 9;
    static constexpr double kPressedIconOpacity = 0.38;
    static constexpr int kPlainSettleMs = 170;
    static constexpr int kLeaveDelayMs = 90;
    static constexpr int kLeaveMs = 150;
    static constexpr int kReturnDelayMs = 300;

    explicit SeriesGlassNavigationMotion(Options options, Builder builder = {}, QWidget* parent = nullptr);
    ~SeriesGlassNavigationMotion() override;

    // A new configuration; one without onPressed cancels the press.
    void setOptions(Options options);
    const Options& options() const { return options_; }
    // Builds the content (replacing an earlier one); it fills the control.
    void setBuilder(Builder builder);
    QWidget* content() const { return content_; }

    // The widget that carries the motion effect (the control by default). An owner that
    // adds space around the control names itself, so the motion may paint into it; such
    // an owner keeps the control for its whole life.
    void setEffectTarget(QWidget* target);
    QWidget* effectTarget() const;

    // What the builder's content uses.
    bool hasTapHandler() const;
    bool hasLongPressHandler() const;
    double iconOpacity() const;
    // The tap handler: staged for navigation controls.
    void performAction();
    // The long-press handler: the long-press action, or the destination menu.
    void showDestination();
    // Ends a press without an action (pointer cancel).
    void cancel();
    // Makes `face` (part of the builder's content) answer taps with the tap handler, when
    // there is one, and repaint whenever the presentation changes.
    void bindFace(QWidget* face);

    // State, for the content and for tests.
    bool pressed() const { return pressed_; }
    bool held() const { return held_; }
    bool leaving() const { return leaving_; }
    bool performing() const { return performing_; }
    bool moved() const { return moved_; }
    bool menuOpen() const { return menuOpen_; }
    bool reduced() const;
    QPointF dragOffset() const { return dragOffset_.value(); }
    QPointF dragTarget() const { return dragOffset_.target(); }
    double scale() const { return scale_.value(); }
    double opacity() const { return opacity_.value(); }
    double blurSigma() const { return blur_.value(); }
    // The label the destination menu would show now.
    QString destinationLabel() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

Q_SIGNALS:
    // The handlers or the icon opacity changed.
    void presentationChanged();
    // A state flag changed.
    void stateChanged();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Delay;

    void onPointer(PointerEvent& event);
    void setPressed(bool pressed);
    void setHeld(bool held);
    void setLeaving(bool leaving);
    void setMenuOpen(bool open);
    void setDragTarget(QPointF target);
    void cancelHold();
    void startHold();
    // Waits `ms` (0: at once, still through the event loop), then runs `next` unless the
    // control was closed meanwhile.
    void wait(int ms, std::function<void()> next);
    void releaseDelays();
    bool stillShown() const;
    void runNavigationTap(bool fromMenu);
    void updateScaleTarget();
    void updateEffect();

    Options options_;
    QPointer<QWidget> content_;
    QPointer<QWidget> effectTarget_;
    QPointer<SeriesMotionEffect> effect_;

    GestureTimer* holdTimer_ = nullptr;
    std::vector<std::shared_ptr<Delay>> delays_;
    std::optional<qint64> pointer_;
    std::optional<QPointF> origin_;

    AnimatedValue<QPointF> dragOffset_;
    AnimatedValue<double> scale_{1.0};
    AnimatedValue<double> opacity_{1.0};
    AnimatedValue<double> blur_{0.0};

    bool pressed_ = false;
    bool held_ = false;
    bool leaving_ = false;
    bool performing_ = false;
    bool moved_ = false;
    bool menuOpen_ = false;
    bool closed_ = false;
    double lastIconOpacity_ = 1.0;
};

}  // namespace series
