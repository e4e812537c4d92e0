/*
 * Shows a pen width on a vertical track and turns pointer and key input into width callbacks.
 * Input never alters the stored width: the new value goes to onChanged, and the display moves when
 * the owner passes it back through setOptions. Geometry flows one way, from boxSize to trackRect
 * and on to thumbCentre and widthAt, which are inverse mappings between width and height. The
 * glass capsule lies at the bottom, the painted face above it and the optional extra control on
 * top. Each accepted gesture or step is bracketed by onStart and onEnd.
 */
#include "design/PenWidthControl.h"

#include "design/GlassCapsule.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// What the control shows, drawn above its glass capsule (a child paints over its parent).
class WidthFace : public QWidget {
public:
    explicit WidthFace(PenWidthControl* control) : QWidget(control), control_(control) {
        // The face covers the whole control, so without this it would take the presses meant for
        // the control beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        control_->paintFace(p);
    }

private:
    PenWidthControl* control_;
};

}  // namespace

PenWidthControl::PenWidthControl(Options options, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pen-width-control"));
    setAccessibleName(kLabel);
    setFocusPolicy(Qt::TabFocus);
    capsule_ = new GlassCapsule(999, std::nullopt, options.solid, this);
    capsule_->setAttribute(Qt::WA_TransparentForMouseEvents);
    capsule_->lower();
    face_ = new WidthFace(this);
    // Must follow the creation of capsule_ and face_, which setOptions dereferences. The options
    // are moved here, so options.solid had to be read earlier.
    setOptions(std::move(options));
}

// Replaces all the options at once. The control owns the extra control: passing a different
// pointer, or null, deletes the previous one, so an owner that only updates the width has to pass
// the same pointer again.
void PenWidthControl::setOptions(Options options) {
    QWidget* previousExtra = options_.extraControl;
    options_ = std::move(options);
    if (previousExtra && previousExtra != options_.extraControl)
        delete previousExtra;
    if (options_.extraControl) {
        options_.extraControl->setParent(this);
        // setParent hides a widget, so it has to be shown again.
        options_.extraControl->show();
    }
    capsule_->setSolid(options_.solid);
    setAccessibleDescription(widthText());
    setFixedSize(boxSize().toSize());
    // Called directly because a swap of one extra control for another leaves the size unchanged
    // and brings no resize event.
    relayout();
    update();
    face_->update();
}

QSizeF PenWidthControl::boxSize() const {
    return QSizeF(kWidth, options_.trackHeight + (options_.extraControl ? kExtraHeight : 0));
}

QRectF PenWidthControl::trackRect() const {
    const QSizeF box = boxSize();
    const double bottom = options_.extraControl ? kExtraHeight + kTrackBottom : kTrackBottom;
    // With a track height of 180 the track runs from y = 38 to 164, 126 tall. An extra control
    // adds 48 to both the box and the bottom margin, so the track stays put.
    return QRectF(kTrackSide, kTrackTop, box.width() - 2 * kTrackSide, box.height() - kTrackTop - bottom);
}

QPointF PenWidthControl::thumbCentre() const {
    const QRectF track = trackRect();
    // Keeps the divisor below above zero when the maximum is 1 or less.
    const double maximum = std::max(options_.maximum, 1.0 + 1e-9);
    const double fraction = (std::clamp(options_.width, 1.0, maximum) - 1) / (maximum - 1);
    // Height is inverted, since y grows downward. Width 3 of 20 gives the fraction 2/19, and on a
    // track from 38 to 164 the thumb sits at about y = 150.7.
    return QPointF(track.center().x(), track.top() + track.height() * (1 - fraction));
}

double PenWidthControl::widthAt(double y) const {
    const double h = trackRect().height();
    // Points beyond the ends are clamped, and a track without height yields width 1. With a height
    // of 126 and a maximum of 20, y = 63 gives the fraction 0.5 and the width 10.5.
    const double fraction = h > 0 ? std::clamp(1 - y / h, 0.0, 1.0) : 0.0;
    return 1 + fraction * (options_.maximum - 1);
}

QString PenWidthControl::valueText(double width) { return QStringLiteral("%1 pt").arg(width, 0, 'f', 1); }

QString PenWidthControl::widthText() const { return QString::number(options_.width, 'f', 1); }

