/*
 * Draws and wires the small widgets of the account settings: line glyphs, a captioned text field,
 * a busy ring, round pictures and a coloured button. The widgets that paint glyphs, frames or
 * pictures read the theme while painting, and the text field also pushes theme colours into its
 * child widgets through restyle(). Pictures take two ways: AccountPictureCircle decodes bytes it
 * is handed, while SavedAccountAvatarView asks the shared SavedAccountPictures from its
 * paintEvent. That store answers from its caches or starts a download and returns a null image;
 * when the bytes arrive it emits arrived(), the views repaint and ask again. Both ways decode to a
 * square of device pixels through decodeCoverPicture() and clip it to a circle.
 */
#include "account_ui/AccountSettingsKit.h"

#include "account/AccountAvatar.h"
#include "account/NotesAccount.h"
#include "account/SavedAccountAvatar.h"
#include "account_ui/ThemedText.h"
#include "account/ServiceHttpClient.h"
#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/Theme.h"
#include "engine/Futures.h"

#include <QBuffer>
#include <QFontMetricsF>
#include <QEvent>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>
#include <QVBoxLayout>

#include <cmath>

namespace notes {

// Icons ------------------------------------------------------------------------------------------

namespace {

// Appends a head and an open shoulder curve to `path`. `bodyTop` is the height of the curve's
// control points, not of its peak: the peak lies three quarters of the way up. For the Person
// glyph, bottom 20.5 and bodyTop 12.5 give 0.25 * 20.5 + 0.75 * 12.5 = 14.5, which leaves a gap
// under the head ending at 12.
void personPath(QPainterPath& path, QPointF head, double headRadius, double bodyTop, double bodyWidth, double bottom) {
    path.addEllipse(head, headRadius, headRadius);
    QPainterPath body;
    const double left = head.x() - bodyWidth / 2;
    body.moveTo(left, bottom);
    body.cubicTo(left, bodyTop, left + bodyWidth, bodyTop, left + bodyWidth, bottom);
    path.addPath(body);
}

}  // namespace

// Glyph coordinates live on a 24 x 24 grid that is scaled onto `box`. The pen is scaled with it,
// so its width of 1.9 becomes 3.8 in a box of 48, and a box that is not square distorts both shape
// and stroke. The painter's state is restored at the end, so callers keep their own transform, pen
// and brush.
void paintAccountGlyph(QPainter& painter, const QRectF& box, AccountGlyph glyph, QColor color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    painter.scale(box.width() / 24.0, box.height() / 24.0);
    QPen pen(color, 1.9, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The parts are gathered in one path and stroked by a single drawPath(), so a translucent
    // colour is not laid on twice where lines meet.
    QPainterPath path;
    switch (glyph) {
    case AccountGlyph::Person:
        personPath(path, {12, 8}, 4, 12.5, 15, 20.5);
        break;
    case AccountGlyph::Badge:
        path.addRoundedRect(QRectF(3, 5, 18, 14), 2.5, 2.5);
        path.addEllipse(QPointF(9, 11), 2.2, 2.2);
        path.moveTo(5.8, 16.5);
        path.cubicTo(6.5, 13.8, 11.5, 13.8, 12.2, 16.5);
        path.moveTo(14.5, 10);
        path.lineTo(18.5, 10);
        path.moveTo(14.5, 13.5);
        path.lineTo(17.5, 13.5);
        break;
    case AccountGlyph::SwitchAccount:
        personPath(path, {10, 8}, 3.3, 12.5, 12, 19);
        path.moveTo(17, 4.5);
        path.lineTo(20.5, 8);
        path.lineTo(17, 11.5);
        path.moveTo(20, 14);
        path.lineTo(17, 17);
        path.lineTo(20, 20);
        break;
    case AccountGlyph::Privacy:
        path.moveTo(12, 3);
        path.lineTo(19.5, 6);
        path.lineTo(19.5, 11.5);
        path.cubicTo(19.5, 16, 16, 19.5, 12, 21);
        path.cubicTo(8, 19.5, 4.5, 16, 4.5, 11.5);
        path.lineTo(4.5, 6);
        path.closeSubpath();
        path.moveTo(8.8, 12);
        path.lineTo(11.2, 14.4);
        path.lineTo(15.5, 9.8);
        break;
    case AccountGlyph::Document:
        path.moveTo(14, 3);
        path.lineTo(6, 3);
        path.lineTo(6, 21);
        path.lineTo(18, 21);
        path.lineTo(18, 7);
        path.closeSubpath();
        path.moveTo(14, 3);
        path.lineTo(14, 7);
        path.lineTo(18, 7);
        path.moveTo(9, 12);
        path.lineTo(15, 12);
        path.moveTo(9, 16);
        path.lineTo(15, 16);
        break;
    case AccountGlyph::Lock:
        path.addRoundedRect(QRectF(5, 10.5, 14, 10), 2, 2);
        path.moveTo(8.2, 10.5);
        path.lineTo(8.2, 7.5);
        // The arc's circle has its centre at (12, 7.5) and radius 3.8. Starting at 180 degrees and
        // sweeping -180 runs clockwise over the top, from (8.2, 7.5), where the left leg ended, to
        // (15.8, 7.5), where the right leg begins.
        path.arcTo(QRectF(8.2, 3.7, 7.6, 7.6), 180, -180);
        path.lineTo(15.8, 10.5);
        break;
    case AccountGlyph::Info:
        path.addEllipse(QPointF(12, 12), 9, 9);
        path.moveTo(12, 11);
        path.lineTo(12, 16.5);
        // A line of only 0.1 units: the round caps turn it into the dot of the "i".
        path.moveTo(12, 7.6);
        path.lineTo(12, 7.7);
        break;
    case AccountGlyph::Logout:
        path.moveTo(10, 4);
        path.lineTo(5, 4);
        path.lineTo(5, 20);
        path.lineTo(10, 20);
        path.moveTo(10, 12);
        path.lineTo(20, 12);
        path.moveTo(16.5, 8.5);
        path.lineTo(20, 12);
        path.lineTo(16.5, 15.5);
        break;
    case AccountGlyph::PersonRemove:
        personPath(path, {9.5, 8}, 3.6, 12.5, 13, 19.5);
        path.moveTo(16, 11);
        path.lineTo(21.5, 11);
        break;
    case AccountGlyph::Login:
        path.moveTo(14, 4);
        path.lineTo(19, 4);
        path.lineTo(19, 20);
        path.lineTo(14, 20);
        path.moveTo(4, 12);
        path.lineTo(14, 12);
        path.moveTo(10.5, 8.5);
        path.lineTo(14, 12);
        path.lineTo(10.5, 15.5);
        break;
    case AccountGlyph::QrScanner:
        // Each entry is a corner and the direction from it towards the middle. For (20.5, 3.5, -1,
        // 1) the stroke runs from (20.5, 8) to the corner and on to (16, 3.5), so one loop body
        // draws all four brackets.
        for (const auto& [x, y, dx, dy] : {std::tuple{3.5, 3.5, 1, 1}, {20.5, 3.5, -1, 1}, {3.5, 20.5, 1, -1},
                                           {20.5, 20.5, -1, -1}}) {
            path.moveTo(x, y + 4.5 * dy);
            path.lineTo(x, y);
            path.lineTo(x + 4.5 * dx, y);
        }
        path.moveTo(6.5, 12);
        path.lineTo(17.5, 12);
        break;
    case AccountGlyph::PersonAdd:
        personPath(path, {9.5, 8}, 3.6, 12.5, 13, 19.5);
        path.moveTo(16, 11);
        path.lineTo(21.5, 11);
        path.moveTo(18.75, 8.25);
        path.lineTo(18.75, 13.75);
        break;
    case AccountGlyph::PhotoLibrary:
        path.addRoundedRect(QRectF(7, 3, 14, 14), 2, 2);
        path.moveTo(3, 7);
        path.lineTo(3, 21);
        path.lineTo(17, 21);
        path.moveTo(9, 14.5);
        path.lineTo(12.5, 10.5);
        path.lineTo(15, 13);
        path.lineTo(16.5, 11.5);
        path.lineTo(19, 14.5);
        break;
    case AccountGlyph::Edit:
        path.moveTo(4, 20);
        path.lineTo(4.8, 16);
        path.lineTo(15.5, 5.3);
        path.lineTo(18.7, 8.5);
        path.lineTo(8, 19.2);
        path.closeSubpath();
        path.moveTo(13.5, 7.3);
        path.lineTo(16.7, 10.5);
        break;
    case AccountGlyph::OpenInNew:
        path.moveTo(11, 5);
        path.lineTo(5, 5);
        path.lineTo(5, 19);
        path.lineTo(19, 19);
        path.lineTo(19, 13);
        path.moveTo(14, 4);
        path.lineTo(20, 4);
        path.lineTo(20, 10);
        path.moveTo(20, 4);
        path.lineTo(11, 13);
        break;
    }
    painter.drawPath(path);
    painter.restore();
}

// `size` is in logical pixels. The bitmap is rounded up to whole device pixels and never falls
// below 1 x 1: size 18 at ratio 1.25 gives 22.5, so 23 pixels.
QImage accountGlyphImage(AccountGlyph glyph, double size, QRgb color, qreal devicePixelRatio) {
    const int pixels = std::max(1, int(std::ceil(size * devicePixelRatio)));
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintAccountGlyph(painter, QRectF(0, 0, pixels, pixels), glyph, QColor::fromRgba(color));
    }
    // Set only after the painter is gone: while painting the ratio is still 1, so the box given
    // above is in raw pixels. Set earlier, it would scale the drawing a second time.
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QRgb accountPrimary(const QWidget* context) { return series::Theme::of(context).colorScheme.primary; }

// Returns a hidden, empty label; the caller sets the text and shows it. `key` becomes the object
// name, by which the label can be found.
QLabel* accountErrorText(const QString& key, QWidget* parent) {
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::Medium);
    auto* label = new ThemedText(QString(), font, ThemedText::Role::Error, Qt::AlignLeft | Qt::AlignTop, parent);
    label->setObjectName(key);
    label->setWordWrap(true);
    label->hide();
    return label;
}

// The returned box already owns its vertical layout, so callers add their rows through
// box->layout().
QWidget* accountColumn(QWidget* parent, QMargins margins, int spacing) {
    auto* box = new QWidget(parent);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return box;
}

// AccountTextField -------------------------------------------------------------------------------

AccountTextField::AccountTextField(const QString& key, const QString& label, QWidget* parent)
    : QWidget(parent), label_(label) {
    // The plain `key` goes to the line edit and the suffixed one to this wrapper, so a lookup by
    // `key` finds the edit itself.
    setObjectName(key + QStringLiteral("-field"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    caption_ = new QLabel(label, this);
    caption_->setTextFormat(Qt::PlainText);
    column->addWidget(caption_);
    box_ = new QWidget(this);
    box_->setFixedHeight(48);
    auto* inner = new QVBoxLayout(box_);
    inner->setContentsMargins(14, 0, 14, 0);
    edit_ = new QLineEdit(box_);
    edit_->setObjectName(key);
    // The edit has no frame or background of its own; paintEvent() of this widget draws the
    // rounded box behind it, using the geometry of box_.
    edit_->setFrame(false);
    edit_->setAccessibleName(label);
    edit_->installEventFilter(this);
    inner->addWidget(edit_);
    column->addWidget(box_);
    support_ = new QLabel(this);
    support_->setTextFormat(Qt::PlainText);
    support_->setWordWrap(true);
    support_->hide();
    column->addWidget(support_);
    // Must follow the creation of the caption, edit and support labels, since restyle() touches
    // all three without checks.
    restyle();
}

// Puts a caller's line edit in the place of the built-in one and takes it over as a child. Only
// the object name and accessible name are carried across; text, echo mode and signal connections
// of the old edit are not. The old edit is deleted, so pointers to it taken earlier become
// invalid, and `edit` must be a different widget.
void AccountTextField::adoptEdit(QLineEdit* edit) {
    QLineEdit* own = edit_;
    edit->setObjectName(own->objectName());
    edit->setFrame(false);
    edit->setAccessibleName(own->accessibleName());
    // replaceWidget() hands back the layout item of the old edit, which the caller has to delete.
    // The widget itself survives that and is deleted separately below.
    delete box_->layout()->replaceWidget(own, edit);
    // A widget added to a parent that is already on screen stays hidden until it is shown
    // explicitly.
    edit->show();
    delete own;
    edit_ = edit;
    // The focus filter and the styling belonged to the deleted edit, so both are applied again to
    // the new one.
    edit_->installEventFilter(this);
    restyle();
}

// An empty text hides the label, so the column keeps no blank line below the box.
void AccountTextField::setSupportingText(const QString& text) {
    support_->setText(text);
    support_->setVisible(!text.isEmpty());
}

// isVisible() also depends on the ancestors, so the answer is empty while the field itself is not
// on screen, even if a text has been set.
QString AccountTextField::supportingText() const { return support_->isVisible() ? support_->text() : QString(); }

// The focus frame is painted by this widget, not by the edit, so a focus change in the edit has to
// trigger a repaint here. The event is passed on and not consumed.
bool AccountTextField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == edit_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update();
    return QWidget::eventFilter(watched, event);
}

void AccountTextField::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // restyle() changes fonts, palettes and the style sheet of the children only, never of this
    // widget, so it does not set off this handler again. A new parent counts too, because the
    // theme is looked up from the widget.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::EnabledChange ||
        event->type() == QEvent::ParentChange)
        restyle();
}

