/*
 * Draws the account screens' controls by hand: text in scaled fonts, tinted icons, brand marks and
 * pressable buttons. Colours are looked up from the theme through the palette at paint time or
 * passed in by the caller. Brand images are decoded once in a worker and kept in a process-wide
 * table; painting reads only that table, so a mark can be drawn only after its load has succeeded.
 * A pressable button owns a motion object that turns its down state into one progress value, and
 * the paint event derives the transform from that value before calling the subclass's face and
 * laying the state overlay on top.
 */
#include "account_ui/AccountKit.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/TintedSvg.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesSheetHeader.h"
#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"

#include <QEvent>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>
#include <QVariantAnimation>

#include <cmath>

namespace notes {

// Palette ------------------------------------------------------------------------------------

AppPalette AppPalette::of(const QWidget* context) {
    const series::ColorScheme scheme = series::SeriesTheme::of(context).colorScheme;
    AppPalette palette;
    palette.dark = scheme.isDark();
    palette.primary = scheme.primary;
    palette.onPrimary = scheme.onPrimary;
    palette.onSurface = scheme.onSurface;
    // A zero outline counts as not set, and the text colour stands in for it.
    palette.outline = scheme.outline ? scheme.outline : scheme.onSurface;
    palette.error = scheme.error;
    return palette;
}

// Swaps one particular primary for the series foreground in dark mode. The OR forces the alpha
// bits on before comparing, so 0x003E5D83 and 0xFF3E5D83 both match; any other primary, and light
// mode, returns the primary unchanged.
QRgb AppPalette::accent() const {
    if (dark && (primary | 0xFF000000u) == 0xFF3E5D83u)
        return series::SeriesColors::primaryForeground();
    return primary;
}

// Multiplies the size by the context's text scale and rounds it: 18 at a scale of 1.5 gives 27
// pixels. The lower bound of 1 is there because Qt rejects pixel sizes of zero or less. Without a
// context the default font and a scale of 1.0 are used.
QFont accountFont(const QWidget* context, double pixelSize, int weight, double letterSpacing) {
    QFont font = context ? context->font() : QFont();
    const double scale = context ? series::SeriesMedia::of(context).textScale : 1.0;
    font.setPixelSize(std::max(1, int(std::lround(pixelSize * scale))));
    font.setWeight(QFont::Weight(weight));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return font;
}

UiText::UiText(const QString& text, const QFont& style, Qt::Alignment alignment, QWidget* parent)
    : QLabel(text, parent) {
    setFont(style);
    setAlignment(alignment);
    // QLabel guesses the format by default, so text that looks like markup would be rendered as
    // rich text; plain text shows it literally.
    setTextFormat(Qt::PlainText);
}

// The title font is taken from the parent, because the header itself is not yet constructed when
// its base class arguments are evaluated. With no parent the title falls back to the unscaled
// default font.
CorvelleSheetHeader::CorvelleSheetHeader(const QString& title, QWidget* parent)
    : series::SeriesSheetHeader(new UiText(title, accountFont(parent, 18, 600), Qt::AlignCenter), nullptr, nullptr, true,
                                parent) {}

// Icons --------------------------------------------------------------------------------------

QString licensedPostFile(LicensedPostGlyph glyph) {
    switch (glyph) {
    case LicensedPostGlyph::Eye: return QStringLiteral("eye");
    case LicensedPostGlyph::Inappropriate: return QStringLiteral("eye-off");
    case LicensedPostGlyph::Lock: return QStringLiteral("lock");
    case LicensedPostGlyph::Mail: return QStringLiteral("mail");
    case LicensedPostGlyph::Edit: return QStringLiteral("edit");
    }
    // Reached only for a value outside the enumeration; the switch has no default, so compilers
    // can warn when a new glyph lacks a file name.
    return {};
}

namespace {

// One cache shared by all icons, created on first use, so repeated paints of a glyph go through
// the same cache.
series::SvgRendererCache& svgCache() {
    static series::SvgRendererCache cache;
    return cache;
}

}  // namespace

LicensedPostIcon::LicensedPostIcon(LicensedPostGlyph glyph, int size, QRgb color, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size), color_(color) {
    setFixedSize(size, size);
    // Clicks pass through to the widget underneath, so an icon placed on a button does not block
    // it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void LicensedPostIcon::setGlyph(LicensedPostGlyph glyph) {
    glyph_ = glyph;
    update();
}

void LicensedPostIcon::setColor(QRgb color) {
    color_ = color;
    update();
}

// Renders the glyph at device resolution into a temporary image and then draws that image at
// logical size. Being static, it can also be used by code that has a painter but no icon widget.
// When no renderer is available for the path, nothing is drawn.
void LicensedPostIcon::paint(QPainter& painter, LicensedPostGlyph glyph, const QRectF& box, QRgb color) {
    const QString path =
        NotesIcon::assetsFolder() + QStringLiteral("/icons/account/") + licensedPostFile(glyph) + QStringLiteral(".svg");
    std::shared_ptr<QSvgRenderer> svg = svgCache().rendererFor(path);
    if (!svg)
        return;
    // Tinted off-screen, so the source-in tint touches only the glyph.
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up so that a fractional size does not lose its last row or column: a 24-wide box at
    // ratio 1.3 is 31.2 pixels and gets 32.
    const QSize pixels(int(std::ceil(box.width() * ratio)), int(std::ceil(box.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has uninitialised pixels, so it must be cleared before anything is composed
    // onto it.
    image.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is changed and drawn below.
        QPainter layer(&image);
        layer.setRenderHint(QPainter::Antialiasing);
        series::paintTintedSvg(layer, *svg, QRect(QPoint(), pixels), color);
    }
    // Set only after rendering. The layer painter works in raw pixels; with the ratio already set,
    // Qt would scale its coordinates and the glyph would overflow the image.
    image.setDevicePixelRatio(ratio);
    painter.drawImage(box.topLeft(), image);
}

void LicensedPostIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, glyph_, QRectF(rect()), color_);
}

void CorvelleActionPainter::paint(QPainter& painter, CorvelleActionGlyph, const QRectF& box, const QColor& color) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(box.topLeft());
    // The path below is laid out on a 32 by 32 grid and scaled to the box. The pen scales with it:
    // in a 24-pixel box the 1.6 stroke becomes 1.2 pixels wide.
    painter.scale(box.width() / 32.0, box.height() / 32.0);
    QPen pen(color, 1.6);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath key;
    key.moveTo(13, 18);
    key.lineTo(24, 7);
    key.quadTo(27, 4, 29, 7);
    key.quadTo(30, 9, 28, 11);
    key.lineTo(26, 13);
    key.lineTo(23, 13);
    key.lineTo(23, 16);
    key.lineTo(20, 16);
    key.lineTo(20, 19);
    key.lineTo(17, 22);
    key.cubicTo(18, 27, 13, 30, 8, 29);
    key.cubicTo(2, 28, 1, 20, 6, 17);
    key.quadTo(9, 15, 13, 18);
    key.closeSubpath();
    painter.drawPath(key);
    painter.drawEllipse(QPointF(8.5, 23.5), 1.4, 1.4);
    painter.restore();
}

