/*
 * Paints a push button in three kinds, with an optional icon before the label. Colours, corner
 * radius and font are looked up from the theme at each use and not stored, so a repaint picks up
 * the current theme and enabled state. The size hint and the painting measure the label with the
 * same font, and the setters ask for a new layout, a repaint or both, depending on what they
 * affect.
 */
#include "shell/NotesActionButton.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesMedia.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace notes {

namespace {

// Returns a reference into the theme passed in, so the caller must hold that theme in a local
// variable for as long as it uses the style.
const series::ButtonStyle& styleOf(const series::Theme& theme, NotesActionButton::Kind kind) {
    switch (kind) {
    case NotesActionButton::Kind::Filled:
        return theme.filledButton;
    case NotesActionButton::Kind::Outlined:
        return theme.outlinedButton;
    case NotesActionButton::Kind::Text:
        break;
    }
    return theme.textButton;
}

constexpr int kLeadingIconGap = 8;

}  // namespace

NotesActionButton::NotesActionButton(Kind kind, const QString& label, QWidget* parent)
    : QAbstractButton(parent), kind_(kind) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setAccessibleName(label);
}

void NotesActionButton::setFullyRounded(bool rounded) {
    fullyRounded_ = rounded;
    update();
}

void NotesActionButton::setMinimumButtonHeight(int height) {
    minimumHeight_ = height;
    updateGeometry();
}

void NotesActionButton::setLeadingIcon(IconPainter draw) {
    leadingIcon_ = std::move(draw);
    updateGeometry();
    update();
}

void NotesActionButton::setLeadingIconSize(int size) {
    leadingIconSize_ = size;
    updateGeometry();
    update();
}

QFont NotesActionButton::labelFont(const QWidget* context) {
    const series::TextStyle style = series::Theme::of(context).textTheme.labelLarge;
    QFont font = context->font();
    // The factor 0.75 turns pixels at 96 per inch into points: size 14 at a text scale of 1.0
    // gives 10.5 points.
    font.setPointSizeF(style.size.value_or(14) * series::SeriesMedia::of(context).textScale * 0.75);
    font.setWeight(QFont::Weight(style.weight.value_or(500)));
    return font;
}

QRgb NotesActionButton::fillColor() const {
    const series::Theme theme = series::Theme::of(this);
    // Zero is fully transparent; only the filled kind has a background of its own.
    if (kind_ != Kind::Filled)
        return 0;
    if (!isEnabled())
        return series::withOpacity(theme.colorScheme.onSurface, kDisabledFillOpacity);
    return theme.colorScheme.primary;
}

QRgb NotesActionButton::labelColor() const {
    const series::Theme theme = series::Theme::of(this);
    if (!isEnabled())
        return series::withOpacity(theme.colorScheme.onSurface, kDisabledLabelOpacity);
    // The style's own foreground wins over the scheme's colours, but only while enabled, as the
    // disabled case has returned above.
    if (const std::optional<QRgb> own = styleOf(theme, kind_).foreground)
        return *own;
    return kind_ == Kind::Filled ? theme.colorScheme.onPrimary : theme.colorScheme.primary;
}

QSize NotesActionButton::sizeHint() const {
    const QFontMetricsF metrics(labelFont(this));
    const int icon = leadingIcon_ ? leadingIconSize_ + kLeadingIconGap : 0;
    // A label 60.2 wide with an icon of 18 gives 61 + 48 + 26 = 135. The 48 is more than the 32 of
    // side margin that painting keeps, so a label at its hinted width has room to spare.
    const int width = int(std::ceil(metrics.horizontalAdvance(text()))) + 48 + icon;
    const int height = std::max(minimumHeight_, int(std::ceil(metrics.height())) + 24);
    return QSize(width, height);
}

// The width may shrink well below the label, which painting then wraps or elides; the height may
// not.
QSize NotesActionButton::minimumSizeHint() const { return QSize(48, sizeHint().height()); }

void NotesActionButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::EnabledChange)
        update();
}

void NotesActionButton::paintEvent(QPaintEvent*) {
    const series::Theme theme = series::Theme::of(this);
    const series::ButtonStyle& style = styleOf(theme, kind_);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset centres the 1 wide outline on whole pixels and keeps it inside the
    // widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Capped at half the height, where the ends become semicircles: a button 40 high has a box of
    // 39, so the default 20 becomes 19.5.
    const double radius = fullyRounded_ ? box.height() / 2 : std::min(style.cornerRadius.value_or(20.0), box.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(box, radius, radius);
    if (kind_ == Kind::Filled)
        painter.fillPath(shape, QColor::fromRgba(fillColor()));
    if (kind_ == Kind::Outlined) {
        const QRgb border = isEnabled() ? style.borderColor.value_or(theme.colorScheme.outline)
                                        : series::withOpacity(theme.colorScheme.onSurface, kDisabledFillOpacity);
        painter.setPen(QPen(QColor::fromRgba(border), 1));
        painter.drawPath(shape);
    }
    // Pressed and hovered: the label colour laid over lightly.
    if (isEnabled() && (isDown() || underMouse()))
        painter.fillPath(shape, QColor::fromRgba(series::withOpacity(labelColor(), isDown() ? 0.12 : 0.08)));
    // Drawn after the outline and the hover tint, so the focus ring covers the thinner border.
    if (hasFocus()) {
        painter.setPen(QPen(QColor::fromRgba(theme.colorScheme.primary), 2));
        painter.drawPath(shape);
    }
    painter.setPen(QColor::fromRgba(labelColor()));
    painter.setFont(labelFont(this));
    // Without an icon the label may wrap onto several lines; with one it stays on a single line
    // and is elided.
    if (!leadingIcon_) {
        painter.drawText(rect().adjusted(16, 0, -16, 0), Qt::AlignCenter | Qt::TextWordWrap, text());
        return;
    }
    // The icon and the label centred together as one row.
    const QFontMetricsF metrics(painter.font());
    // What is left for the label after margins of 16 on each side, the icon and the gap; it can be
    // negative on a narrow button, hence the clamp to zero below.
    const double room = width() - 32.0 - leadingIconSize_ - kLeadingIconGap;
    const double labelWidth = std::min(metrics.horizontalAdvance(text()), std::max(0.0, room));
    // With a width of 200, an icon of 18 and a label of 60, the row is 86 wide and starts at 57,
    // and the label starts at 83.
    const double left = (width() - (leadingIconSize_ + kLeadingIconGap + labelWidth)) / 2;
    // The painter function runs on every repaint, with the current label colour, so the icon
    // follows the enabled state.
    const QImage icon = leadingIcon_(labelColor(), devicePixelRatioF());
    const QRectF iconBox(left, (height() - leadingIconSize_) / 2.0, leadingIconSize_, leadingIconSize_);
    if (!icon.isNull())
        painter.drawImage(iconBox, icon);
    const QRectF labelBox(iconBox.right() + kLeadingIconGap, 0, labelWidth + 1, height());
    // The extra 1 in the width keeps rounding from eliding a label that just fits.
    painter.drawText(labelBox, Qt::AlignVCenter | Qt::AlignLeft,
                     metrics.elidedText(text(), Qt::ElideRight, labelWidth + 1));
}

NotesActionButton::IconPainter NotesActionButton::paintedIcon(std::function<void(QPainter&, const QColor&)> draw) {
    return [draw = std::move(draw)](QRgb color, qreal ratio) {
        // The image is always 18 by 18 logical units, and the button scales it when its icon size
        // differs. At a ratio of 2 it holds 36 by 36 pixels, while the drawing function still
        // works in 18 by 18 because the ratio is set before the painter is opened.
        QImage image(QSize(18, 18) * ratio, QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(ratio);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, QColor::fromRgba(color));
        return image;
    };
}

}  // namespace notes