void AccountTextField::restyle() {
    const series::Theme theme = series::Theme::of(this);
    const QColor ink = QColor::fromRgba(theme.colorScheme.onSurface);
    // A value of 0 for onSurfaceVariant is taken as not set, and the normal ink is used instead.
    const QColor muted = QColor::fromRgba(theme.colorScheme.onSurfaceVariant ? theme.colorScheme.onSurfaceVariant
                                                                             : theme.colorScheme.onSurface);
    QFont captionFont = font();
    captionFont.setPixelSize(13);
    captionFont.setWeight(QFont::DemiBold);
    caption_->setFont(captionFont);
    QPalette captionPalette = caption_->palette();
    captionPalette.setColor(QPalette::WindowText, muted);
    caption_->setPalette(captionPalette);
    support_->setPalette(captionPalette);
    QFont supportFont = font();
    supportFont.setPixelSize(12);
    support_->setFont(supportFont);
    QFont editFont = font();
    editFont.setPixelSize(16);
    edit_->setFont(editFont);
    // name() gives the colour as #RRGGBB, without alpha. The colour depends on the enabled state,
    // which is why changeEvent() also reacts to EnabledChange.
    edit_->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: %1;"
                                            " lineedit-password-character: 8226; }")
                             .arg(isEnabled() ? ink.name() : muted.name()));
}

