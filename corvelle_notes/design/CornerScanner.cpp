/*
 * Lets the user mark a sheet's four corners on a photo and closes with the corrected or the
 * original image bytes. The scanner owns the state: corners as fractions of the photo, the busy
 * and decoding flags, the error and the preview. The area and its handles read that state back and
 * keep no copy of the corners; a drag goes from a handle to the scanner, which clamps it and has
 * the area place the handles again. Decoding and correction run as jobs on copied data, and their
 * completions update the state and call refresh, which brings the widgets in line.
 */
#include "design/CornerScanner.h"

#include "design/NotesBackButton.h"
#include "design/NotesFormSheet.h"
#include "design/NotesIcon.h"
#include "documents/DocumentRectify.h"
#include "documents/PictureFitting.h"
#include "model/FormatError.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "engine/Futures.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace notes {

const QString CornerScanner::kDecodeFailed = QStringLiteral("画像を読み込めませんでした");
const QString CornerScanner::kCornerOrder = QStringLiteral("四隅を順番に指定してください（交差不可）");
// apply compares the message of a FormatError with this text, so the two must stay equal;
// otherwise an unreadable photo would be reported as a corner problem.
const QString CornerScanner::kUnreadable = QStringLiteral("画像を読み込めません");

namespace {

// Indexed like the corners: clockwise from the top left. initialCorners and the handles use the
// same order.
const char* const kHandleLabels[4] = {"左上の角", "右上の角", "右下の角", "左下の角"};

// One corner handle: a 44 × 44 target with a white 22-px circle ringed 3 px; a drag moves
// its corner.
class CornerHandle : public QWidget {
public:
    // The scanner pointer is not owned. It stays valid because the handle is a child of the area,
    // which is itself a child of the scanner.
    CornerHandle(CornerScanner* scanner, int index, QWidget* parent)
        : QWidget(parent), scanner_(scanner), index_(index) {
        setObjectName(QStringLiteral("corner-scan-handle-") + QString::number(index));
        setAccessibleName(QString::fromUtf8(kHandleLabels[index]));
        setFixedSize(CornerScanner::kHandleTarget, CornerScanner::kHandleTarget);
        setCursor(Qt::SizeAllCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPointF centre = QRectF(rect()).center();
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0, 0, 0, 50));
        // A soft shadow, 1.5 px lower and 2 px wider in radius than the ring, keeps the handle
        // visible on white paper.
        painter.drawEllipse(centre + QPointF(0, 1.5), 13, 13);
        const bool dark = series::SeriesTheme::isDark(this);
        const QRgb ring = dark ? 0xFFFFFFFF : series::SeriesTheme::of(this).colorScheme.primary;
        painter.setBrush(Qt::white);
        painter.setPen(QPen(QColor::fromRgba(ring), 3));
        // The pen is centred on the outline, so a radius of 9.5 with a 3-px pen covers 8 to 11 and
        // the outer diameter comes to 22.
        painter.drawEllipse(centre, 11 - 1.5, 11 - 1.5);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (!isEnabled())
            return;
        // Global coordinates are needed because the handle itself moves during the drag; positions
        // relative to it would shift with each move.
        last_ = event->globalPosition();
        event->accept();
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (!last_ || !isEnabled())
            return;
        const QPointF now = event->globalPosition();
        // Passes on just the movement since the previous event, so pressing the handle off its
        // centre does not make the corner jump.
        scanner_->dragCorner(index_, now - *last_);
        last_ = now;
    }
    void mouseReleaseEvent(QMouseEvent*) override { last_.reset(); }

private:
    CornerScanner* scanner_;
    int index_;
    std::optional<QPointF> last_;
};

// Builds either the filled main button or a flat one. The flat style set here has no colour;
// refresh replaces it with one that takes the theme's text colour. The key becomes the object
// name.
QPushButton* textButton(const QString& text, const QString& key, bool filled, QWidget* parent) {
    auto* button = new QPushButton(text, parent);
    button->setObjectName(key);
    button->setMinimumHeight(48);
    button->setCursor(Qt::PointingHandCursor);
    if (filled) {
        button->setStyleSheet(QStringLiteral(
            "QPushButton { background: #3E5D83; color: white; border: none; border-radius: 24px; padding: 0 22px;"
            " font-weight: 600; } QPushButton:disabled { background: rgba(62,93,131,0.45); }"));
    } else {
        button->setFlat(true);
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 16px; font-weight: 600; }"));
    }
    return button;
}

}  // namespace

// CornerScannerArea ------------------------------------------------------------------------

CornerScannerArea::CornerScannerArea(CornerScanner* scanner, QWidget* parent) : QWidget(parent), scanner_(scanner) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setMinimumHeight(200);
    for (int i = 0; i < 4; ++i)
        handles_[i] = new CornerHandle(scanner, i, this);
}

