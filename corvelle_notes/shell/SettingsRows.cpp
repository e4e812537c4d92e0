/*
 * Draws the building blocks of settings pages: grouped rows, switch rows, captions, wrapping text
 * and a header bar. Clicks and the Space, Return and Enter keys end in tap() or toggle(), which
 * run the callback given at construction, while setters such as setSubtitle() and setValue()
 * change the look without calling it. The size hints and the paint code work out the same text
 * block separately, both from pixelFont() and the same gaps, so a font size or gap changed in one
 * has to change in the other. SettingsRowGroup stacks the rows and paints one shared background
 * behind them, and SettingsRow borrows SettingsSymbol::paint() for its tile.
 */
#include "shell/SettingsRows.h"

#include "corvelle_ui/motion/SeriesCurves.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesIcon.h"

#include <QFontMetricsF>
#include <QResizeEvent>

#include <algorithm>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace notes {

QRgb settingsForeground(const QWidget* context) { return series::SeriesTheme::of(context).colorScheme.onSurface; }

// A zero onSurfaceVariant counts as not set. As a QRgb it would be fully transparent and the text
// would vanish, so the plain foreground takes its place.
QRgb settingsMutedForeground(const QWidget* context) {
    const series::ColorScheme scheme = series::SeriesTheme::of(context).colorScheme;
    return scheme.onSurfaceVariant ? scheme.onSurfaceVariant : scheme.onSurface;
}

QRgb settingsCheckColor(const QWidget* context) {
    return series::SeriesTheme::isDark(context) ? 0xFFFFFFFF : series::SeriesTheme::of(context).colorScheme.primary;
}

namespace {

// Starts from the widget's own font, so family and style carry over and only size and weight
// change. Qt takes pixel sizes as whole numbers, so a size of 12.5 becomes 13.
QFont pixelFont(const QWidget* w, double size, int weight = QFont::Normal) {
    QFont font = w->font();
    font.setPixelSize(int(std::lround(size)));
    font.setWeight(QFont::Weight(weight));
    return font;
}

// Strokes the mark as offsets from the centre of `box`, so the box only positions it and does not
// scale it. The chevron, for example, spans 6 by 12 around the centre whatever the size of the
// box. The save and restore keep the pen and brush from leaking into the caller's later drawing.
void paintTrailing(QPainter& painter, const QRectF& box, SettingsTrailing trailing, QRgb color) {
    if (trailing == SettingsTrailing::None)
        return;
    painter.save();
    QPen pen(QColor::fromRgba(color), 2.2);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    const QPointF c = box.center();
    QPainterPath path;
    switch (trailing) {
    case SettingsTrailing::Chevron:
        path.moveTo(c + QPointF(-3, -6));
        path.lineTo(c + QPointF(3, 0));
        path.lineTo(c + QPointF(-3, 6));
        break;
    case SettingsTrailing::Expand:
        path.moveTo(c + QPointF(-6, -3));
        path.lineTo(c + QPointF(0, 3));
        path.lineTo(c + QPointF(6, -3));
        break;
    case SettingsTrailing::Collapse:
        path.moveTo(c + QPointF(-6, 3));
        path.lineTo(c + QPointF(0, -3));
        path.lineTo(c + QPointF(6, 3));
        break;
    case SettingsTrailing::Check:
        // The painter holds its own copy of the pen, so the wider stroke takes effect only through
        // a second setPen().
        pen.setWidthF(2.6);
        painter.setPen(pen);
        path.moveTo(c + QPointF(-7, 0));
        path.lineTo(c + QPointF(-2, 5));
        path.lineTo(c + QPointF(7, -5));
        break;
    case SettingsTrailing::None:
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

}  // namespace

// SettingsSymbol --------------------------------------------------------------------------------

SettingsSymbol::SettingsSymbol(const QString& icon, std::optional<QRgb> color, QWidget* parent)
    : QWidget(parent), icon_(icon), color_(color) {
    setFixedSize(kSize, kSize);
}

QRgb SettingsSymbol::tileColor() const { return color_ ? *color_ : series::SeriesTheme::of(this).colorScheme.primary; }

// Static, so that a row can draw a tile without creating a child widget. An empty `icon` leaves
// the bare tile, which SettingsRow uses when a leadingPainter supplies the content.
void SettingsSymbol::paint(QPainter& painter, const QRectF& rect, const QString& icon, QRgb tile, double iconSize) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect, kRadius, kRadius);
    painter.fillPath(path, QColor::fromRgba(tile));
    if (!icon.isEmpty()) {
        // The icon is rendered for the device's pixel ratio but drawn into a target in logical
        // units, which keeps it sharp on dense screens at an unchanged size. In a 30-wide tile a
        // 20-point icon starts 5 from each edge.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
        const QImage image = NotesIcon::render(icon, iconSize, 0xFFFFFFFF, false, ratio);
        const QRectF target(rect.center() - QPointF(iconSize / 2, iconSize / 2), QSizeF(iconSize, iconSize));
        painter.drawImage(target, image);
    }
    painter.restore();
}

