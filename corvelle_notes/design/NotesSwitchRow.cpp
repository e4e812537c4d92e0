/*
 * Draws a form row by hand and flips its switch on a click or a key. Mouse and key handlers both
 * end in toggle(), which changes the state, asks for a repaint, notifies assistive technology and
 * then calls the change action; setOn() changes the state and repaints only. Painting reads the
 * state afresh each time, so a change needs no more than update(). Measuring and painting share
 * the same fonts, text width and wrapping helper, and must keep doing so for the texts to fit the
 * height that the layout grants.
 */
#include "design/NotesSwitchRow.h"

#include "corvelle_ui/context/SeriesTheme.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextLayout>

namespace notes {

namespace {

constexpr int kGap = 16;         // between the texts and the switch
constexpr int kLineGap = 2;      // between title and subtitle
constexpr int kVerticalPad = 10;

int wrappedHeight(const QString& text, const QFont& font, int width) {
    // An empty text takes no height, not that of an empty line.
    if (text.isEmpty() || width <= 0)
        return 0;
    const QFontMetrics metrics(font);
    // The tall rectangle leaves the width as the limit that matters, so the result is the height
    // of the text wrapped at word boundaries.
    return metrics.boundingRect(QRect(0, 0, width, 10000), Qt::TextWordWrap, text).height();
}

}  // namespace

NotesSwitchRow::NotesSwitchRow(const QString& title, bool on, std::function<void(bool on)> onChanged, QWidget* parent)
    : QWidget(parent), title_(title), on_(on), onChanged_(std::move(onChanged)) {
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(title);
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // Without this flag the layout would not ask heightForWidth(), and a wrapped title would not
    // make the row taller.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

void NotesSwitchRow::setOn(bool on) {
    // An unchanged value costs no repaint. A change action may also call this with the value it
    // was given, as it then returns here.
    if (on_ == on)
        return;
    on_ = on;
    update();
}

void NotesSwitchRow::setSubtitle(const QString& subtitle) {
    if (subtitle_ == subtitle)
        return;
    subtitle_ = subtitle;
    // The subtitle changes the height needed, so the layout has to measure again before the
    // repaint.
    updateGeometry();
    update();
}

QFont NotesSwitchRow::titleFont() const {
    QFont font = this->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    return font;
}

QFont NotesSwitchRow::subtitleFont() const {
    QFont font = this->font();
    font.setPixelSize(13);
    font.setWeight(QFont::Normal);
    return font;
}

// A row of 360 leaves 360 - 52 - 16 = 292 for the texts. Very narrow rows still get 40, so that
// wrapping has a positive width to work with.
int NotesSwitchRow::textWidth(int width) const { return std::max(40, width - kTrackWidth - kGap); }

int NotesSwitchRow::heightForWidth(int width) const {
    const int texts = wrappedHeight(title_, titleFont(), textWidth(width)) +
                      (subtitle_.isEmpty() ? 0 : kLineGap + wrappedHeight(subtitle_, subtitleFont(), textWidth(width)));
    // A title 20 high needs 20 + 2 * 10 = 40 and gets the minimum of 56; a title of 40 with a
    // subtitle of 16 needs 40 + 2 + 16 + 20 = 78.
    return std::max(kMinHeight, texts + 2 * kVerticalPad);
}

QSize NotesSwitchRow::sizeHint() const { return QSize(360, heightForWidth(360)); }

QSize NotesSwitchRow::minimumSizeHint() const { return QSize(kTrackWidth + kGap + 80, kMinHeight); }

void NotesSwitchRow::toggle() {
    if (!isEnabled())
        return;
    on_ = !on_;
    update();
    QAccessibleStateChangeEvent changed(this, [] {
        QAccessible::State state;
        state.checked = true;
        return state;
    }());
    QAccessible::updateAccessibility(&changed);
    // Called after the state has changed, so an action that reads isOn() sees the same value as
    // its argument. An empty action is allowed.
    if (onChanged_)
        onChanged_(on_);
}

void NotesSwitchRow::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the row cancels the click, as does any button but the left one.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
    event->accept();
}

void NotesSwitchRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toggle();
        event->accept();
        return;
    }
    // Other keys go to the base class, so that they can travel on to the parent.
    QWidget::keyPressEvent(event);
}