// Fits the photo into the area less its margin and centres it. It is empty until an aspect is
// known or when the margin leaves no room, and callers take that as having no photo to work on.
QRectF CornerScannerArea::imageRect() const {
    const std::optional<double> aspect = scanner_->aspect();
    if (!aspect || *aspect <= 0)
        return {};
    const QRectF room = QRectF(rect()).adjusted(CornerScanner::kImageMargin, CornerScanner::kImageMargin,
                                                -CornerScanner::kImageMargin, -CornerScanner::kImageMargin);
    if (room.width() <= 0 || room.height() <= 0)
        return {};
    // Tries the full width first and falls back to the full height. In a room of 400 x 300, aspect
    // 2 gives 400 x 200, while aspect 1 would need 400 x 400 and so becomes 300 x 300.
    QSizeF size(room.width(), room.width() / *aspect);
    if (size.height() > room.height())
        size = QSizeF(room.height() * *aspect, room.height());
    return QRectF(room.center() - QPointF(size.width() / 2, size.height() / 2), size);
}

// Derives position, visibility and enabled state afresh from the scanner, so it must run after a
// change to the corners, the photo, the busy flag or the area's size.
void CornerScannerArea::placeHandles() {
    const QRectF image = imageRect();
    for (int i = 0; i < 4; ++i) {
        handles_[i]->setVisible(!image.isEmpty());
        const QPointF corner = scanner_->corners()[i];
        const QPointF centre(image.left() + corner.x() * image.width(), image.top() + corner.y() * image.height());
        // Moves by the top-left point, half a target before the corner: a corner at 52 puts the
        // handle at 30. The 32-px margin exceeds that half of 22, so handles on the photo's edge
        // still fit in the area. Rounding affects the widget's position alone; the stored corner
        // keeps its fraction.
        handles_[i]->move((centre - QPointF(CornerScanner::kHandleTarget / 2.0, CornerScanner::kHandleTarget / 2.0))
                              .toPoint());
        handles_[i]->setEnabled(!scanner_->busy());
        handles_[i]->raise();
    }
    update();
}

void CornerScannerArea::resizeEvent(QResizeEvent*) { placeHandles(); }