void SettingsSymbol::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, QRectF(rect()), icon_, tileColor());
}

// SettingsRowGroup ------------------------------------------------------------------------------

namespace {

class RowDivider : public QWidget {
public:
    // Created without a parent: adding it to the group's layout hands it over to the group.
    explicit RowDivider(int index) {
        setObjectName(QStringLiteral("settings-row-divider-%1").arg(index));
        setFixedHeight(1);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
        QColor line = QColor::fromRgba(scheme.outlineVariant);
        // Replaces the alpha of the scheme colour instead of multiplying it, so the line is
        // equally strong whatever alpha the scheme has.
        line.setAlphaF(0.65);
        painter.setPen(QPen(line, 0.5));
        // Painting is not mirrored by Qt, so the two indents are swapped by hand. At a width of
        // 400 the line runs from 54 to 386 left to right, and from 14 to 346 right to left.
        const bool rtl = layoutDirection() == Qt::RightToLeft;
        const double start = rtl ? SettingsRowGroup::kDividerEnd : SettingsRowGroup::kDividerStart;
        const double end = rtl ? SettingsRowGroup::kDividerStart : SettingsRowGroup::kDividerEnd;
        painter.drawLine(QPointF(start, 0.5), QPointF(width() - end, 0.5));
    }
};

}  // namespace

