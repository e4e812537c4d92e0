/*
 * Turns taps, drags and arrow keys into values of a continuous slider and paints its track and
 * thumb. These inputs run the same cycle: beginInteraction() clears the click memory, changeTo()
 * plays haptic clicks, stores the value and calls onChanged, and onChangeEnd closes the
 * interaction. valueAt() and thumbCentre() map between pixels and values over the same
 * trackRect(), so painting and input agree. setValue() is the silent way in: it repaints and tells
 * assistive technology, but doesn't call onChanged.
 */
#include "corvelle_notes/design/NotesHapticSlider.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/gestures/TapRecognizer.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/input/PointerArea.h"
#include "corvelle_ui/motion/SeriesHaptics.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

constexpr QRgb kThumbShadow = 0x73000000;  // black at 45 %
constexpr double kThumbElevation = 5;

// The timer starts on the first call and is shared by the sliders, so the number has meaning only
// as a difference between two calls.
qint64 monotonicMs() {
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.elapsed();
}

// Presents the slider as one slider node whose value is the formatted text.
class AccessibleSlider : public QAccessibleWidget {
public:
    explicit AccessibleSlider(NotesHapticSlider* slider) : QAccessibleWidget(slider, QAccessible::Slider) {}

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return static_cast<const NotesHapticSlider*>(widget())->valueText();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.disabled = !static_cast<const NotesHapticSlider*>(widget())->isInteractive();
        return s;
    }
};

// Returning null for other classes leaves them to Qt's remaining accessibility factories.
QAccessibleInterface* sliderFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("notes::NotesHapticSlider"))
        if (auto* slider = qobject_cast<NotesHapticSlider*>(object))
            return new AccessibleSlider(slider);
    return nullptr;
}

}  // namespace

// Grows around a fixed centre, so the thumb doesn't shift along the track while it is activated.
// At scale 1 and centre (100, 20) the rectangle starts at (88, 3) and measures 24 by 34.
QRectF NotesSliderThumb::shapeRect(QPointF centre, double activation) {
    const double k = scaleFor(activation);
    const QSizeF size(24 * k, 34 * k);
    return QRectF(centre - QPointF(size.width() / 2, size.height() / 2), size);
}

void NotesSliderThumb::paint(QPainter& painter, QPointF centre, double activation) {
    const QRectF shape = shapeRect(centre, activation);
    const double radius = cornerRadius(activation);
    // The shadow goes first so that the white body covers its inner part.
    series::SeriesShadow::paint(painter,
                                series::ShadowStyle::elevation(shape, radius, kThumbElevation, QColor::fromRgba(kThumbShadow)));
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(shape, radius, radius);
    painter.restore();
}

NotesHapticSlider::NotesHapticSlider(Options options, QWidget* parent)
    : QWidget(parent), options_(std::move(options)), clock_(&monotonicMs) {
    // A function-local static installs the factory once, with the first slider, for all later
    // ones.
    static const bool installed = [] {
        QAccessible::installFactory(&sliderFactory);
        return true;
    }();
    (void)installed;

    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFocusPolicy(Qt::StrongFocus);
    // std::clamp requires its lower bound not to exceed the upper one. Raising the upper bound to
    // at least the minimum keeps that true for a reversed range: with minimum 5 and maximum 3, the
    // value becomes 5.
    options_.value = std::clamp(options_.value, options_.minimum, std::max(options_.minimum, options_.maximum));

    activation_.setParent(this);
    connect(&activation_, &series::AnimatedValueBase::changed, this, qOverload<>(&QWidget::update));

    // The tap first: a press released in place is a tap, not a drag.
    auto* area = series::PointerArea::attach(this);
    tap_ = new series::TapRecognizer(this);
    area->addRecognizer(tap_);
    // A tap is a whole interaction in one step: it jumps to the touched position and ends at once,
    // without raising activation_ as a drag does.
    connect(tap_, &series::TapRecognizer::tapUp, this, [this](const series::TapDetails& d) {
        beginInteraction();
        changeTo(valueAt(d.position.x()));
        endInteraction();
    });
    drag_ = new series::DragRecognizer(series::DragRecognizer::Axis::Horizontal, this);
    drag_->startAt(series::DragRecognizer::StartAt::Down);
    area->addRecognizer(drag_);
    connect(drag_, &series::DragRecognizer::dragStart, this, [this](const series::DragDetails& d) {
        beginInteraction();
        activation_.animateTo(1.0, kActivationMs);
        changeTo(valueAt(d.position.x()));
    });
    connect(drag_, &series::DragRecognizer::dragUpdate, this,
            [this](const series::DragDetails& d) { changeTo(valueAt(d.position.x())); });
    connect(drag_, &series::DragRecognizer::dragEnd, this, [this] { endInteraction(); });
    // A cancelled drag ends like a completed one: the thumb shrinks back, the last value stays and
    // onChangeEnd reports it. The value from before the drag is not restored.
    connect(drag_, &series::DragRecognizer::dragCancel, this, [this] { endInteraction(); });

    applyInteractive();
}

