/*
 * Paints one notebook page as a thumbnail in a rounded white box. The request object signals
 * changed, takePicture() turns its PNG bytes into image_, and the next paint asks shows() whether
 * to draw the picture, the broken image or the outline. shownBytes_ holds the bytes image_ was
 * decoded from, so both fields have to change together.
 */
#include "design/PageCover.h"

#include <QPainter>
#include <QPainterPath>

namespace notes {

namespace {

// A sheet with a folded corner and three lines.
void drawDocumentOutline(QPainter& painter, QRectF box) {
    // In the 20 x 20 icon box the fold is 6: the top edge runs from x 3 to x 11, then slopes down
    // to (17, 7).
    const double fold = box.width() * 0.3;
    QPainterPath sheet;
    sheet.moveTo(box.left() + 3, box.top() + 1);
    sheet.lineTo(box.right() - 3 - fold, box.top() + 1);
    sheet.lineTo(box.right() - 3, box.top() + 1 + fold);
    sheet.lineTo(box.right() - 3, box.bottom() - 1);
    sheet.lineTo(box.left() + 3, box.bottom() - 1);
    sheet.closeSubpath();
    painter.drawPath(sheet);
    painter.drawLine(QPointF(box.right() - 3 - fold, box.top() + 1), QPointF(box.right() - 3 - fold, box.top() + 1 + fold));
    painter.drawLine(QPointF(box.right() - 3 - fold, box.top() + 1 + fold), QPointF(box.right() - 3, box.top() + 1 + fold));
    for (int line = 0; line < 3; ++line) {
        // In a box 20 high the lines lie at y 10, 12.8 and 15.6, below the fold that ends at 7.
        const double y = box.top() + box.height() * (0.5 + 0.14 * line);
        painter.drawLine(QPointF(box.left() + 6, y), QPointF(box.right() - 6, y));
    }
}

// A picture frame with a crack through it.
void drawBrokenImage(QPainter& painter, QRectF box) {
    const QRectF frame = box.adjusted(1, 3, -1, -3);
    // The two halves stay open paths, which leaves a gap of 2 between them: in a box 20 wide the
    // left half ends at x 11 above and x 8 below, the right half at 13 and 10.
    QPainterPath left;
    left.moveTo(frame.center().x() + 1, frame.top());
    left.lineTo(frame.left(), frame.top());
    left.lineTo(frame.left(), frame.bottom());
    left.lineTo(frame.center().x() - 2, frame.bottom());
    painter.drawPath(left);
    QPainterPath right;
    right.moveTo(frame.center().x() + 3, frame.top());
    right.lineTo(frame.right(), frame.top());
    right.lineTo(frame.right(), frame.bottom());
    right.lineTo(frame.center().x(), frame.bottom());
    painter.drawPath(right);
    // The crack starts and ends at the open ends of the left half, so it closes that half with a
    // jagged edge.
    QPainterPath crack;
    crack.moveTo(frame.center().x() + 1, frame.top());
    crack.lineTo(frame.center().x() - 2, frame.center().y() - 2);
    crack.lineTo(frame.center().x() + 2, frame.center().y() + 1);
    crack.lineTo(frame.center().x() - 2, frame.bottom());
    painter.drawPath(crack);
    painter.drawEllipse(QPointF(frame.left() + frame.width() * 0.25, frame.top() + frame.height() * 0.3), 1.5, 1.5);
}

}  // namespace

PageCover::PageCover(NotebookPtr notebook, Library* library, bool fitWidth, int pageIndex, QWidget* parent,
                     ThumbnailServices services)
    : QWidget(parent), fitWidth_(fitWidth) {
    // Clicks pass through to whatever lies beneath, as the cover is only for display.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    requests_ = new PageCoverRequests(std::move(notebook), library, pageIndex, std::move(services), this);
    connect(requests_, &PageCoverRequests::changed, this, [this] {
        takePicture();
        update();
    });
    // Takes a picture that is already there, without waiting for a changed signal.
    takePicture();
}

PageCover::~PageCover() = default;

void PageCover::setInputs(NotebookPtr notebook, Library* library, bool fitWidth, int pageIndex) {
    fitWidth_ = fitWidth;
    requests_->setInputs(std::move(notebook), library, pageIndex);
    // Has to follow the new inputs: if they have no picture yet, the old one is dropped here,
    // before the repaint.
    takePicture();
    update();
}

void PageCover::setRadius(double radius) {
    radius_ = radius;
    update();
}

// Brings image_ in line with the request's bytes: no bytes clear it, the same bytes keep it, new
// bytes are decoded.
void PageCover::takePicture() {
    const std::optional<QByteArray> bytes = requests_->picture();
    if (!bytes) {
        // No bytes any more (another notebook or page): nothing of the old picture stays.
        shownBytes_.clear();
        image_ = {};
        return;
    }
    // Saves a decode when changed arrives without a new picture.
    if (*bytes == shownBytes_ && !image_.isNull())
        return;
    QImage decoded;
    // The old picture stays until the new bytes decode.
    if (decoded.loadFromData(*bytes, "PNG")) {
        // Set only after a successful decode. Bytes that fail to decode are not remembered, so the
        // next call tries them again.
        shownBytes_ = *bytes;
        image_ = std::move(decoded);
    }
}

PageCover::Shows PageCover::shows() const {
    // A held picture wins over a failed request, so Broken appears only when there is nothing to
    // draw.
    if (!image_.isNull())
        return Shows::Picture;
    return requests_->failed() ? Shows::Broken : Shows::Placeholder;
}

void PageCover::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF box = rect();
    QPainterPath clip;
    clip.addRoundedRect(box, radius_, radius_);
    // The clip rounds the white fill as well as the picture, and cuts off what reaches past the
    // box.
    painter.setClipPath(clip);
    painter.fillRect(box, Qt::white);
    switch (shows()) {
    case Shows::Picture: {
        QSizeF size = image_.size();
        // An empty size would make the division by the width below fail.
        if (size.isEmpty())
            break;
        if (fitWidth_) {
            // Fills the width from the top: a 600 x 800 picture in a box 100 wide becomes 133.3
            // high. The clip cuts what goes below the box, and a shorter picture leaves white
            // beneath it.
            size = QSizeF(box.width(), box.width() * size.height() / size.width());
            painter.drawImage(QRectF(box.topLeft(), size), image_);
        } else {
            // Shows the whole picture, centred: 600 x 800 in a 100 x 100 box becomes 75 x 100,
            // with 12.5 of white on either side.
            size.scale(box.size(), Qt::KeepAspectRatio);
            painter.drawImage(QRectF(box.center() - QPointF(size.width() / 2, size.height() / 2), size), image_);
        }
        break;
    }
    case Shows::Placeholder:
    case Shows::Broken: {
        const QRectF icon(box.center() - QPointF(kIconSize / 2, kIconSize / 2), QSizeF(kIconSize, kIconSize));
        // Set after the white fill, so only the icon is faint and the box stays opaque.
        painter.setOpacity(kPlaceholderOpacity);
        painter.setPen(QPen(Qt::black, 1.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(Qt::NoBrush);
        if (shows() == Shows::Broken)
            drawBrokenImage(painter, icon);
        else
            drawDocumentOutline(painter, icon);
        break;
    }
    }
}

}  // namespace notes