// The layout makes the group the parent of every row, so the group deletes them with itself. rows_
// holds plain pointers in the given order, without the dividers, and is not updated if a row is
// removed later.
SettingsRowGroup::SettingsRowGroup(const QList<QWidget*>& rows, bool outlined, QWidget* parent)
    : QWidget(parent), rows_(rows), outlined_(outlined) {
    setObjectName(QStringLiteral("settings-row-group"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    for (int i = 0; i < rows.size(); ++i) {
        // Dividers go only between rows and carry the index of the row below them: three rows get
        // dividers 1 and 2, a single row gets none.
        if (i > 0)
            column->addWidget(new RowDivider(i));
        column->addWidget(rows[i]);
    }
}

// Asked again at each paint, so a group that is moved into a form sheet after construction still
// gets its outline.
bool SettingsRowGroup::outlined() const { return outlined_ || NotesFormSheetScope::of(this); }

void SettingsRowGroup::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // Half a pixel of inset keeps the 1-wide outline, which is centred on the path, wholly inside
    // the widget. Without it the outer half of the stroke would be clipped.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    path.addRoundedRect(box, kRadius, kRadius);
    painter.fillPath(path, QColor::fromRgba(settingsGroupColor(this)));
    if (outlined()) {
        const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
        painter.setPen(QPen(QColor::fromRgba(scheme.outlineVariant ? scheme.outlineVariant : scheme.onSurface), 1));
        painter.drawPath(path);
    }
}

// SettingsRow -----------------------------------------------------------------------------------

SettingsRow::SettingsRow(SettingsRowOptions options, QWidget* parent) : QWidget(parent), options_(std::move(options)) {
    // Reads options_ and not the parameter, which has already been moved from. Without a key the
    // object name is built from the title, so lookups by name then depend on the title text.
    setObjectName(options_.key.isEmpty() ? QStringLiteral("settings-category-") + options_.title : options_.key);
    setAccessibleName(options_.title);
    setAccessibleDescription(options_.subtitle);
    // Keyboard users reach rows with Tab; a click does not leave a focus ring behind.
    setFocusPolicy(options_.onTap ? Qt::TabFocus : Qt::NoFocus);
    // Whether the row is enabled, focusable and shows the hand cursor is settled here once from
    // onTap, and no setter replaces onTap later.
    setEnabled(bool(options_.onTap));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(options_.onTap ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

// A subtitle that appears or disappears changes the height in sizeHint(), so the layout has to be
// told as well as the painter. setTrailing() only repaints because no size hint depends on the
// mark.
void SettingsRow::setSubtitle(const QString& subtitle) {
    options_.subtitle = subtitle;
    setAccessibleDescription(subtitle);
    updateGeometry();
    update();
}

void SettingsRow::setTrailing(SettingsTrailing trailing) {
    options_.trailing = trailing;
    update();
}

void SettingsRow::tap() {
    if (isEnabled() && options_.onTap)
        options_.onTap();
}

// Adds 16 for padding to the text block and never goes below kMinHeight. With a title 19 high and
// a subtitle 15 high, the sum is 19 + 15 + 2 + 16 = 52, so the row gets 56. The Fixed vertical
// policy makes this the row's actual height in a layout.
QSize SettingsRow::sizeHint() const {
    const QFontMetricsF title(pixelFont(this, options_.titleSize, QFont::Normal));
    double height = title.height();
    if (!options_.subtitle.isEmpty())
        height += QFontMetricsF(pixelFont(this, 12)).height() + 2;
    return QSize(240, std::max(kMinHeight, int(std::ceil(height + 16))));
}

// Only the width may shrink below the hint; the title and subtitle are then elided in
// paintEvent().
QSize SettingsRow::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

void SettingsRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    if (pressed_)
        painter.fillRect(rect(), QColor::fromRgba(series::withOpacity(settingsForeground(this), 0.06)));
    // Set after the pressed fill, so it dims the content of a disabled row: tile, text and
    // trailing mark alike.
    const double opacity = isEnabled() ? 1.0 : 0.38;
    painter.setOpacity(opacity);
    double x = kInset;
    // The tile takes up space only when it has something to show. If both an icon and a
    // leadingPainter are given, the painter wins and the icon is passed on as empty.
    const bool leading = !options_.icon.isEmpty() || options_.leadingPainter;
    if (leading) {
        const QRectF tile(x, (height() - SettingsSymbol::kSize) / 2.0, SettingsSymbol::kSize, SettingsSymbol::kSize);
        const QRgb tileColor =
            options_.tileColor ? *options_.tileColor : series::SeriesTheme::of(this).colorScheme.primary;
        SettingsSymbol::paint(painter, tile, options_.leadingPainter ? QString() : options_.icon, tileColor);
        if (options_.leadingPainter)
            options_.leadingPainter(painter, tile);
        x += SettingsSymbol::kSize + kGap;
    }
    // The 28 is the 24-wide box of the mark plus a gap of 4. In a row 400 wide with a tile and a
    // chevron, the text starts at 18 + 30 + 12 = 60 and gets 400 - 60 - 18 - 28 = 294, ending at
    // 354, while the mark's box starts at 358.
    const double trailingWidth = options_.trailing == SettingsTrailing::None ? 0 : 28;
    const double textWidth = std::max(0.0, width() - x - kInset - trailingWidth);
    const QFont titleFont = pixelFont(this, options_.titleSize, options_.titleSize > 16 ? 600 : QFont::Normal);
    const QFont subtitleFont = pixelFont(this, 12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    // Title and subtitle are centred as one block. With heights of 19 and 15 in a 56-high row the
    // block is 36, so the title starts at 10 and the subtitle at 10 + 19 + 2 = 31.
    const double block = titleMetrics.height() + (options_.subtitle.isEmpty() ? 0 : subtitleMetrics.height() + 2);
    double y = (height() - block) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(options_.titleColor.value_or(settingsForeground(this))));
    painter.drawText(QRectF(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(options_.title, Qt::ElideRight, textWidth));
    if (!options_.subtitle.isEmpty()) {
        y += titleMetrics.height() + 2;
        painter.setFont(subtitleFont);
        painter.setPen(QColor::fromRgba(settingsMutedForeground(this)));
        painter.drawText(QRectF(x, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(options_.subtitle, Qt::ElideRight, textWidth));
    }
    const QRectF trailingBox(width() - kInset - 24, (height() - 24) / 2.0, 24, 24);
    if (options_.trailing == SettingsTrailing::Check)
        paintTrailing(painter, trailingBox, options_.trailing,
                      options_.checkColor ? *options_.checkColor : settingsCheckColor(this));
    else
        paintTrailing(painter, trailingBox, options_.trailing,
                      series::withOpacity(settingsMutedForeground(this), 0.6));
    if (hasFocus()) {
        // Painter opacity multiplies the pen's alpha, so it is reset to let the ring show at
        // exactly 0.3.
        painter.setOpacity(1);
        painter.setPen(QPen(QColor::fromRgba(series::withOpacity(settingsForeground(this), 0.3)), 1));
        painter.setBrush(Qt::NoBrush);
        painter.drawRoundedRect(QRectF(rect()).adjusted(2.5, 2.5, -2.5, -2.5), 10, 10);
    }
}

// Only a left press arms the row, but a press of any button is accepted, so it does not travel on
// to the parent.
void SettingsRow::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && isEnabled()) {
        pressed_ = true;
        update();
    }
    event->accept();
}

// A tap needs a press that began on this row and a release inside it. Dragging off before letting
// go clears the highlight and runs nothing. The state is reset before tap(), so the callback finds
// the row no longer pressed.
void SettingsRow::mouseReleaseEvent(QMouseEvent* event) {
    const bool wasPressed = pressed_;
    pressed_ = false;
    update();
    event->accept();
    if (wasPressed && rect().contains(event->position().toPoint()))
        tap();
}

void SettingsRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        tap();
        return;
    }
    // QWidget ignores keys it has no use for, which lets a parent handle them.
    QWidget::keyPressEvent(event);
}