// Paints one of three states: decoding, failed, or the photo with its selection. The first two
// return early because there is no image to draw the quadrilateral on.
void CornerScannerArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::ColorScheme scheme = series::SeriesTheme::of(this).colorScheme;
    if (scanner_->decoding()) {
        painter.setPen(QColor::fromRgba(scheme.onSurfaceVariant));
        painter.drawText(rect(), Qt::AlignCenter, QStringLiteral("読み込み中…"));
        return;
    }
    if (!scanner_->decoded()) {
        const QImage broken = NotesIcon::render(QStringLiteral("file-image"), 48, scheme.onSurfaceVariant, false,
                                                devicePixelRatioF());
        painter.drawImage(QRectF(width() / 2.0 - 24, height() / 2.0 - 24, 48, 48), broken);
        return;
    }
    const QRectF image = imageRect();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(image, scanner_->displayImage());
    QPolygonF quad;
    for (const QPointF& corner : scanner_->corners())
        quad << QPointF(image.left() + corner.x() * image.width(), image.top() + corner.y() * image.height());
    QPainterPath outside;
    outside.addRect(QRectF(rect()));
    QPainterPath inside;
    inside.addPolygon(quad);
    inside.closeSubpath();
    // Subtracting the quadrilateral from the whole area dims the margin as well as the unselected
    // part of the photo.
    painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, int(0.32 * 255)));
    // drawPolyline does not close the shape, so the first corner is repeated to get the fourth
    // side.
    quad << quad.first();
    painter.setBrush(Qt::NoBrush);
    // The wider white line goes first; the 2-px coloured line over it leaves 1 px of white on
    // either side, so the outline shows on dark and light photos.
    painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(quad);
    painter.setPen(QPen(QColor::fromRgba(scheme.primary), 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.drawPolyline(quad);
}

// CornerScanner ----------------------------------------------------------------------------

CornerScanner::Corners CornerScanner::initialCorners() {
    // Fractions of the photo's width and height, inset by 5 percent: on a photo shown 400 wide,
    // the left corners start 20 px from its edge.
    return {QPointF(0.05, 0.05), QPointF(0.95, 0.05), QPointF(0.95, 0.95), QPointF(0.05, 0.95)};
}

CornerScanner::CornerScanner(QByteArray bytes, QWidget* parent)
    : QWidget(parent), bytes_(std::move(bytes)), corners_(initialCorners()), alive_(std::make_shared<bool>(true)) {
    setObjectName(QStringLiteral("corner-scanner"));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 16);
    column->setSpacing(8);

    // Title bar: back, title, reset.
    auto* bar = new QHBoxLayout;
    auto* back = new NotesBackButton(this);
    bar->addWidget(back);
    auto* title = new QLabel(QStringLiteral("スキャン範囲"), this);
    QFont titleFont = title->font();
    titleFont.setPixelSize(18);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    bar->addWidget(title, 1);
    reset_ = textButton(QStringLiteral("リセット"), QStringLiteral("corner-scan-reset"), false, this);
    connect(reset_, &QPushButton::clicked, this, &CornerScanner::reset);
    bar->addWidget(reset_);
    column->addLayout(bar);

    auto* hint = new QHBoxLayout;
    hint->addWidget(new NotesIcon(QStringLiteral("photo"), std::nullopt, false, 20, this));
    hint->addWidget(new QLabel(QStringLiteral("丸を紙の四隅に合わせてください"), this), 1);
    column->addLayout(hint);

    errorLabel_ = new QLabel(this);
    errorLabel_->setObjectName(QStringLiteral("corner-scan-error"));
    QPalette errorPalette = errorLabel_->palette();
    errorPalette.setColor(QPalette::WindowText, QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.error));
    errorLabel_->setPalette(errorPalette);
    errorLabel_->setWordWrap(true);
    column->addWidget(errorLabel_);

    area_ = new CornerScannerArea(this, this);
    column->addWidget(area_, 1);

    // The bottom panel, at most 760 wide.
    auto* panel = new QWidget(this);
    panel->setMaximumWidth(760);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    enhanceSwitch_ = new QCheckBox(QStringLiteral("文字をくっきり"), panel);
    enhanceSwitch_->setObjectName(QStringLiteral("corner-scan-enhance"));
    // Set before the signal is connected, so the initial state does not call setEnhance.
    enhanceSwitch_->setChecked(enhance_);
    connect(enhanceSwitch_, &QCheckBox::toggled, this, &CornerScanner::setEnhance);
    panelColumn->addWidget(enhanceSwitch_);
    auto* subtitle = new QLabel(QStringLiteral("明るさ・コントラストを自動補正"), panel);
    subtitle->setContentsMargins(26, 0, 0, 4);
    panelColumn->addWidget(subtitle);
    auto* buttons = new QHBoxLayout;
    skip_ = textButton(QStringLiteral("元の画像で追加"), QStringLiteral("corner-scan-skip"), false, panel);
    apply_ = textButton(QStringLiteral("補正して追加"), QStringLiteral("corner-scan-apply"), true, panel);
    connect(skip_, &QPushButton::clicked, this, &CornerScanner::skip);
    connect(apply_, &QPushButton::clicked, this, &CornerScanner::apply);
    buttons->addWidget(skip_, 1);
    buttons->addWidget(apply_, 1);
    panelColumn->addLayout(buttons);
    auto* note = new QLabel(QStringLiteral("画像は端末内で補正します"), panel);
    QFont small = note->font();
    small.setPixelSize(12);
    note->setFont(small);
    note->setAlignment(Qt::AlignCenter);
    panelColumn->addWidget(note);
    column->addWidget(panel, 0, Qt::AlignHCenter);
    panel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    panel->setMinimumWidth(std::min(760, 320));

    // These calls come last because refresh uses the label, buttons, switch and area created
    // above. decoding_ starts as true, so the area shows its loading text until the job reports
    // back.
    startDecode();
    refresh();
}

CornerScanner::~CornerScanner() { *alive_ = false; }

void CornerScanner::paintEvent(QPaintEvent*) {
    // The theme is the route's, known only once the screen is placed in it.
    QPainter(this).fillRect(rect(), QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.surface));
}

void CornerScanner::startDecode() {
    // The worker gets its own QByteArray, which shares the data, and so never touches the widget,
    // which may be gone before the job ends.
    const QByteArray bytes = bytes_;
    std::weak_ptr<bool> alive = alive_;
    QPointer<CornerScanner> self(this);
    engine::whenDone(engine::runInWorker<QImage>([bytes] { return decodeUprightPreview(bytes, kDisplayMaxSide); }),
                     [self](QFuture<QImage> done) {
                         // The screen can be closed while the decode runs; the QPointer is then
                         // null and the result is dropped.
                         if (!self)
                             return;
                         // Cleared for success and failure alike, so the area stops showing the
                         // loading text in either case.
                         self->decoding_ = false;
                         QImage image;
                         // A failed job leaves the image null and is then handled like a decode
                         // that returned nothing.
                         try {
                             image = engine::takeResult(done);
                         } catch (...) {
                         }
                         // The height test also protects the division for the aspect below.
                         if (image.isNull() || image.height() == 0) {
                             self->error_ = kDecodeFailed;
                         } else {
                             self->display_ = image;
                             self->aspect_ = double(image.width()) / image.height();
                         }
                         self->refresh();
                     });
}