void AccountTextField::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const series::Theme theme = series::Theme::of(this);
    // A stroke is centred on its path, so the inset makes room for its outer half: 0.5 for the
    // normal pen and nearly all of the 0.8 for the focused one.
    const QRectF box = QRectF(box_->geometry()).adjusted(0.75, 0.75, -0.75, -0.75);
    painter.setBrush(QColor::fromRgba(theme.isDark() ? 0xFF1C1C1E : 0xFFFFFFFF));
    QPen pen(QColor::fromRgba(theme.colorScheme.outlineVariant), 1);
    if (edit_->hasFocus())
        pen = QPen(QColor::fromRgba(theme.colorScheme.primary), 1.6);
    painter.setPen(pen);
    painter.setOpacity(isEnabled() ? 1 : 0.6);
    painter.drawRoundedRect(box, 14, 14);
}

// AccountRing ------------------------------------------------------------------------------------

AccountRing::AccountRing(int diameter, double stroke, QWidget* parent)
    : QWidget(parent), diameter_(diameter), stroke_(stroke), timer_(new QTimer(this)) {
    setFixedSize(diameter, diameter);
    // Lets clicks through to whatever lies below, such as the button that carries the ring.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_->setInterval(40);
    connect(timer_, &QTimer::timeout, this, [this] {
        // 36 steps of 10 degrees at 40 ms each make one turn in about 1.44 seconds.
        step_ = (step_ + 1) % 36;
        update();
    });
}