CorvelleActionIcon::CorvelleActionIcon(CorvelleActionGlyph glyph, QWidget* parent) : QWidget(parent), glyph_(glyph) {
    setFixedSize(24, 24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void CorvelleActionIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    CorvelleActionPainter::paint(painter, glyph_, QRectF(0, 0, 24, 24), QColor::fromRgba(AppPalette::of(this).onSurface));
}

// Marks --------------------------------------------------------------------------------------

QRect LoginBrandImage::visibleBounds(const QImage& source) {
    // RGBA8888 fixes the byte order on every platform, so the alpha of pixel x is at x * 4 + 3.
    const QImage image = source.convertToFormat(QImage::Format_RGBA8888);
    // Starts with an inverted rectangle, so the first visible pixel sets all four edges and right
    // stays -1 when there is none.
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        const uchar* row = image.constScanLine(y);
        for (int x = 0; x < image.width(); ++x) {
            // Pixels with an alpha of 15 or less count as empty, so a faint fringe does not widen
            // the crop.
            if (row[x * 4 + 3] > 15) {
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
    }
    if (right < 0)
        return {};
    // The two-point QRect constructor includes both corners: left 2 and right 9 give a width of 8.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

// Fits the crop into the box with its proportions kept and centres it. A 40 by 20 crop in a 24 by
// 24 box gets scale 0.6, so it becomes 24 by 12 at (0, 6). An empty crop or box gives an empty
// rectangle, which also avoids dividing by zero.
QRectF LoginBrandImage::destination(const QSizeF& box) const {
    if (crop.isEmpty() || box.isEmpty())
        return {};
    const double scale = std::min(box.width() / crop.width(), box.height() / crop.height());
    const QSizeF size(crop.width() * scale, crop.height() * scale);
    return QRectF(QPointF((box.width() - size.width()) / 2, (box.height() - size.height()) / 2), size);
}

namespace {

// Both tables are keyed by the mark's integer value. The waits let several callers share one
// decode, while the finished images are kept separately so that painting can look them up without
// waiting. The counter records decodes started, not decodes that succeeded.
struct MarkLoads {
    QHash<int, engine::SharedWait<LoginBrandImage>> loads;
    QHash<int, LoginBrandImage> done;
    int decodes = 0;
};

MarkLoads& markLoads() {
    static MarkLoads loads;
    return loads;
}

QString markName(SeriesAccountMark mark) {
    return mark == SeriesAccountMark::Google ? QStringLiteral("google") : QStringLiteral("apple");
}

}  // namespace

QFuture<LoginBrandImage> LoginProviderMark::load(SeriesAccountMark mark) {
    MarkLoads& loads = markLoads();
    const int key = int(mark);
    // Entries are not removed, so a later call for the same mark joins the first load whether it
    // is running, finished or failed, and no second decode starts.
    if (auto found = loads.loads.constFind(key); found != loads.loads.constEnd())
        return found->subscribe();
    const QString path = NotesIcon::assetsFolder() + QStringLiteral("/images/account-") + markName(mark) + QStringLiteral(".png");
    QFuture<LoginBrandImage> reading = engine::runInWorker<LoginBrandImage>([path] {
        QImageReader reader(path);
        QImage image = reader.read();
        // Thrown inside the worker so that the failure travels through the future; the mark then
        // gets no entry in the finished table.
        if (image.isNull())
            throw std::runtime_error("the mark image cannot be read");
        LoginBrandImage brand;
        brand.image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        // Measured on the image as read, yet valid for the converted copy, since changing the
        // format keeps the dimensions.
        brand.crop = LoginBrandImage::visibleBounds(image);
        return brand;
    });
    ++loads.decodes;
    const engine::SharedWait<LoginBrandImage> wait(reading);
    loads.loads.insert(key, wait);
    // Publishes the image for painting. A failure is swallowed here because this subscription only
    // fills the table; callers have the future returned below.
    engine::whenDone(wait.subscribe(), [key](QFuture<LoginBrandImage> done) {
        try {
            markLoads().done.insert(key, engine::takeResult(done));
        } catch (...) {
        }
    });
    return wait.subscribe();
}

int LoginProviderMark::decodeCount() { return markLoads().decodes; }

// Returns false while no decoded image exists, and true once one does, even if its crop or the box
// is empty and nothing is drawn.
bool LoginProviderMark::paint(QPainter& painter, SeriesAccountMark mark, const QRectF& box, QRgb onSurface) {
    auto found = markLoads().done.constFind(int(mark));
    if (found == markLoads().done.constEnd())
        return false;
    const LoginBrandImage& brand = *found;
    const QRectF target = brand.destination(box.size()).translated(box.topLeft());
    if (target.isEmpty())
        return true;
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (mark == SeriesAccountMark::Apple) {
        // Works on a cropped copy, so the cached image keeps its own colours for later paints with
        // another theme. Source-in then replaces the colour of each pixel and keeps its alpha. The
        // other mark is drawn untinted.
        QImage tinted = brand.image.copy(brand.crop);
        QPainter tint(&tinted);
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        tint.fillRect(tinted.rect(), QColor::fromRgba(onSurface));
        tint.end();
        painter.drawImage(target, tinted);
    } else {
        painter.drawImage(target, brand.image, QRectF(brand.crop));
    }
    painter.restore();
    return true;
}

LoginProviderMark::LoginProviderMark(SeriesAccountMark mark, QWidget* parent) : QWidget(parent), mark_(mark) {
    setFixedSize(24, 24);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The decode may finish after the widget has been destroyed, so the callback holds a guarded
    // pointer instead of this.
    const QPointer<LoginProviderMark> self(this);
    engine::whenDone(load(mark), [self](QFuture<LoginBrandImage>) {
        if (self)
            self->update();
    });
}

void LoginProviderMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, mark_, QRectF(rect()), AppPalette::of(this).onSurface);
}

// Press motion -------------------------------------------------------------------------------

AuthPressMotion::AuthPressMotion(QAbstractButton* control, bool strong)
    : QObject(control), control_(control), strong_(strong) {
    animation_ = new QVariantAnimation(this);
    animation_->setEasingCurve(QEasingCurve::Linear);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        setValue(value.toDouble());
    });
    connect(animation_, &QVariantAnimation::finished, this, [this] {
        // Puts the value exactly on its target first, because the check below compares it with
        // 1.0.
        setValue(animation_->endValue().toDouble());
        // A release that came during the press-in springs back now.
        if (releasePending_ && value_ >= 1.0) {
            releasePending_ = false;
            run(0);
        }
    });
    // Press, release and the reduced-motion setting all lead to the same method, which reads the
    // button's current state instead of trusting the signal.
    connect(control, &QAbstractButton::pressed, this, &AuthPressMotion::sync);
    connect(control, &QAbstractButton::released, this, &AuthPressMotion::sync);
    connect(series::SeriesMotion::instance(), &series::SeriesMotion::reducedChanged, this, &AuthPressMotion::sync);
}

