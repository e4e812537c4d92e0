/*
 * Draws a tappable row by hand and turns a click or a confirming key into its callback. Mouse and
 * keyboard both go through press(), which holds the enabled check, while hover only sets a flag
 * and asks for a repaint. The presence of a subtitle decides both the row's height and the text
 * layout, so the two have to be changed together.
 */
#include "editor/ActionListRow.h"

#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"

#include <QKeyEvent>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>

namespace notes {

ActionListRow::ActionListRow(const QString& icon, const QString& label, const QString& subtitle, bool enabled,
                             std::function<void()> onPress, QWidget* parent)
    : QWidget(parent), icon_(icon), label_(label), subtitle_(subtitle), onPress_(std::move(onPress)) {
    setEnabled(enabled);
    setFocusPolicy(enabled ? Qt::StrongFocus : Qt::NoFocus);
    setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setAccessibleName(label);
    setFixedHeight(subtitle.isEmpty() ? kHeight : kTwoLineHeight);
}

QSize ActionListRow::sizeHint() const { return QSize(260, subtitle_.isEmpty() ? kHeight : kTwoLineHeight); }

// Also callable from code, so it checks the enabled state itself; a row without an action does
// nothing.
void ActionListRow::press() {
    if (isEnabled() && onPress_)
        onPress_();
}

void ActionListRow::mouseReleaseEvent(QMouseEvent* event) {
    event->accept();
    // The release must still be over the row, so sliding off before letting go abandons the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        press();
}

void ActionListRow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter || event->key() == Qt::Key_Space) {
        event->accept();
        press();
        return;
    }
    // Other keys go to the base class, so Tab and shortcuts keep working.
    QWidget::keyPressEvent(event);
}

void ActionListRow::enterEvent(QEnterEvent* event) {
    hover_ = true;
    update();
    QWidget::enterEvent(event);
}

void ActionListRow::leaveEvent(QEvent* event) {
    hover_ = false;
    update();
    QWidget::leaveEvent(event);
}

void ActionListRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const series::Theme theme = series::SeriesTheme::of(this);
    const double fade = isEnabled() ? 1.0 : 0.38;
    QColor text = QColor::fromRgba(theme.colorScheme.onSurface);
    if (hover_ && isEnabled()) {
        QColor wash = text;
        wash.setAlphaF(0.06);
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawRoundedRect(QRectF(rect()).adjusted(6, 2, -6, -2), 10, 10);
    }
    // x is the left edge of whatever is drawn next: 16 for the text without an icon, 16 + 22 + 14
    // = 52 after one.
    double x = 16;
    if (!icon_.isEmpty()) {
        QColor tint = text;
        // The fade multiplies the theme colour's own alpha, so a translucent colour stays in
        // proportion.
        tint.setAlphaF(tint.alphaF() * fade);
        // Rendered for the screen's pixel ratio but drawn into a 22 x 22 logical square, which
        // keeps it sharp on dense displays.
        const QImage glyph = series::SeriesGlyph::render(icon_, 22, tint.rgba(), devicePixelRatioF());
        p.drawImage(QRectF(x, (height() - 22) / 2.0, 22, 22), glyph);
        x += 22 + 14;
    }
    text.setAlphaF(text.alphaF() * fade);
    QFont title = font();
    title.setPixelSize(15);
    p.setFont(title);
    p.setPen(text);
    const double w = width() - x - 12;
    if (subtitle_.isEmpty()) {
        p.drawText(QRectF(x, 0, w, height()), Qt::AlignVCenter | Qt::AlignLeft, label_);
        return;
    }
    // The label takes 8 to 30 and the subtitle 30 to 48, which leaves 10 free below in a row of
    // kTwoLineHeight.
    p.drawText(QRectF(x, 8, w, 22), Qt::AlignVCenter | Qt::AlignLeft, label_);
    QFont small = font();
    small.setPixelSize(12);
    p.setFont(small);
    QColor muted = QColor::fromRgba(theme.colorScheme.onSurfaceVariant);
    muted.setAlphaF(muted.alphaF() * fade);
    p.setPen(muted);
    p.drawText(QRectF(x, 30, w, 18), Qt::AlignVCenter | Qt::AlignLeft, subtitle_);
}

void clearRowsLater(QLayout* rows) {
    // takeAt() passes ownership of the item to this loop, so the item is deleted here; deleting it
    // does not delete its widget.
    while (QLayoutItem* item = rows->takeAt(0)) {
        if (QWidget* widget = item->widget()) {
            // Hidden before losing its parent, because a widget without a parent is a window of
            // its own.
            widget->hide();
            widget->setParent(nullptr);
            widget->deleteLater();
        }
        delete item;
    }
}

}  // namespace notes