// Without a value the ring follows the theme's primary colour, looked up at each paint.
void AccountRing::setColor(std::optional<QRgb> color) {
    color_ = color;
    update();
}

// The timer runs only between show and hide, so a hidden ring causes no repaints. Showing it again
// continues from the last step.
void AccountRing::showEvent(QShowEvent*) { timer_->start(); }
void AccountRing::hideEvent(QHideEvent*) { timer_->stop(); }

void AccountRing::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRgb color = color_.value_or(accountPrimary(this));
    painter.setPen(QPen(QColor::fromRgba(color), stroke_, Qt::SolidLine, Qt::RoundCap));
    const QRectF ring = QRectF(rect()).adjusted(stroke_ / 2 + 0.5, stroke_ / 2 + 0.5, -stroke_ / 2 - 0.5, -stroke_ / 2 - 0.5);
    // drawArc() counts in sixteenths of a degree, with positive angles anticlockwise; the minus
    // makes the ring turn clockwise. At step 9 the arc starts at -90 degrees, the bottom, and
    // spans 270 degrees.
    painter.drawArc(ring, -step_ * 10 * 16, 270 * 16);
}

// Pictures ---------------------------------------------------------------------------------------

QImage decodeCoverPicture(const QByteArray& bytes, int side) {
    // Gives a picture of exactly side x side pixels, cut from the middle, or a null image when the
    // bytes are empty, the side is not positive or the decoding fails. Callers test isNull() and
    // show the placeholder.
    if (bytes.isEmpty() || side <= 0)
        return QImage();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QSize size = reader.size();
    if (size.isValid() && !size.isEmpty()) {
        // Decode straight to the covering size where the format can.
        const double scale = std::max(double(side) / size.width(), double(side) / size.height());
        // Only shrinking is left to the reader; enlarging happens in scaled() below. The larger of
        // the two ratios makes the shorter edge fill the square: 400 x 200 for side 40 gives
        // max(0.1, 0.2) = 0.2, so 80 x 40. Rounding up keeps either edge from ending below `side`.
        if (scale < 1)
            reader.setScaledSize(QSize(std::max(1, int(std::ceil(size.width() * scale))),
                                       std::max(1, int(std::ceil(size.height() * scale)))));
    }
    QImage image = reader.read();
    if (image.isNull())
        return QImage();
    // Still needed after a scaled read: it corrects the rounding, and does the whole scaling when
    // the size was unknown or the picture is too small. In the 80 x 40 example the crop then
    // starts at x = (80 - 40) / 2 = 20.
    image = image.scaled(side, side, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    const QRect crop((image.width() - side) / 2, (image.height() - side) / 2, side, side);
    return image.copy(crop).convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

namespace {

// The image is stretched onto the circle's bounding box, so it has to be square to keep its
// proportions. save() and restore() keep the clip from affecting later drawing.
void paintCircleImage(QPainter& painter, const QRectF& circle, const QImage& image) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath clip;
    clip.addEllipse(circle);
    painter.setClipPath(clip);
    painter.drawImage(circle, image);
    painter.restore();
}

}  // namespace

AccountPictureCircle::AccountPictureCircle(Look look, QWidget* parent) : QWidget(parent), look_(look) {
    setFixedSize(look.diameter, look.diameter);
}

void AccountPictureCircle::setDiameter(int diameter) {
    if (diameter == look_.diameter || diameter <= 0)
        return;
    look_.diameter = diameter;
    setFixedSize(diameter, diameter);
    // A ratio of 0 marks the picture as stale: it never equals a real device ratio, so the next
    // paintEvent() decodes the bytes again for the new size.
    decodedRatio_ = 0;
    update();
}

void AccountPictureCircle::setBytes(const std::optional<QByteArray>& bytes) {
    // Compares the contents, so handing in the same picture again costs no decoding.
    if (bytes == bytes_)
        return;
    bytes_ = bytes;
    picture_ = QImage();
    decodedRatio_ = 0;
    if (bytes_) {
        // The ratio is recorded even if the decoding fails, so broken bytes are not decoded again
        // at each paint; the null picture leads to the placeholder.
        decodedRatio_ = devicePixelRatioF();
        picture_ = decodeCoverPicture(*bytes_, int(std::ceil(look_.diameter * decodedRatio_)));
    }
    update();
}

void AccountPictureCircle::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, width(), height());
    // The ratio changes when the window moves to a screen with another scale, and the picture is
    // then decoded afresh from the kept bytes to stay sharp.
    if (bytes_ && decodedRatio_ != devicePixelRatioF()) {
        decodedRatio_ = devicePixelRatioF();
        picture_ = decodeCoverPicture(*bytes_, int(std::ceil(look_.diameter * decodedRatio_)));
    }
    const QRgb primary = accountPrimary(this);
    painter.setPen(Qt::NoPen);
    // The disc is painted under the picture as well, so it shows through transparent parts.
    painter.setBrush(QColor::fromRgba(look_.fill.value_or(series::withOpacity(primary, 0.1))));
    painter.drawEllipse(circle);
    if (!picture_.isNull()) {
        paintCircleImage(painter, circle, picture_);
        return;
    }
    const double icon = look_.placeholderIcon;
    paintAccountGlyph(painter, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), AccountGlyph::Person,
                      QColor::fromRgba(look_.iconColor.value_or(primary)));
}