AuthPressMotion::~AuthPressMotion() { animation_->stop(); }

double AuthPressMotion::eased() const { return series::SeriesCurves::easeOutCubic().valueForProgress(value_); }

double AuthPressMotion::offsetY() const { return (strong_ ? 1.2 : 0.5) * eased(); }

double AuthPressMotion::scale() const { return 1.0 - (strong_ ? 0.015 : 0.008) * eased(); }

// QTransform applies the last call to a point first: the centre moves to the origin, the scale is
// applied, then everything moves back plus the vertical offset. Fully pressed, a strong 200 by 48
// button has scale 0.985 and offset 1.2, so its top left corner lands at (1.5, 1.56).
QTransform AuthPressMotion::transform(const QSizeF& size) const {
    QTransform transform;
    transform.translate(size.width() / 2, size.height() / 2 + offsetY());
    transform.scale(scale(), scale());
    transform.translate(-size.width() / 2, -size.height() / 2);
    return transform;
}

// Only the strongest state counts: down, then focus, then hover. The opacity multiplies the base's
// own alpha, and with no state it is zero, which the paint event skips.
QColor AuthPressMotion::overlay(const QColor& base, bool hovered) const {
    if (!control_ || !control_->isEnabled())
        return Qt::transparent;
    double opacity = 0;
    if (control_->isDown())
        opacity = strong_ ? 0.12 : 0.07;
    else if (control_->hasFocus() && control_->focusPolicy() != Qt::NoFocus)
        opacity = 0.08;
    else if (hovered)
        opacity = 0.04;
    QColor color = base;
    color.setAlphaF(base.alphaF() * opacity);
    return color;
}