// Stops the animation while the slider is still whole, before its members are destroyed.
NotesHapticSlider::~NotesHapticSlider() { activation_.stop(); }

// Replaces everything, the current value included, so a caller has to pass the value it wants to
// keep. Neither onChanged nor an accessibility event follows.
void NotesHapticSlider::setOptions(Options options) {
    options_ = std::move(options);
    options_.value = std::clamp(options_.value, options_.minimum, std::max(options_.minimum, options_.maximum));
    applyInteractive();
    update();
}

// Without interaction the slider takes no pointer input and is also left out of the focus chain.
// This has to run again whenever the options change.
void NotesHapticSlider::applyInteractive() {
    series::PointerArea::attach(this)->setEnabled(isInteractive());
    setFocusPolicy(isInteractive() ? Qt::StrongFocus : Qt::NoFocus);
}

void NotesHapticSlider::setValue(double value) {
    value = std::clamp(value, options_.minimum, std::max(options_.minimum, options_.maximum));
    if (value == options_.value)
        return;
    options_.value = value;
    update();
    QAccessibleValueChangeEvent event(this, value);
    QAccessible::updateAccessibility(&event);
}

// A range of 0..1 is not wider than 1 and gets steps of 0.01; 0..10 gets 0.1.
double NotesHapticSlider::defaultStep(double minimum, double maximum) {
    return maximum - minimum > 1 ? 0.1 : 0.01;
}

double NotesHapticSlider::step() const {
    return options_.step ? *options_.step : defaultStep(options_.minimum, options_.maximum);
}

int NotesHapticSlider::stepIndex(double value) const {
    const double s = step();
    if (!(s > 0))
        return 0;
    return int(std::lround((value - options_.minimum) / s));
}

QString NotesHapticSlider::valueText() const {
    if (options_.formatter)
        return options_.formatter(options_.value);
    return QString::number(options_.value);
}

// An empty clock restores the default one, so changeTo() can call clock_ without a check.
void NotesHapticSlider::setClock(Clock clock) { clock_ = clock ? std::move(clock) : Clock(&monotonicMs); }

// With both memories empty, the next changeTo() clicks at once, whatever the previous interaction
// did.
void NotesHapticSlider::beginInteraction() {
    lastClickIndex_.reset();
    lastClickTime_.reset();
}

// The step steers only the clicks; the value itself is not rounded to it. onChanged is called even
// when the value stays the same, and after setValue(), so the slider already holds the new value
// by then.
void NotesHapticSlider::changeTo(double value) {
    if (!isInteractive())
        return;
    const int index = stepIndex(value);
    if (index != lastClickIndex_) {
        const qint64 now = clock_();
        // The index is remembered only when a click is played. A step reached too soon after the
        // last click therefore stays pending, and a later change within that step can still click
        // once the gap has passed.
        if (!lastClickTime_ || now - *lastClickTime_ > kClickGapMs) {
            series::SeriesHaptics::selectionClick();
            lastClickIndex_ = index;
            lastClickTime_ = now;
        }
    }
    setValue(value);
    if (options_.onChanged)
        options_.onChanged(value);
}