// SavedAccountPictures ---------------------------------------------------------------------------

SavedAccountPictures& SavedAccountPictures::instance() {
    // Allocated once and never deleted, so no destructor of this object runs while the program
    // exits.
    static SavedAccountPictures* pictures = new SavedAccountPictures;
    return *pictures;
}

// Created on first use, and again after resetForTesting() has dropped the old one.
ServiceHttpClient* SavedAccountPictures::client() {
    if (!client_)
        client_ = new ServiceHttpClient(this);
    return client_;
}

QImage SavedAccountPictures::picture(const QUrl& address, qreal devicePixelRatio) {
    const QString key = address.toString(QUrl::FullyEncoded);
    const QString sized = key + QStringLiteral("@%1").arg(devicePixelRatio);
    if (auto found = decoded_.constFind(sized); found != decoded_.constEnd())
        return *found;
    if (auto bytes = bytes_.constFind(key); bytes != bytes_.constEnd()) {
        ++decodes_;
        const QImage image = decodeCoverPicture(*bytes, int(std::ceil(kSide * devicePixelRatio)));
        // A null image from a failed decoding is stored too, so it is not tried again for this
        // ratio.
        decoded_.insert(sized, image);
        return image;
    }
    // Views call this on each paint, so an address being loaded must not be requested twice, and
    // one that failed is not asked for again until the store is reset.
    if (failed_.contains(key) || loading_.contains(key))
        return QImage();
    loading_.insert(key, true);
    // The reply may come after the store is gone; the guarded pointer is then null and the reply
    // is dropped.
    const QPointer<SavedAccountPictures> self(this);
    engine::whenDone(client()->get(address, {{"Cache-Control", "no-cache"}}, kTimeoutMs, kMaxBytes),
                     [self, key](QFuture<HttpReply> done) {
                         if (!self)
                             return;
                         // Removed before the outcome is known, so neither success nor failure
                         // leaves the address marked as loading.
                         self->loading_.remove(key);
                         try {
                             const HttpReply reply = engine::takeResult(done);
                             if (reply.status != 200)
                                 throw std::runtime_error("picture not found");
                             // Runs before the bytes are stored. Whatever is thrown in this block,
                             // including for a status other than 200, ends in the catch below and
                             // marks the address as failed.
                             AccountAvatar::validate(reply.body);
                             self->bytes_.insert(key, reply.body);
                         } catch (...) {
                             self->failed_.insert(key, true);
                             // No signal here: the views already show their placeholder, so there
                             // is nothing new to paint.
                             return;
                         }
                         Q_EMIT self->arrived();
                     });
    return QImage();
}

