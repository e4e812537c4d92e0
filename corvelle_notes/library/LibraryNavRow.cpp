/*
 * Paints a destination row by hand and runs its action on a left click. The constructor fixes
 * label, colours and the current flag, and nothing here changes them, so a new current destination
 * needs new rows. Painting goes from the background over the symbol and label to the check mark,
 * and the label gives up room when the mark is drawn.
 */
#include "library/LibraryNavRow.h"

#include "design/NotesIcon.h"
#include "library/LibraryFont.h"
#include "library/LibraryForeground.h"
#include "library/LibraryGlyph.h"

#include <QImage>
#include <QMouseEvent>
#include <QPainter>

namespace notes {

LibraryNavRow::LibraryNavRow(const QString& label, const QString& icon, bool filledIcon, QRgb symbolColor,
                             bool current, QRgb checkColor, std::function<void()> onTap, QWidget* parent)
    : QWidget(parent), label_(label), icon_(icon), filledIcon_(filledIcon), symbol_(symbolColor), current_(current),
      check_(checkColor), onTap_(std::move(onTap)) {
    setObjectName(QStringLiteral("library-destination-") + label);
    setAccessibleName(label);
    setCursor(Qt::PointingHandCursor);
    setMinimumHeight(kHeight);
}

void LibraryNavRow::tap() {
    if (onTap_)
        onTap_();
}

QSize LibraryNavRow::sizeHint() const { return QSize(240, kHeight); }

void LibraryNavRow::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (current_) {
        QColor fill = libraryForeground(this);
        fill.setAlphaF(0.07);
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(rect()).adjusted(0, 2, 0, -2), 12, 12);
    }
    // Centred vertically: in a row of 48 the square of 30 starts at 9.
    const QRectF symbol(10, (height() - kSymbol) / 2.0, kSymbol, kSymbol);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(symbol_));
    painter.drawRoundedRect(symbol, 8, 8);
    // Rendered at the device's pixel ratio so that the icon stays sharp on dense displays.
    const QImage image = NotesIcon::render(icon_, 20, 0xFFFFFFFF, filledIcon_, painter.device()->devicePixelRatioF());
    painter.drawImage(QRectF(symbol.center() - QPointF(10, 10), QSizeF(20, 20)), image);

    // Room kept for the check mark. In a current row 240 wide the text runs from 52 to 204 and the
    // mark starts at 208.
    const double checkRoom = current_ ? 36 : 8;
    const QRectF text(symbol.right() + 12, 0, width() - symbol.right() - 12 - checkRoom, height());
    painter.setFont(libraryFont(font(), 15, current_ ? QFont::Bold : QFont::DemiBold));
    painter.setPen(libraryForeground(this));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter,
                     painter.fontMetrics().elidedText(label_, Qt::ElideRight, int(text.width())));
    if (current_)
        LibraryGlyph::paintGlyph(painter, QStringLiteral("check"), QRectF(width() - 32, (height() - 20) / 2.0, 20, 20),
                                 QColor::fromRgba(check_));
}

void LibraryNavRow::mouseReleaseEvent(QMouseEvent* event) {
    // Letting go outside the row cancels the tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
}

}  // namespace notes