// SettingsSwitchRow -----------------------------------------------------------------------------

SettingsSwitchRow::SettingsSwitchRow(const QString& key, const QString& title, const QString& subtitle, bool value,
                                     std::function<void(bool)> onChanged, QWidget* parent)
    : QWidget(parent), title_(title), subtitle_(subtitle), value_(value), onChanged_(std::move(onChanged)) {
    setObjectName(key);
    setAccessibleName(title);
    setAccessibleDescription(subtitle);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setCursor(Qt::PointingHandCursor);
}

// Does not call onChanged_, so a page can push a stored value into the switch without having it
// reported back as a user change.
void SettingsSwitchRow::setValue(bool value) {
    if (value_ == value)
        return;
    value_ = value;
    update();
}

// The new value is stored before the callback runs, so value() already agrees with the argument. A
// callback can refuse the change by calling setValue() with the old value, which does not call
// back again.
void SettingsSwitchRow::toggle() {
    if (!isEnabled())
        return;
    value_ = !value_;
    update();
    if (onChanged_)
        onChanged_(value_);
}

QSize SettingsSwitchRow::sizeHint() const {
    const double height = QFontMetricsF(pixelFont(this, 16)).height() +
                          (subtitle_.isEmpty() ? 0 : QFontMetricsF(pixelFont(this, 12)).height() + 2);
    return QSize(240, std::max(kMinHeight, int(std::ceil(height + 16))));
}

QSize SettingsSwitchRow::minimumSizeHint() const { return QSize(120, sizeHint().height()); }

void SettingsSwitchRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setOpacity(isEnabled() ? 1.0 : 0.38);
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    const double x = SettingsRow::kInset;
    // The text stops 12 before the track. At a width of 400 it gets 400 - 18 - 18 - 46 - 12 = 306
    // and ends at 324, and the track starts at 336.
    const double textWidth = std::max(0.0, width() - x - SettingsRow::kInset - kTrackWidth - 12);
    const QFont titleFont = pixelFont(this, 16);
    const QFont subtitleFont = pixelFont(this, 12);
    const QFontMetricsF titleMetrics(titleFont);
    const QFontMetricsF subtitleMetrics(subtitleFont);
    const double block = titleMetrics.height() + (subtitle_.isEmpty() ? 0 : subtitleMetrics.height() + 2);
    double y = (height() - block) / 2.0;
    painter.setFont(titleFont);
    painter.setPen(QColor::fromRgba(settingsForeground(this)));
    painter.drawText(QRectF(x, y, textWidth, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                     titleMetrics.elidedText(title_, Qt::ElideRight, textWidth));
    if (!subtitle_.isEmpty()) {
        y += titleMetrics.height() + 2;
        painter.setFont(subtitleFont);
        painter.setPen(QColor::fromRgba(settingsMutedForeground(this)));
        painter.drawText(QRectF(x, y, textWidth, subtitleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         subtitleMetrics.elidedText(subtitle_, Qt::ElideRight, textWidth));
    }
    const QRectF track(width() - SettingsRow::kInset - kTrackWidth, (height() - kTrackHeight) / 2.0, kTrackWidth,
                       kTrackHeight);
    QPainterPath trackPath;
    // A corner radius of half the height turns the track into a pill.
    trackPath.addRoundedRect(track, kTrackHeight / 2.0, kTrackHeight / 2.0);
    if (value_) {
        painter.fillPath(trackPath, QColor::fromRgba(scheme.primary));
    } else {
        painter.fillPath(trackPath, QColor::fromRgba(scheme.surfaceContainerHighest));
        painter.setPen(QPen(QColor::fromRgba(scheme.outline), 1.5));
        painter.drawPath(trackPath);
    }
    // The knob is a diameter, 22 when on and 16 when off, and is halved below because
    // drawEllipse() takes radii. Its centre stays 14 from the nearer end of the track: with the
    // track from 336 to 382 it sits at 350 when off and 368 when on.
    const double knob = value_ ? 22 : 16;
    const QPointF centre(value_ ? track.right() - kTrackHeight / 2.0 : track.left() + kTrackHeight / 2.0,
                         track.center().y());
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(value_ ? scheme.onPrimary : scheme.outline));
    painter.drawEllipse(centre, knob / 2, knob / 2);
}

// Accepting the press makes Qt send the matching release here; by default QWidget ignores it and
// the parent would get both.
void SettingsSwitchRow::mousePressEvent(QMouseEvent* event) { event->accept(); }

void SettingsSwitchRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        toggle();
}

void SettingsSwitchRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        toggle();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Captions -------------------------------------------------------------------------------------

namespace {

// The text is painted and not held by a label, so the accessible name is what assistive tools
// read. The side inset equals that of the rows, which lines the caption up with their content.
class Caption : public QWidget {
public:
    explicit Caption(const QString& text, QWidget* parent) : QWidget(parent), text_(text) {
        setAccessibleName(text);
        setFixedHeight(26);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setFont(pixelFont(this, 13, QFont::DemiBold));
        painter.setPen(QColor::fromRgba(settingsMutedForeground(this)));
        painter.drawText(rect().adjusted(SettingsRow::kInset, 0, -SettingsRow::kInset, 0),
                         Qt::AlignLeft | Qt::AlignVCenter, text_);
    }

private:
    QString text_;
};

}  // namespace

// Without a parent the caller owns the caption until a layout or another widget takes it over.
QWidget* settingsCaption(const QString& text, QWidget* parent) { return new Caption(text, parent); }

// SettingsText ----------------------------------------------------------------------------------