void NotesSwitchRow::changeEvent(QEvent* event) {
    if (event->type() == QEvent::EnabledChange || event->type() == QEvent::FontChange)
        update();
    QWidget::changeEvent(event);
}

void NotesSwitchRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const series::Theme theme = series::SeriesTheme::of(this);
    const bool enabled = isEnabled();
    // The fade multiplies the alpha of both text colours. The switch is dimmed through its
    // Disabled state instead.
    const double fade = enabled ? 1.0 : 0.45;

    // Texts, vertically centred as one block.
    const int textW = textWidth(width());
    const int titleH = wrappedHeight(title_, titleFont(), textW);
    const int subtitleH = subtitle_.isEmpty() ? 0 : wrappedHeight(subtitle_, subtitleFont(), textW);
    const int block = titleH + (subtitle_.isEmpty() ? 0 : kLineGap + subtitleH);
    // The same sum as in heightForWidth() without the padding; the spare height is split evenly
    // above and below.
    int y = (height() - block) / 2;
    QColor text = QColor::fromRgba(theme.colorScheme.onSurface);
    text.setAlphaF(text.alphaF() * fade);
    p.setPen(text);
    p.setFont(titleFont());
    p.drawText(QRect(0, y, textW, titleH), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, title_);
    if (!subtitle_.isEmpty()) {
        y += titleH + kLineGap;
        QColor muted = QColor::fromRgba(theme.colorScheme.onSurfaceVariant);
        muted.setAlphaF(muted.alphaF() * fade);
        p.setPen(muted);
        p.setFont(subtitleFont());
        p.drawText(QRect(0, y, textW, subtitleH), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, subtitle_);
    }

    // The switch: a stadium track and a round thumb at the end that matches the state.
    series::SwitchTheme switches = theme.switchTheme.value_or(series::SwitchTheme{theme.brightness});
    // Selected and Disabled can both be set, so a disabled row still shows whether it is on.
    series::WidgetStates states;
    if (on_)
        states |= series::WidgetState::Selected;
    if (!enabled)
        states |= series::WidgetState::Disabled;
    const QRectF track(width() - kTrackWidth, (height() - kTrackHeight) / 2.0, kTrackWidth, kTrackHeight);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgba(switches.trackColor(states)));
    p.drawRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    // The thumb is 32 - 8 = 24 across, with 4 around it. In a row of 360 the track starts at 308,
    // and the thumb at 312 when off or 360 - 4 - 24 = 332 when on.
    const double thumb = kTrackHeight - 8;
    const double thumbX = on_ ? track.right() - 4 - thumb : track.left() + 4;
    // A faint shadow one pixel lower; it must be drawn before the thumb, which covers all but its
    // lower rim.
    p.setBrush(QColor(0, 0, 0, 40));
    p.drawEllipse(QRectF(thumbX, track.top() + 5, thumb, thumb));
    p.setBrush(QColor::fromRgba(switches.thumbColor(states)));
    p.drawEllipse(QRectF(thumbX, track.top() + 4, thumb, thumb));

    if (hasFocus()) {
        QColor ring = QColor::fromRgba(theme.colorScheme.primary);
        ring.setAlphaF(0.5);
        p.setPen(QPen(ring, 2));
        p.setBrush(Qt::NoBrush);
        // The ring lies 2 outside the track, and its radius grows by the same 2, to 18, so that
        // the curves stay parallel.
        p.drawRoundedRect(track.adjusted(-2, -2, 2, 2), kTrackHeight / 2.0 + 2, kTrackHeight / 2.0 + 2);
    }
}

}  // namespace notes