// Keeps a single decoded image for the signed-in account, replaced when the avatar's bytes or the
// wanted side change. Without bytes it returns a null image.
QImage SavedAccountPictures::sessionPicture(qreal devicePixelRatio) {
    const std::optional<QByteArray>& bytes = NotesAccount::avatar().bytes();
    if (!bytes)
        return QImage();
    const int side = int(std::ceil(kSide * devicePixelRatio));
    if (sessionBytes_ != bytes || sessionDecoded_.width() != side) {
        sessionBytes_ = bytes;
        ++decodes_;
        sessionDecoded_ = decodeCoverPicture(*bytes, side);
    }
    return sessionDecoded_;
}

// Brings caches, marks and the decode counter back to the state of first use. Signal connections
// stay, so existing views still hear arrived().
void SavedAccountPictures::resetForTesting() {
    bytes_.clear();
    decoded_.clear();
    failed_.clear();
    loading_.clear();
    sessionBytes_.reset();
    sessionDecoded_ = QImage();
    decodes_ = 0;
    // The pointer is cleared at once although the deletion is deferred, so the next client() call
    // makes a new one.
    if (client_) {
        client_->close();
        client_->deleteLater();
        client_ = nullptr;
    }
}

// SavedAccountAvatarView -------------------------------------------------------------------------