// Reports one complete gesture, so the owner can treat a key press like a drag. It counts from the
// width last given to setOptions; if the owner does not pass the new value back, the next step
// starts from the old one.
void PenWidthControl::step(double delta) {
    if (options_.onStart)
        options_.onStart();
    if (options_.onChanged)
        options_.onChanged(std::clamp(options_.width + delta, 1.0, std::max(1.0, options_.maximum)));
    if (options_.onEnd)
        options_.onEnd();
}

void PenWidthControl::increase() { step(1); }

void PenWidthControl::decrease() { step(-1); }

void PenWidthControl::pointerDown(QPointF point) {
    // Presses on the value text or in the extra control's area start nothing.
    if (!trackRect().contains(point))
        return;
    tracking_ = true;
    if (options_.onStart)
        options_.onStart();
    // Reports a width at once, so a tap without movement also sets it.
    pointerMove(point);
}

// Once a drag has begun the point may leave the track: x is ignored and widthAt clamps y.
void PenWidthControl::pointerMove(QPointF point) {
    if (!tracking_)
        return;
    if (options_.onChanged)
        options_.onChanged(widthAt(point.y() - trackRect().top()));
}

void PenWidthControl::pointerUp() {
    // A release after a press outside the track is dropped, so onEnd is not sent without its
    // onStart.
    if (!tracking_)
        return;
    tracking_ = false;
    if (options_.onEnd)
        options_.onEnd();
}

QSize PenWidthControl::sizeHint() const { return boxSize().toSize(); }

QRgb PenWidthControl::colorOf() const {
    return options_.color.value_or(series::SeriesTheme::of(this).colorScheme.primary);
}

// Both layers fill the control. The raise order matters: the face goes above the capsule, then the
// extra control above the face.
void PenWidthControl::relayout() {
    capsule_->setGeometry(rect());
    face_->setGeometry(rect());
    face_->raise();
    if (options_.extraControl) {
        options_.extraControl->setGeometry(0, height() - int(kExtraHeight), width(), int(kExtraHeight));
        options_.extraControl->raise();
    }
}

void PenWidthControl::resizeEvent(QResizeEvent*) { relayout(); }

// Runs on the face's painter. The face has the same rectangle as the control, so trackRect and
// thumbCentre apply without translation.
void PenWidthControl::paintFace(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    const QColor color = QColor::fromRgba(colorOf());
    const bool dark = series::SeriesTheme::darkBackdropOf(this) || series::SeriesTheme::isDark(this);
    QFont font = p.font();
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(dark ? Qt::white : QColor(0xFF161B1A));
    p.drawText(QRectF(0, 12, width(), 14), Qt::AlignHCenter | Qt::AlignTop, widthText());
    // The wedge: 1 px wide at the track's bottom, 14 px at its top.
    const QRectF track = trackRect();
    const double cx = track.center().x();
    QPainterPath wedge;
    wedge.moveTo(cx - 7, track.top());
    wedge.lineTo(cx + 7, track.top());
    wedge.lineTo(cx + 0.5, track.bottom());
    wedge.lineTo(cx - 0.5, track.bottom());
    wedge.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(color);
    p.drawPath(wedge);
    const QPointF thumb = thumbCentre();
    // The shadow goes first so the thumb covers it: radius 13.5 against 12, shifted 2 down. At the
    // maximum the thumb's upper edge is at y = 26, just where the text box ends.
    p.setBrush(QColor(0, 0, 0, 0x22));
    p.drawEllipse(thumb + QPointF(0, 2), kThumb / 2 + 1.5, kThumb / 2 + 1.5);
    p.setBrush(color);
    p.drawEllipse(thumb, kThumb / 2, kThumb / 2);
}

void PenWidthControl::mousePressEvent(QMouseEvent* event) { pointerDown(event->position()); }

void PenWidthControl::mouseMoveEvent(QMouseEvent* event) { pointerMove(event->position()); }

void PenWidthControl::mouseReleaseEvent(QMouseEvent*) { pointerUp(); }

void PenWidthControl::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Right)
        increase();
    else if (event->key() == Qt::Key_Down || event->key() == Qt::Key_Left)
        decrease();
    else
        QWidget::keyPressEvent(event);
}

}  // namespace notes
