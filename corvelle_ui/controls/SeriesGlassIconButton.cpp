/*
 * Builds a round button out of layers: the button itself paints the shadow, and a motion widget in
 * its middle holds the glass disc with the icon layer on top. The icon widget is never shown
 * directly; it stays hidden and serves as the source of a tinted image, with a replacement glyph
 * standing in for back and close icons. The icon also decides the extent, the padding and whether
 * the motion treats the button as a navigation control. Colour and icon are read from the button
 * at paint time, but the motion receives its options as a copy, so a change of options has to be
 * passed on to it.
 */
#include "corvelle_ui/controls/SeriesGlassIconButton.h"

#include "corvelle_ui/SeriesNavigationAppearance.h"
#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/TintedIcon.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QEvent>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRadialGradient>
#include <QResizeEvent>

#include <algorithm>
#include <cmath>

namespace series {

namespace {

// Names are compared exactly. A back-like glyph under a name not listed here is treated as an
// ordinary icon: small, shown as given and not a navigation control.
const QStringList& backGlyphs() {
    static const QStringList names{
        QStringLiteral("chevron_left"),       QStringLiteral("chevron_left_rounded"),
        QStringLiteral("arrow_back"),         QStringLiteral("arrow_back_rounded"),
        QStringLiteral("arrow_back_ios"),     QStringLiteral("arrow_back_ios_new"),
        QStringLiteral("arrow_back_ios_new_rounded"),
    };
    return names;
}

const QStringList& closeGlyphs() {
    static const QStringList names{QStringLiteral("close"), QStringLiteral("close_rounded")};
    return names;
}

// These make a button large without making it a navigation control, so a "check" gets the extent
// of 50 but keeps its own glyph.
const QStringList& confirmGlyphs() {
    static const QStringList names{QStringLiteral("check"), QStringLiteral("check_rounded"), QStringLiteral("done"),
                                   QStringLiteral("done_rounded")};
    return names;
}

// A null icon or a widget of another type has no name. The callers then treat it as an ordinary
// icon.
std::optional<QString> glyphName(const QWidget* icon) {
    if (const auto* glyph = qobject_cast<const SeriesGlyph*>(icon))
        return glyph->name();
    return std::nullopt;
}

// Draws `icon` centred in `box`, every painted pixel in `color`, at `opacity`.
void paintTintedIcon(QPainter& painter, QWidget* icon, const QRectF& box, QRgb color, double opacity) {
    if (!icon || opacity <= 0)
        return;
    // The image is made for the pixel ratio of the device painted on, so the icon stays sharp on
    // dense screens.
    drawCentredIcon(painter, box, tintedIconImage(icon, color, painter.device()->devicePixelRatioF()), opacity);
}

// The icon layer over the disc: the tinted icon at the motion's icon opacity; its tap
// goes to the motion.
class IconFace : public QWidget {
public:
    IconFace(SeriesGlassIconButton* button, SeriesGlassNavigationMotion* motion) : button_(button), motion_(motion) {
        setAttribute(Qt::WA_TranslucentBackground);
        motion->bindFace(this);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        // Either object may be gone before this layer during teardown; nothing is painted then.
        if (!button_ || !motion_)
            return;
        QPainter painter(this);
        paintTintedIcon(painter, button_->shownIcon(), QRectF(rect()), button_->foregroundColor(),
                        motion_->iconOpacity());
    }

private:
    QPointer<SeriesGlassIconButton> button_;
    QPointer<SeriesGlassNavigationMotion> motion_;
};

// The motion's content: the disc under the icon layer, both filling it.
class IconButtonContent : public QWidget {
public:
    IconButtonContent(SeriesGlassIconButton* button, SeriesGlassNavigationMotion* motion) {
        setAttribute(Qt::WA_TranslucentBackground);
        circle_ = new SeriesStableGlassCircle(this);
        face_ = new IconFace(button, motion);
        // The face joins the parent after the disc, and later siblings stack on top, so the icon
        // is drawn over the glass.
        face_->setParent(this);
    }

protected:
    // There is no layout here, so both layers are sized by hand to keep the icon centred on the
    // disc.
    void resizeEvent(QResizeEvent* event) override {
        circle_->setGeometry(QRect(QPoint(), event->size()));
        face_->setGeometry(QRect(QPoint(), event->size()));
    }

private:
    SeriesStableGlassCircle* circle_;
    IconFace* face_;
};

}  // namespace

// ---- the disc -------------------------------------------------------------------------

SeriesStableGlassCircle::SeriesStableGlassCircle(QWidget* parent) : QWidget(parent) {
    setObjectName(QString::fromLatin1(kKey));
    setAttribute(Qt::WA_TranslucentBackground);
    // The disc is only a picture; mouse events pass through it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

// The light colours are already blended into single translucent values. For the first, the alpha
// is 0.2 + 0.8 * 138 / 255, about 0.633, which is 161 of 255 or 0xA1.
std::array<QRgb, 3> SeriesStableGlassCircle::gradientColors(bool dark) {
    if (dark)
        return {0xD9333D4A, 0xD9111927, 0xD9283548};
    // White at 0.2, 0xFFA6B8CD at 0.08 and white at 0.14, each over 0x8AFFFFFF.
    return {0xA1FFFFFF, 0x93F3F5F8, 0x9AFFFFFF};
}

bool SeriesStableGlassCircle::dark() const { return SeriesNavigationAppearance::darkOf(this); }

void SeriesStableGlassCircle::paintEvent(QPaintEvent*) {
    const bool isDark = dark();
    const QRectF box(rect());
    // In a box that is not square the disc takes the shorter side and stays centred, so it is
    // never stretched to an ellipse.
    const double diameter = std::min(box.width(), box.height());
    const QRectF disc(box.center().x() - diameter / 2, box.center().y() - diameter / 2, diameter, diameter);
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const std::array<QRgb, 3> colors = gradientColors(isDark);
    QLinearGradient gradient(box.topLeft(), box.bottomRight());
    gradient.setColorAt(0, QColor::fromRgba(colors[0]));
    gradient.setColorAt(0.5, QColor::fromRgba(colors[1]));
    gradient.setColorAt(1, QColor::fromRgba(colors[2]));
    painter.setPen(Qt::NoPen);
    painter.setBrush(gradient);
    painter.drawEllipse(disc);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor::fromRgba(kBorderColor), 1));
    // The one-pixel pen straddles its path, so the path is moved in by half a pixel. On a disc 50
    // wide it runs from 0.5 to 49.5 and the border stays inside.
    painter.drawEllipse(disc.adjusted(0.5, 0.5, -0.5, -0.5));
}