// Brings the animation in line with the button's state. Calls that change nothing return early, so
// it can be connected to several signals.
void AuthPressMotion::sync() {
    if (!control_)
        return;
    const bool pressed = control_->isEnabled() && control_->isDown();
    // With reduced motion the button stays at rest, but the pressed state is still recorded so
    // that the comparison below is right once motion is enabled again.
    if (series::SeriesMotion::reduced()) {
        releasePending_ = false;
        pressed_ = pressed;
        animation_->stop();
        setValue(0);
        return;
    }
    if (pressed == pressed_)
        return;
    // Pressing again while a spring-back is waiting cancels it; otherwise the button would rise
    // under a finger that is still down.
    releasePending_ = false;
    pressed_ = pressed;
    if (pressed) {
        run(1);
    } else if (!control_->isEnabled()) {
        // The end value tells a running press-in from a running spring-back. Letting the press-in
        // finish keeps a very short tap visible. A disabled button was handled above and goes back
        // at once.
        run(0);
    } else if (animation_->state() == QAbstractAnimation::Running && animation_->endValue().toDouble() >= 1.0) {
        // The press-in is still running: spring back when it has finished.
        releasePending_ = true;
    } else {
        run(0);
    }
}

void AuthPressMotion::run(double target) {
    animation_->stop();
    const double distance = std::abs(target - value_);
    const int ms = int(std::ceil(distance * (target > value_ ? kForwardMs : kReverseMs)));
    if (ms <= 0) {
        setValue(target);
        return;
    }
    animation_->setStartValue(value_);
    animation_->setEndValue(target);
    animation_->setDuration(ms);
    animation_->start();
}

