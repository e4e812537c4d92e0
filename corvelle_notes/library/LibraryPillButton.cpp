/*
 * Lays out and draws a pill-shaped button from options fixed at construction. sizeHint,
 * resizeEvent and paintEvent each work out the same padding (12 with a box or fill, else 4) and
 * sizeHint and paintEvent the same gap of 6 between icon and text, so a change to one must be made
 * in the others. A left press only sets the pressed look; the release inside the button runs the
 * action through press().
 */
#include "library/LibraryPillButton.h"

#include "design/NotesIcon.h"
#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"
#include "library/LibraryHomeLayout.h"
#include "library/LibraryGlyph.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace notes {

LibraryPillButton::LibraryPillButton(QWidget* icon, Options options, QWidget* parent)
    : QWidget(parent), icon_(icon), options_(std::move(options)) {
    if (!options_.key.isEmpty())
        setObjectName(options_.key);
    if (icon_) {
        icon_->setParent(this);
        // Without this the icon would take the clicks that land on it, and the button would not
        // see them.
        icon_->setAttribute(Qt::WA_TransparentForMouseEvents);
        // Only these two icon classes are tinted to match the text; another widget keeps its own
        // colours.
        if (auto* glyph = qobject_cast<LibraryGlyph*>(icon_.data()))
            glyph->setColor(contentColor().rgba());
        else if (auto* notesIcon = qobject_cast<NotesIcon*>(icon_.data()))
            notesIcon->setColor(contentColor().rgba());
    }
    setToolTip(options_.tooltip);
    setAccessibleName(options_.text.isEmpty() ? options_.tooltip : options_.text);
    setEnabled(bool(options_.onPressed));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedHeight(int(options_.height));
}

// The first match wins: a button that is both filled and destructive has white content, and an
// explicit colour beats the destructive red.
QColor LibraryPillButton::contentColor() const {
    if (options_.fill)
        return Qt::white;
    if (options_.color)
        return QColor::fromRgba(*options_.color);
    if (options_.destructive)
        return QColor::fromRgba(library_home::kRed);
    return libraryForeground(this);
}

void LibraryPillButton::press() {
    // Callers can reach this without a mouse event, so the enabled state is checked here too.
    if (options_.onPressed && isEnabled())
        options_.onPressed();
}

// For a boxed button with a 24 wide icon and 50 wide text the width is 2 * 12 + 24 + 50 + 6 = 104.
QSize LibraryPillButton::sizeHint() const {
    const double pad = options_.boxed || options_.fill ? 12 : 4;
    double width = 2 * pad;
    if (icon_)
        width += icon_->sizeHint().width();
    if (!options_.text.isEmpty()) {
        const QFontMetricsF metrics(libraryFont(font(), options_.fontSize, QFont::DemiBold));
        width += metrics.horizontalAdvance(options_.text) + (icon_ ? 6 : 0);
    }
    // Without text the button is at least as wide as high: an unboxed 24 wide icon needs 32 and
    // gets 36 at the default height.
    if (options_.text.isEmpty())
        width = std::max(width, options_.height);
    return QSize(int(std::ceil(width)), int(options_.height));
}

void LibraryPillButton::resizeEvent(QResizeEvent*) {
    if (!icon_)
        return;
    const QSize iconSize = icon_->sizeHint();
    const int y = (height() - iconSize.height()) / 2;
    if (options_.text.isEmpty()) {
        icon_->setGeometry((width() - iconSize.width()) / 2, y, iconSize.width(), iconSize.height());
        return;
    }
    const int pad = options_.boxed || options_.fill ? 12 : 4;
    // In the 104 wide example an icon after the text starts at 104 - 12 - 24 = 68, and the text
    // area ends at 62, which leaves the gap of 6.
    const int x = options_.iconAfter ? width() - pad - iconSize.width() : pad;
    icon_->setGeometry(x, y, iconSize.width(), iconSize.height());
}

void LibraryPillButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (!isEnabled())
        painter.setOpacity(0.4);
    // The half-pixel inset keeps the smoothed edge inside the widget.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const double radius = box.height() / 2;
    if (options_.fill) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor::fromRgba(*options_.fill));
        painter.drawRoundedRect(box, radius, radius);
    } else if (options_.boxed) {
        QColor fill = libraryForeground(this);
        fill.setAlphaF(pressed_ ? 0.16 : 0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    } else if (pressed_) {
        QColor fill = libraryForeground(this);
        fill.setAlphaF(0.1);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(box, radius, radius);
    }
    // The icon is a child widget that paints itself, so without text only the box is drawn here.
    if (options_.text.isEmpty())
        return;
    const int pad = options_.boxed || options_.fill ? 12 : 4;
    QRectF text = QRectF(rect()).adjusted(pad, 0, -pad, 0);
    if (icon_) {
        const double shift = icon_->sizeHint().width() + 6;
        text = options_.iconAfter ? text.adjusted(0, 0, -shift, 0) : text.adjusted(shift, 0, 0, 0);
    }
    painter.setFont(libraryFont(font(), options_.fontSize, QFont::DemiBold));
    painter.setPen(contentColor());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, options_.text);
}

void LibraryPillButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return;
    pressed_ = true;
    update();
}

void LibraryPillButton::mouseReleaseEvent(QMouseEvent* event) {
    // The flag is read before it is cleared, and the action runs last, when the button's own state
    // is already reset. Releasing outside the button cancels the press.
    const bool was = pressed_;
    pressed_ = false;
    update();
    if (was && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

}  // namespace notes