// The thumb shrinks back even if the slider stopped being interactive during a drag; only the
// callback depends on that.
void NotesHapticSlider::endInteraction() {
    activation_.animateTo(0.0, kActivationMs);
    if (isInteractive() && options_.onChangeEnd)
        options_.onChangeEnd(options_.value);
}

// The inset of half a thumb on each side keeps the resting thumb inside the widget at both ends. A
// widget narrower than the thumb gets a track of width 0.
QRectF NotesHapticSlider::trackRect() const {
    const double inset = NotesSliderThumb::preferredSize().width() / 2;
    const double width = std::max(0.0, double(this->width()) - 2 * inset);
    return QRectF(inset, (height() - kTrackHeight) / 2, width, kTrackHeight);
}

// Positions beyond the track count as its ends, so a drag may leave the widget. With a track from
// 12 to 212 and a range of 0..10, x = 62 gives t = 0.25 and the value 2.5. A track without width
// gives the minimum.
double NotesHapticSlider::valueAt(double x) const {
    const QRectF track = trackRect();
    const double t = track.width() > 0 ? std::clamp((x - track.left()) / track.width(), 0.0, 1.0) : 0.0;
    return options_.minimum + t * (options_.maximum - options_.minimum);
}

QPointF NotesHapticSlider::thumbCentre() const {
    const QRectF track = trackRect();
    const double range = options_.maximum - options_.minimum;
    // An empty or reversed range puts the thumb at the left end instead of dividing by zero.
    const double t = range > 0 ? std::clamp((options_.value - options_.minimum) / range, 0.0, 1.0) : 0.0;
    return QPointF(track.left() + t * track.width(), track.center().y());
}

QSize NotesHapticSlider::sizeHint() const { return QSize(200, kHeight); }

QSize NotesHapticSlider::minimumSizeHint() const {
    return QSize(int(NotesSliderThumb::preferredSize().width()), kHeight);
}

void NotesHapticSlider::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    const series::ColorScheme& scheme = theme.colorScheme;
    QRgb active = theme.sliderTheme.activeTrack.value_or(scheme.primary);
    QRgb inactive = theme.sliderTheme.inactiveTrack.value_or(scheme.surfaceContainerHighest);
    // The disabled colours replace the theme's track colours too, not just the defaults.
    if (!isInteractive()) {
        active = series::withOpacity(scheme.onSurface, 0.38);
        inactive = series::withOpacity(scheme.onSurface, 0.12);
    }

    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    const QRectF track = trackRect();
    const QPointF thumb = thumbCentre();
    const double r = kTrackHeight / 2;
    painter.setBrush(QColor::fromRgba(inactive));
    painter.drawRoundedRect(track, r, r);
    // The active part ends at the thumb's centre and is drawn over the full inactive track; the
    // thumb, painted last, covers the joint. At the minimum its width is 0 and it is skipped.
    QRectF filled = track;
    filled.setRight(thumb.x());
    if (filled.width() > 0) {
        painter.setBrush(QColor::fromRgba(active));
        painter.drawRoundedRect(filled, r, r);
    }
    NotesSliderThumb::paint(painter, thumb, activation_.value());
}

void NotesHapticSlider::keyPressEvent(QKeyEvent* event) {
    if (!isInteractive()) {
        QWidget::keyPressEvent(event);
        return;
    }
    double direction = 0;
    switch (event->key()) {
    case Qt::Key_Left:
    case Qt::Key_Down:
        direction = -1;
        break;
    case Qt::Key_Right:
    case Qt::Key_Up:
        direction = 1;
        break;
    default:
        // Keys not used here go to the base class, which ignores them so that the parent widget
        // can handle them.
        QWidget::keyPressEvent(event);
        return;
    }
    const double next = std::clamp(options_.value + direction * step(), options_.minimum,
                                   std::max(options_.minimum, options_.maximum));
    // Resetting the click memory makes each key press click if haptics play, even when auto-repeat
    // is faster than the click gap. At an end of the range the clamped value stays the same, yet
    // onChanged and onChangeEnd are still called.
    beginInteraction();
    changeTo(next);
    if (options_.onChangeEnd)
        options_.onChangeEnd(options_.value);
}

}  // namespace notes