// ---- the button -----------------------------------------------------------------------

SeriesGlassIconButton::SeriesGlassIconButton(QWidget* icon, Options options, QWidget* parent)
    : QWidget(parent), icon_(icon), options_(std::move(options)) {
    setAttribute(Qt::WA_TranslucentBackground);
    // The icon becomes a hidden child, so the button owns it while only its image is used. A null
    // icon is accepted and gives a small button with an empty disc.
    if (icon_) {
        icon_->setParent(this);
        icon_->hide();
    }
    // A replaced glyph takes its fixed size, 28 for close and 32 for back, and the iconSize option
    // is passed over.
    if (const std::optional<QString> glyph = replacementGlyph(icon_)) {
        const double size = *glyph == QLatin1String("close_rounded") ? kCloseGlyphSize : kBackGlyphSize;
        replacement_ = new SeriesGlyph(*glyph, size, std::nullopt, this);
        replacement_->hide();
    } else if (options_.iconSize) {
        // The size can be set on a SeriesGlyph only; another kind of widget keeps its own.
        if (auto* glyph = qobject_cast<SeriesGlyph*>(icon_.data()))
            glyph->setGlyphSize(*options_.iconSize);
    }
    // Both functions look at options_ when they are called, so callbacks changed later through
    // setOptions take effect without attaching again.
    SeriesAccessibleButton::attach(
        this, [this] { return bool(options_.onPressed); },
        [this] {
            if (options_.onPressed)
                options_.onPressed();
        });
    setToolTip(options_.tooltip);
    setAccessibleName(options_.tooltip);
    // This has to come after the icon is stored, because the motion's options depend on it. Until
    // this line motion_ is null, which is why the event handlers check it.
    motion_ = new SeriesGlassNavigationMotion(motionOptions(), {}, this);
    motion_->setEffectTarget(this);
    motion_->setBuilder([this](SeriesGlassNavigationMotion& motion) -> QWidget* {
        return new IconButtonContent(this, &motion);
    });
    setFixedSize(sizeHint());
    // The position is set here as well as in resizeEvent, because Qt holds back the resize event
    // of a widget that is not shown yet.
    motion_->setGeometry(padding(), padding(), int(extent()), int(extent()));
}