void CornerScanner::refresh() {
    // The text buttons take the theme's text colour (known once the screen is in its route).
    const QColor text = QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.onSurface);
    for (QPushButton* button : {skip_, reset_})
        button->setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0 16px; font-weight: 600; color: %1; }"
                                             " QPushButton:disabled { color: rgba(127,127,127,0.6); }")
                                  .arg(text.name()));
    errorLabel_->setText(error_.value_or(QString()));
    errorLabel_->setVisible(error_.has_value());
    // Reset and apply need a decoded photo. Skip does not, so the original can still be added
    // while decoding runs or after it failed.
    reset_->setEnabled(!busy_ && decoded());
    enhanceSwitch_->setEnabled(!busy_);
    skip_->setEnabled(!busy_);
    apply_->setEnabled(!busy_ && decoded());
    apply_->setText(busy_ ? QStringLiteral("補正中…") : QStringLiteral("補正して追加"));
    area_->placeHandles();
}

// Turns pixels into fractions of the displayed photo: 20 px on a photo 400 wide moves the corner
// by 0.05. Ignored while a correction runs or when no photo is laid out, which also rules out
// dividing by zero.
void CornerScanner::dragCorner(int index, QPointF delta) {
    if (busy_ || index < 0 || index > 3)
        return;
    const QRectF image = imageRect();
    if (image.width() <= 0 || image.height() <= 0)
        return;
    const QPointF corner = corners_[index];
    setCorner(index, QPointF(corner.x() + delta.x() / image.width(), corner.y() + delta.y() / image.height()));
}

// The index must be 0 to 3. Clamping keeps the corner on the photo however far the pointer goes.
void CornerScanner::setCorner(int index, QPointF normalised) {
    corners_[index] = QPointF(std::clamp(normalised.x(), 0.0, 1.0), std::clamp(normalised.y(), 0.0, 1.0));
    area_->placeHandles();
}

void CornerScanner::setEnhance(bool enhance) {
    if (busy_)
        return;
    enhance_ = enhance;
    // Serves both as the switch's slot and as a setter. setChecked emits toggled and re-enters
    // here, but the states then match and the recursion ends.
    if (enhanceSwitch_->isChecked() != enhance)
        enhanceSwitch_->setChecked(enhance);
}

void CornerScanner::reset() {
    if (busy_ || !decoded())
        return;
    corners_ = initialCorners();
    error_.reset();
    refresh();
}

void CornerScanner::skip() {
    if (busy_)
        return;
    // The popped type must be QByteArray, the type showCornerScanner asks the navigator for.
    notesPopSheet(this, QVariant::fromValue(bytes_));
}

void CornerScanner::apply() {
    if (busy_ || !decoded())
        return;
    // Set before refresh so that the buttons, switch and handles are locked while the job runs; it
    // also stops a second apply.
    busy_ = true;
    refresh();
    DocumentRectifyMessage message;
    message.bytes = bytes_;
    // Sent in handle order, clockwise from the top left, as fractions rather than screen pixels,
    // so the size of the preview does not matter.
    for (const QPointF& corner : corners_)
        message.corners.append({corner.x(), corner.y()});
    message.enhance = enhance_;
    QPointer<CornerScanner> self(this);
    engine::whenDone(rectifyDocumentJob(std::move(message)), [self](QFuture<QByteArray> done) {
        if (!self)
            return;
        self->busy_ = false;
        try {
            // Rethrows a failure of the job here, which is what leads to the catch branches below.
            const QByteArray jpeg = engine::takeResult(done);
            self->refresh();
            notesPopSheet(self, QVariant::fromValue(jpeg));
            return;
        } catch (const FormatError& error) {
            // A photo the correction cannot read is not a matter of corners.
            self->error_ = error.message() == kUnreadable ? kUnreadable : kCornerOrder;
        } catch (...) {
            self->error_ = kCornerOrder;
        }
        // Reached after a failure only, as success returns above. It shows the error and unlocks
        // the controls for another try.
        self->refresh();
    });
}

QRectF CornerScanner::imageRect() const { return area_->imageRect(); }
QWidget* CornerScanner::handle(int index) const { return area_->handle(index); }
QAbstractButton* CornerScanner::skipButton() const { return skip_; }
QAbstractButton* CornerScanner::applyButton() const { return apply_; }
QAbstractButton* CornerScanner::resetButton() const { return reset_; }

QFuture<std::optional<QByteArray>> showCornerScanner(QWidget* context, const QByteArray& bytes) {
    series::SeriesNavigator* navigator = series::SeriesNavigator::root(context);
    // The bytes are captured by value because the route may build the screen after this function
    // has returned.
    auto* route = new series::SeriesPageRoute([bytes](series::SeriesRoute&) -> QWidget* {
        return new CornerScanner(bytes);
    });
    route->captureThemeFrom(context);
    return navigator->pushFor<QByteArray>(route);
}

}  // namespace notes
