/*
 * Shows a short message bar near the bottom of the overlay, optionally with an action button.
 * showNotesSnackBar creates the bar, inserts it with a layout callback that asks the bar for its
 * own rectangle, and removes the entry when the bar signals `expired`. That signal comes from the
 * timer or from a click on the action; a persistent bar has no running timer and so relies on the
 * click or on hideNotesSnackBars. Measuring, button placement and painting share the same paddings
 * and must be changed together.
 */
#include "shell/NotesSnackBar.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"

#include <QAbstractButton>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTimer>

#include <cmath>

namespace notes {

namespace {

constexpr int kPaddingH = 16;
constexpr int kPaddingV = 14;
constexpr double kRadius = 4;

QFont messageFont(const QWidget* context) {
    QFont font = context->font();
    // A text scale of 1 gives 10.5 points, a scale of 2 gives 21. The scale is read on each call,
    // so measuring and painting follow its current value.
    font.setPointSizeF(14 * series::SeriesMedia::of(context).textScale * 0.75);
    return font;
}

constexpr int kActionGap = 8;

// The action at the bar's end: its label in the theme's inverse primary colour.
class SnackBarActionButton : public QAbstractButton {
public:
    SnackBarActionButton(const QString& label, QWidget* parent) : QAbstractButton(parent) {
        setText(label);
        setAccessibleName(label);
        setCursor(Qt::PointingHandCursor);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(messageFont(this));
        return QSize(int(std::ceil(metrics.horizontalAdvance(text()))) + 16, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        const series::Theme theme = series::Theme::of(this);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isDown()) {
            QColor press = QColor::fromRgba(theme.colorScheme.inversePrimary);
            press.setAlphaF(0.12f);
            painter.setPen(Qt::NoPen);
            painter.setBrush(press);
            painter.drawRoundedRect(QRectF(rect()), 4, 4);
        }
        QFont font = messageFont(this);
        font.setWeight(QFont::DemiBold);
        painter.setFont(font);
        painter.setPen(QColor::fromRgba(theme.colorScheme.inversePrimary));
        painter.drawText(rect(), Qt::AlignCenter, text());
    }
};

}  // namespace

NotesSnackBar::NotesSnackBar(const QString& message, int durationMs, QWidget* parent)
    : NotesSnackBar(message, durationMs, NotesSnackBarAction{}, false, parent) {}

NotesSnackBar::NotesSnackBar(const QString& message, int durationMs, const NotesSnackBarAction& action,
                             bool persistent, QWidget* parent)
    : QWidget(parent), message_(message), timer_(new QTimer(this)), onAction_(action.onPressed),
      persistent_(persistent) {
    setObjectName(QStringLiteral("notes-snack-bar"));
    setAccessibleName(message);
    timer_->setSingleShot(true);
    connect(timer_, &QTimer::timeout, this, &NotesSnackBar::expired);
    if (!action.label.isEmpty()) {
        actionButton_ = new SnackBarActionButton(action.label, this);
        connect(actionButton_, &QAbstractButton::clicked, this, [this] {
            // Without this the timer could still run out after the click and signal `expired` a
            // second time.
            timer_->stop();
            // The bar goes first, so an action that shows another bar is not removed with it.
            Q_EMIT expired();
            if (onAction_)
                onAction_();
        });
    }
    // A duration of zero or less means the default, not a bar that stays; only `persistent` leaves
    // the timer unstarted.
    if (!persistent_)
        timer_->start(durationMs > 0 ? durationMs : kDefaultDurationMs);
}

// The width the message gives up to the button, gap included; 0 without an action. placeIn() and
// paintEvent() both subtract it, so the text wraps when drawn as it did when measured.
double NotesSnackBar::actionWidth() const {
    return actionButton_ ? actionButton_->sizeHint().width() + kActionGap : 0.0;
}

void NotesSnackBar::resizeEvent(QResizeEvent*) {
    if (actionButton_) {
        const QSize hint = actionButton_->sizeHint();
        // The button sits 8 from the right edge, half the text padding. With a hint 60 wide it
        // starts at width - 68, while the text ends at width - 16 - (60 + 8) = width - 84, which
        // leaves 16 between them.
        actionButton_->setGeometry(width() - kPaddingH / 2 - hint.width(), (height() - hint.height()) / 2,
                                   hint.width(), hint.height());
    }
}

NotesSnackBar::~NotesSnackBar() { timer_->stop(); }

bool NotesSnackBar::timerActive() const { return timer_->isActive(); }

// Gives the bar's rectangle within the host: centred, at most kMaxWidth wide, and growing upwards
// from a bottom edge that stays kMargin above the bottom padding.
QRect NotesSnackBar::placeIn(QSize host, double bottomPadding) const {
    const int width = std::min(kMaxWidth, host.width() - 2 * kMargin);
    const QFontMetricsF metrics(messageFont(this));
    // The height of 10000 leaves room for wrapping, so only the width limits the text. The lower
    // bound of 1 keeps the width positive when a narrow host or a long action label uses up the
    // space.
    const QRectF text = metrics.boundingRect(
        QRectF(0, 0, std::max(1.0, width - 2 * kPaddingH - actionWidth()), 10000), Qt::TextWordWrap, message_);
    const int height = std::max(int(std::ceil(text.height())) + 2 * kPaddingV,
                                actionButton_ ? actionButton_->sizeHint().height() + 12 : 0);
    const int bottom = host.height() - kMargin - int(std::ceil(bottomPadding));
    return QRect((host.width() - width) / 2, bottom - height, width, height);
}

// Adding both margins to the host width makes placeIn() arrive at exactly kMaxWidth, so the hint
// is the size of the bar at its widest.
QSize NotesSnackBar::sizeHint() const { return placeIn(QSize(kMaxWidth + 2 * kMargin, 10000), 0).size(); }

void NotesSnackBar::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), kRadius, kRadius);
    painter.fillPath(shape, QColor::fromRgba(theme.colorScheme.inverseSurface));
    painter.setPen(QColor::fromRgba(theme.colorScheme.onInverseSurface));
    painter.setFont(messageFont(this));
    painter.drawText(rect().adjusted(kPaddingH, kPaddingV, -kPaddingH - int(std::ceil(actionWidth())), -kPaddingV),
                     Qt::AlignLeft | Qt::AlignVCenter | Qt::TextWordWrap, message_);
}