SavedAccountAvatarView::SavedAccountAvatarView(boost::json::object account, QWidget* parent)
    : QWidget(parent), account_(std::move(account)), address_(SavedAccountAvatar::pictureAddress(account_)) {
    setFixedSize(40, 40);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // Both signals only ask for a repaint; paintEvent() decides afresh what to show. arrived()
    // names no address, so every view repaints whichever picture came in.
    connect(&NotesAccount::avatar(), &AccountAvatar::changed, this, qOverload<>(&QWidget::update));
    connect(&SavedAccountPictures::instance(), &SavedAccountPictures::arrived, this, qOverload<>(&QWidget::update));
}

// The session picture wins over a stored address. It is worked out on each call, so a change of
// the session shows at the next repaint.
SavedAccountAvatarView::Shows SavedAccountAvatarView::shows() const {
    if (SavedAccountAvatar::showsSessionPicture(account_))
        return Shows::Session;
    return address_ ? Shows::Address : Shows::Placeholder;
}

void SavedAccountAvatarView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, 0, 40, 40);
    QImage picture;
    switch (shows()) {
    case Shows::Session:
        picture = SavedAccountPictures::instance().sessionPicture(devicePixelRatioF());
        break;
    case Shows::Address:
        // The first paint is what starts the download; until it succeeds the null image falls
        // through to the placeholder below. address_ holds a value here, because shows() checked
        // it.
        picture = SavedAccountPictures::instance().picture(*address_, devicePixelRatioF());
        break;
    case Shows::Placeholder:
        break;
    }
    if (!picture.isNull()) {
        paintCircleImage(painter, circle, picture);
        return;
    }
    const bool dark = series::Theme::of(this).isDark();
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor::fromRgba(dark ? 0xFF3A3F45 : 0xFFE5EAF0));
    painter.drawEllipse(circle);
    paintAccountGlyph(painter, QRectF(8, 8, 24, 24), AccountGlyph::Person,
                      QColor::fromRgba(dark ? 0xFFD7DEE6 : 0xFF14212C));
}

// AccountColoredButton ---------------------------------------------------------------------------

AccountColoredButton::AccountColoredButton(const QString& label, QRgb background, QRgb foreground, QWidget* parent)
    : QAbstractButton(parent), background_(background), foreground_(foreground), ring_(new AccountRing(20, 2, this)) {
    setText(label);
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(48);
    ring_->setColor(foreground);
    ring_->hide();
}

// Shows the ring in place of the label. It does not disable the button; a caller that wants to
// block clicks has to do that itself.
void AccountColoredButton::setBusy(bool busy) {
    busy_ = busy;
    ring_->setVisible(busy);
    update();
}

// Uses the same font as paintEvent(); the two must change together or the label no longer fits.
// The 48 added to the width leaves about 24 on each side, the radius of the rounded ends.
QSize AccountColoredButton::sizeHint() const {
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    return QSize(int(QFontMetricsF(font).horizontalAdvance(text())) + 48, 48);
}

void AccountColoredButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = QColor::fromRgba(background_);
    if (!isEnabled())
        fill.setAlphaF(0.45);
    else if (isDown())
        fill = fill.darker(110);
    painter.setPen(Qt::NoPen);
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
    // Centred here from the current size, since the ring is not in a layout and the button's width
    // can change.
    ring_->move((width() - ring_->width()) / 2, (height() - ring_->height()) / 2);
    if (busy_)
        return;
    QFont font = this->font();
    font.setPixelSize(15);
    font.setWeight(QFont::DemiBold);
    painter.setFont(font);
    QColor ink = QColor::fromRgba(foreground_);
    if (!isEnabled())
        ink.setAlphaF(0.6);
    painter.setPen(ink);
    painter.drawText(rect(), Qt::AlignCenter, text());
}

}  // namespace notes