void AuthPressMotion::setValue(double value) {
    if (value == value_)
        return;
    value_ = value;
    if (control_)
        control_->update();
}

AuthPressButton::AuthPressButton(bool strong, QWidget* parent) : QAbstractButton(parent) {
    motion_ = new AuthPressMotion(this, strong);
    // Makes Qt send the hover enter and leave events that the event handler turns into repaints.
    setAttribute(Qt::WA_Hover);
    setCursor(Qt::PointingHandCursor);
}

void AuthPressButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // Combined with the painter's existing transform rather than replacing it. It stays in force
    // for the overlay too, so face and overlay move together.
    painter.setTransform(motion_->transform(QSizeF(size())), true);
    paintFace(painter);
    const QColor base = overlayBase();
    // A subclass can return an invalid colour to have no overlay at all.
    if (base.isValid()) {
        const QColor overlay = motion_->overlay(base, underMouse());
        if (overlay.alpha() > 0)
            painter.fillPath(overlayShape(), overlay);
    }
}

void AuthPressButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    // Enabling or disabling has to reach the motion as well, so that a button disabled while held
    // does not stay pressed in.
    if (event->type() == QEvent::EnabledChange)
        motion_->sync();
}

bool AuthPressButton::event(QEvent* event) {
    const bool handled = QAbstractButton::event(event);
    if (event->type() == QEvent::HoverEnter || event->type() == QEvent::HoverLeave)
        update();
    return handled;
}

QColor AuthPressButton::overlayBase() const {
    const AppPalette palette = AppPalette::of(this);
    // Strong buttons tint with the colour meant to sit on primary, the others with primary itself.
    return QColor::fromRgba(motion_->strong() ? palette.onPrimary : palette.primary);
}

QPainterPath AuthPressButton::overlayShape() const {
    QPainterPath path;
    // Half the height as radius gives a pill shape; subclasses with other corners override this.
    const double radius = height() / 2.0;
    path.addRoundedRect(QRectF(rect()), radius, radius);
    return path;
}