SettingsText::SettingsText(const QString& text, double pixelSize, int weight, bool muted, Qt::Alignment alignment,
                           QWidget* parent)
    : QWidget(parent), text_(text), pixelSize_(pixelSize), weight_(weight), muted_(muted), alignment_(alignment) {
    setAccessibleName(text);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Layouts ask for heightForWidth() only when the size policy carries this flag, and without it
    // wrapped lines could be cut off.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Layout follows the new text at once, even while the old one is still fading out. An equal text
// returns early and so neither restarts a fade nor repaints.
void SettingsText::setText(const QString& text) {
    if (text == text_)
        return;
    // A hidden widget switches without a fade. If the text changes again during a fade, the text
    // that was fading in becomes the outgoing one and the fade starts over from 0, so at most two
    // texts are drawn together.
    if (crossFadeMs_ > 0 && isVisible()) {
        if (!fade_) {
            fade_ = new series::AnimatedValue<double>(1.0, this);
            connect(fade_, &series::AnimatedValueBase::changed, this, qOverload<>(&QWidget::update));
        }
        // Must be taken before text_ is overwritten below, since paintEvent() draws both.
        previous_ = text_;
        fade_->jumpTo(0.0);
        fade_->animateTo(1.0, crossFadeMs_, series::SeriesCurves::linear());
    }
    text_ = text;
    setAccessibleName(text);
    updateGeometry();
    update();
}

QFont SettingsText::textFont() const { return pixelFont(this, pixelSize_, weight_); }

// Measures the wrapped text in a rectangle so tall that height never limits it. Empty text still
// counts as one line, so clearing the text does not collapse the widget, and a width of 0 or less
// is measured as 1.
int SettingsText::heightForWidth(int width) const {
    const QFontMetricsF metrics(textFont());
    const QRectF bounds = metrics.boundingRect(QRectF(0, 0, std::max(1, width), 1e6), Qt::TextWordWrap | alignment_, text_);
    return int(std::ceil(std::max(bounds.height(), metrics.height())));
}

// Prefers a single line up to 480 wide. Text that would need 900 asks for a width of 480 and the
// height it has when wrapped there; a layout then corrects the height through heightForWidth().
QSize SettingsText::sizeHint() const {
    const QFontMetricsF metrics(textFont());
    return QSize(int(std::ceil(std::min(metrics.horizontalAdvance(text_), 480.0))), heightForWidth(480));
}

QSize SettingsText::minimumSizeHint() const { return QSize(0, int(std::ceil(QFontMetricsF(textFont()).height()))); }

double SettingsText::crossFade() const { return fade_ ? fade_->value() : 1.0; }

void SettingsText::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(textFont());
    painter.setPen(QColor::fromRgba(muted_ ? settingsMutedForeground(this) : settingsForeground(this)));
    const double shown = crossFade();
    // The two opacities add up to 1: at 0.25 the old text is drawn at 0.75 and the new one at
    // 0.25. At 1 the old text is skipped and the painter keeps its full opacity.
    if (shown < 1) {
        painter.setOpacity(1 - shown);
        painter.drawText(QRectF(rect()), Qt::TextWordWrap | alignment_, previous_);
        painter.setOpacity(shown);
    }
    painter.drawText(QRectF(rect()), Qt::TextWordWrap | alignment_, text_);
}

// Places the three children by hand, so title, leading and trailing must be set before the first
// resize. This is the only place that positions them, so a control whose size hint changes moves
// at the next resize.
void SettingsHeaderBar::resizeEvent(QResizeEvent*) {
    const int h = height();
    const QSize back = leading->sizeHint();
    leading->setGeometry(QRect(QPoint(8, (h - back.height()) / 2), back));
    const QSize done = trailing->sizeHint();
    trailing->setGeometry(QRect(QPoint(width() - done.width() - 8, (h - done.height()) / 2), done));
    // Both sides reserve the wider control's width plus its margin of 8 and a gap of 4, which
    // keeps the title centred on the bar. With controls 40 and 60 wide in a 400-wide bar, side is
    // 72 and the title gets 72 to 328. The width is held at 0 when the bar is too narrow.
    const int side = std::max(back.width(), done.width()) + 12;
    title->setGeometry(QRect(side, 0, std::max(0, width() - 2 * side), h));
}

}  // namespace notes