SeriesGlassNavigationMotion::Options SeriesGlassIconButton::motionOptions() const {
    SeriesGlassNavigationMotion::Options motion;
    motion.onPressed = options_.onPressed;
    motion.onLongPress = options_.onLongPress;
    motion.isNavigationControl = isNavigationControl();
    motion.animated = true;
    motion.fadeOnAction = options_.fadeOnAction;
    motion.followsDrag = true;
    motion.destinationLabel = options_.destinationLabel;
    return motion;
}

// The icon cannot be changed here, so the extent, the padding and any replacement glyph stay as
// the constructor chose them. Leaving iconSize unset does not restore an earlier size; the glyph
// keeps the last one it was given.
void SeriesGlassIconButton::setOptions(Options options) {
    options_ = std::move(options);
    setToolTip(options_.tooltip);
    setAccessibleName(options_.tooltip);
    if (!replacement_ && options_.iconSize) {
        if (auto* glyph = qobject_cast<SeriesGlyph*>(icon_.data()))
            glyph->setGlyphSize(*options_.iconSize);
    }
    // The motion holds copies of the callbacks and the label, and would go on using the old ones
    // without this call.
    motion_->setOptions(motionOptions());
    update();
    // The icon layer lives inside the content and reads the colour while painting, so a new colour
    // needs a repaint there. The content may still be null.
    if (motion_->content())
        motion_->content()->update();
}

bool SeriesGlassIconButton::isNavigationIcon(const QWidget* icon) {
    if (qobject_cast<const SeriesBackButtonIcon*>(icon))
        return true;
    const std::optional<QString> name = glyphName(icon);
    return name && (backGlyphs().contains(*name) || closeGlyphs().contains(*name));
}

bool SeriesGlassIconButton::isLargeIcon(const QWidget* icon) {
    if (isNavigationIcon(icon))
        return true;
    const std::optional<QString> name = glyphName(icon);
    return name && confirmGlyphs().contains(*name);
}

// For example, "arrow_back_ios" gives "chevron_left_rounded", "close" gives "close_rounded" and
// "check" gives none. A glyph that already has the replacement's name is replaced too, which gives
// it the fixed size.
std::optional<QString> SeriesGlassIconButton::replacementGlyph(const QWidget* icon) {
    if (qobject_cast<const SeriesBackButtonIcon*>(icon))
        return QStringLiteral("chevron_left_rounded");
    const std::optional<QString> name = glyphName(icon);
    if (!name)
        return std::nullopt;
    if (backGlyphs().contains(*name))
        return QStringLiteral("chevron_left_rounded");
    if (closeGlyphs().contains(*name))
        return QStringLiteral("close_rounded");
    return std::nullopt;
}

QWidget* SeriesGlassIconButton::shownIcon() const { return replacement_ ? replacement_.data() : icon_.data(); }

// An explicit colour wins over the appearance. Otherwise the appearance is asked on each call, so
// a switch between dark and light shows at the next paint.
QRgb SeriesGlassIconButton::foregroundColor() const {
    if (options_.color)
        return *options_.color;
    return SeriesNavigationAppearance::darkOf(this) ? 0xFFFFFFFF : kLightForeground;
}

// Searches by object name through all descendants, so the disc's name must stay equal to kKey. The
// result is null while the motion has not built its content.
SeriesStableGlassCircle* SeriesGlassIconButton::circle() const {
    return findChild<SeriesStableGlassCircle*>(QString::fromLatin1(SeriesStableGlassCircle::kKey));
}