// Provider button ----------------------------------------------------------------------------

SeriesProviderButton::SeriesProviderButton(const QString& label, MarkPainter mark, std::function<void()> action,
                                           QWidget* parent)
    : AuthPressButton(false, parent), mark_(std::move(mark)) {
    setText(label);
    setAccessibleName(label);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    setFixedHeight(kHeight);
    // The action is looked up at click time, so replacing it later needs no new connection.
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (action_)
            action_();
    });
    setAction(std::move(action));
}

// An empty action disables the button. A non-empty one leaves the enabled state alone, so a button
// disabled this way must be enabled separately.
void SeriesProviderButton::setAction(std::function<void()> action) {
    action_ = std::move(action);
    if (!action_)
        setEnabled(false);
}

QSize SeriesProviderButton::sizeHint() const { return {320, kHeight}; }
QSize SeriesProviderButton::minimumSizeHint() const { return {120, kHeight}; }

void SeriesProviderButton::paintFace(QPainter& painter) {
    const AppPalette palette = AppPalette::of(this);
    // The half-pixel inset keeps the 1-wide outline fully inside the widget and centred on pixels.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    painter.setPen(QPen(QColor::fromRgba(palette.dark ? 0xFF8E918F : 0xFFC8CCCF), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRoundedRect(box, 8, 8);
    // Set after the outline is drawn, so a disabled button fades its mark and label but keeps its
    // border at full strength.
    if (!isEnabled())
        painter.setOpacity(0.38);
    if (mark_)
        mark_(painter, QRectF(28, (height() - 24) / 2.0, 24, 24), this);
    painter.setPen(QColor::fromRgba(palette.onSurface));
    const QFont font = accountFont(this, 17, 600);
    painter.setFont(font);
    // The label is centred in the space right of the mark, not in the whole button: at width 320
    // it gets 240, starting at 68. The lower bound keeps the width from going negative on very
    // narrow buttons.
    const QRectF label(68, 0, std::max(0, width() - 68 - 12), height());
    painter.drawText(label, Qt::AlignCenter, QFontMetrics(font).elidedText(text(), Qt::ElideRight, int(label.width())));
}

QColor SeriesProviderButton::overlayBase() const { return QColor::fromRgba(AppPalette::of(this).primary); }

QPainterPath SeriesProviderButton::overlayShape() const {
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 8, 8);
    return path;
}

// Starts the load while the button is being set up, ahead of its first paint. The returned painter
// ignores the result of the paint call, so the mark's place stays blank as long as no image is
// available.
SeriesProviderButton::MarkPainter SeriesProviderButton::brandMark(SeriesAccountMark mark) {
    (void)LoginProviderMark::load(mark);
    return [mark](QPainter& painter, const QRectF& box, const QWidget* context) {
        LoginProviderMark::paint(painter, mark, box, AppPalette::of(context).onSurface);
    };
}

SeriesProviderButton::MarkPainter SeriesProviderButton::passkeyMark() {
    return [](QPainter& painter, const QRectF& box, const QWidget* context) {
        CorvelleActionPainter::paint(painter, CorvelleActionGlyph::Passkey, box,
                                     QColor::fromRgba(AppPalette::of(context).onSurface));
    };
}

SeriesProviderButton::MarkPainter SeriesProviderButton::qrMark() {
    return [](QPainter& painter, const QRectF& box, const QWidget* context) {
        // Rendered for the painter's device ratio to stay sharp on dense screens, then drawn into
        // the box, which fixes its logical size.
        const QImage image = NotesIcon::render(QStringLiteral("class-qr"), box.width(), AppPalette::of(context).onSurface,
                                               false, painter.device() ? painter.device()->devicePixelRatioF() : 1.0);
        painter.drawImage(box, image);
    };
}

}  // namespace notes