NotesSnackBar* showNotesSnackBar(QWidget* context, const QString& message, int durationMs) {
    return showNotesSnackBar(context, message, durationMs, NotesSnackBarAction{}, false);
}

// Removes the bars of the overlay found from `context`, whether timed or persistent; entries
// holding other widgets fail the cast and stay. Without a context or an overlay it does nothing.
void hideNotesSnackBars(QWidget* context) {
    series::SeriesOverlay* overlay = context ? series::SeriesOverlay::of(context) : nullptr;
    if (!overlay)
        return;
    for (series::SeriesOverlayEntry* entry : overlay->entries()) {
        if (qobject_cast<NotesSnackBar*>(entry->widget()))
            entry->remove();
    }
}

NotesSnackBar* showNotesSnackBar(QWidget* context, const QString& message, int durationMs,
                                 const NotesSnackBarAction& action, bool persistent) {
    series::SeriesOverlay* overlay = context ? series::SeriesOverlay::of(context) : nullptr;
    if (!overlay)
        return nullptr;
    // Created only once an overlay is found, so the null answer above leaves no widget behind.
    // Bars already showing are not removed here; a caller that wants a single bar calls
    // hideNotesSnackBars first.
    auto* bar = new NotesSnackBar(message, durationMs, action, persistent);
    // Held weakly because the entry may be gone, for example through hideNotesSnackBars, before
    // the queued removal below runs.
    QPointer<series::SeriesOverlayEntry> entry = overlay->insert(
        bar, {.layout = [bar](QSize host, const series::SeriesMedia& media) {
            return bar->placeIn(host, media.padding.bottom());
        }});
    // Queued: the bar goes away after its timer's signal has returned.
    QObject::connect(
        bar, &NotesSnackBar::expired, bar,
        [entry] {
            if (entry)
                entry->remove();
        },
        Qt::QueuedConnection);
    return bar;
}

}  // namespace notes
