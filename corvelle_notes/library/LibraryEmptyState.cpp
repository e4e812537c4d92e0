/*
 * Shows an icon, a line of text and an optional button as one column centred in the widget. The
 * icon and button are child widgets placed on resize, while the text is painted, so both handlers
 * work out the same column from the size hints and their numbers must change together.
 */
#include "library/LibraryEmptyState.h"

#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"

#include <QPainter>

namespace notes {

LibraryEmptyState::LibraryEmptyState(QWidget* icon, const QString& text, QWidget* button, QWidget* parent)
    : QWidget(parent), text_(text), icon_(icon), button_(button) {
    setObjectName(QStringLiteral("library-empty"));
    if (icon_) {
        icon_->setParent(this);
        icon_->setObjectName(QStringLiteral("library-empty-icon"));
    }
    if (button_)
        button_->setParent(this);
    setAccessibleName(text);
}

void LibraryEmptyState::resizeEvent(QResizeEvent*) {
    const int iconSide = icon_ ? icon_->sizeHint().height() : 0;
    // The 16 is the gap above the button. With a 56 icon, a 40 high button and a height of 400,
    // total is 152, the icon starts at 124 and the button at 236.
    const int buttonHeight = button_ ? button_->sizeHint().height() + 16 : 0;
    const int total = iconSide + 16 + 24 + buttonHeight;
    int y = (height() - total) / 2;
    if (icon_) {
        icon_->setGeometry((width() - iconSide) / 2, y, iconSide, iconSide);
        y += iconSide + 16;
    }
    y += 24 + 16;
    if (button_) {
        const QSize hint = button_->sizeHint();
        button_->setGeometry((width() - hint.width()) / 2, y, hint.width(), hint.height());
    }
}

void LibraryEmptyState::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const int iconSide = icon_ ? icon_->sizeHint().height() : 0;
    const int buttonHeight = button_ ? button_->sizeHint().height() + 16 : 0;
    const int total = iconSide + 16 + 24 + buttonHeight;
    // In that example the text band runs from 196 to 220.
    const int y = (height() - total) / 2 + iconSide + 16;
    painter.setFont(libraryFont(font(), 16, QFont::DemiBold));
    QColor color = libraryForeground(this);
    color.setAlphaF(0.8);
    painter.setPen(color);
    painter.drawText(QRectF(16, y, width() - 32, 24), Qt::AlignCenter, text_);
}

}  // namespace notes