// A large button is 50 + 2 * 7 = 64 on each side, a small one 42 + 2 * 3 = 48.
QSize SeriesGlassIconButton::sizeHint() const {
    const int side = int(extent()) + 2 * padding();
    return QSize(side, side);
}

// The shadow is painted here and not by the disc, because a widget cannot paint outside its own
// box and the shadow lies in the padding around it.
void SeriesGlassIconButton::paintEvent(QPaintEvent*) {
    if (!motion_)
        return;
    const QImage& layer = shadowLayer(QRectF(motion_->geometry()), devicePixelRatioF(),
                                      SeriesNavigationAppearance::darkOf(this));
    QPainter painter(this);
    painter.drawImage(QPointF(0, 0), layer);
}

const QImage& SeriesGlassIconButton::shadowLayer(const QRectF& disc, qreal ratio, bool dark) {
    // The disc's shadow, in the padding around it. The blur reaches farther than the
    // padding, so the shadow is faded out towards the edge of the button: cut off at the
    // box it would show a square edge.
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    // The kept image is used again while size, pixel ratio, disc and theme are all unchanged; a
    // difference in one of them draws it anew. Anything else that comes to affect the shadow has
    // to join this test, or a stale image stays on screen.
    if (!shadowLayer_.isNull() && shadowLayer_.size() == pixels && shadowLayer_.devicePixelRatio() == ratio &&
        shadowDisc_ == disc && shadowDark_ == dark)
        return shadowLayer_;
    QImage layer(pixels, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        // The painter lives in a block of its own so that it has finished before the image is
        // moved into the member.
        QPainter shadow(&layer);
        shadow.setRenderHint(QPainter::Antialiasing);
        QPainterPath outside;
        outside.addRect(QRectF(rect()));
        QPainterPath inside;
        inside.addEllipse(disc);
        // The disc is cut out of the clip, because the glass is translucent and a shadow beneath
        // it would darken it.
        shadow.setClipPath(outside.subtracted(inside));
        SeriesShadow::paint(shadow,
                            ShadowStyle::roundedRect(disc, disc.width() / 2,
                                                     QColor::fromRgba(SeriesStableGlassCircle::shadowColor(dark)),
                                                     QPointF(0, SeriesStableGlassCircle::kShadowOffset),
                                                     SeriesStableGlassCircle::kShadowBlur));
        // The fade has to reach the whole layer, so the clip is lifted first.
        shadow.setClipping(false);
        const QPointF centre = QRectF(rect()).center();
        const qreal reach = std::min(width(), height()) / 2.0;
        QRadialGradient fade(centre, reach);
        // The fade starts at the rim of the disc, as a share of the distance to the edge: 25 / 32,
        // about 0.78, for a large button and 21 / 24 = 0.875 for a small one. An empty button has
        // no reach, and the test avoids dividing by zero.
        const qreal start = reach > 0 ? std::clamp(disc.width() / 2 / reach, 0.0, 1.0) : 0.0;
        fade.setColorAt(0, Qt::black);
        fade.setColorAt(start, Qt::black);
        fade.setColorAt(1, Qt::transparent);
        // This mode multiplies what is already drawn by the alpha of the gradient, so black serves
        // as "keep" and its colour never shows. The corners lie beyond the reach and are cleared
        // completely.
        shadow.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        shadow.fillRect(QRectF(rect()), fade);
    }
    shadowLayer_ = std::move(layer);
    shadowDisc_ = disc;
    shadowDark_ = dark;
    return shadowLayer_;
}

bool SeriesGlassIconButton::event(QEvent* event) {
    // The tooltip never opens from a touch long press: that belongs to the motion.
    if (event->type() == QEvent::ToolTip && motion_ && (motion_->pressed() || motion_->menuOpen()))
        return true;
    return QWidget::event(event);
}

// The motion keeps its extent and is centred. At the size hint this equals the padding: (64 - 50)
// / 2 = 7.
void SeriesGlassIconButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (!motion_)
        return;
    const int side = int(extent());
    motion_->setGeometry((width() - side) / 2, (height() - side) / 2, side, side);
}

}  // namespace series
