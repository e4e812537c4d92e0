/*
 * Draws an app icon and a wordmark side by side, shrinking both together when the row is narrower
 * than its natural width. naturalSize() and scale() are the base: iconRect() and textRect() derive
 * from them, place() hands the icon's part to a child widget, and paintEvent() draws the text
 * itself. place() must therefore run when the size or font changes, which resizeEvent() and
 * changeEvent() see to; the text's place is worked out afresh at each paint.
 */
#include "design/NotesSidebarBrand.h"

#include "design/GlassForeground.h"
#include "design/NotesIcon.h"

#include "corvelle_ui/Theme.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace notes {

namespace {

// The icon view: the image clipped to rounded corners, drawn into whatever rect the row
// gives it (its size follows the row's scale).
class BrandIcon : public QWidget {
public:
    explicit BrandIcon(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("sidebar-app-icon"));
        setAttribute(Qt::WA_TranslucentBackground);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    // Set by place() together with the geometry, so that the corner radius shrinks in step with
    // the icon.
    qreal scale = 1;

protected:
    void paintEvent(QPaintEvent*) override {
        const QImage image = NotesSidebarBrand::appIcon();
        if (image.isNull())
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        const QRectF r(rect());
        QPainterPath clip;
        clip.addRoundedRect(r, NotesSidebarBrand::kIconRadius * scale, NotesSidebarBrand::kIconRadius * scale);
        painter.setClipPath(clip);
        painter.drawImage(r, image);
    }
};

}  // namespace

NotesSidebarBrand::NotesSidebarBrand(QWidget* parent)
    : QWidget(parent), icon_(new BrandIcon(this)), watch_(new GlassContextWatch(this)) {
    setObjectName(QStringLiteral("sidebar-wordmark"));
    setAccessibleName(wordmark());
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The text colour is read at paint time, so a repaint is enough to pick up a new one.
    connect(watch_, &GlassContextWatch::changed, this, qOverload<>(&QWidget::update));
    place();
}

QString NotesSidebarBrand::wordmark() { return QStringLiteral("Quillvane"); }

QFont NotesSidebarBrand::wordmarkFont(const QFont& base) {
    QFont font = base;
    font.setPixelSize(int(kTextSize));
    font.setWeight(QFont::DemiBold);
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing);
    return font;
}

QImage NotesSidebarBrand::appIcon() {
    // At the size drawn, with room for a 3x screen.
    return NotesIcon::assetImage(QStringLiteral("app_icon_original.png"), QSize(int(kIconSize * 3), int(kIconSize * 3)));
}

qreal NotesSidebarBrand::textWidth() const {
    return QFontMetricsF(wordmarkFont(font())).horizontalAdvance(wordmark());
}

QSizeF NotesSidebarBrand::naturalSize() const {
    const qreal lineHeight = kTextSize * kLineHeight;
    return QSizeF(kIconSize + kGap + textWidth(), std::max(kIconSize, lineHeight));
}

// Never above 1: with a natural width of 200, a row 150 wide gives 0.75 and one 300 wide gives 1.
// A width of 0 gives 0, which leaves both parts without size.
qreal NotesSidebarBrand::scale() const {
    const QSizeF natural = naturalSize();
    if (natural.width() <= 0 || width() >= natural.width())
        return 1;
    return std::max<qreal>(0, width() / natural.width());
}

QRectF NotesSidebarBrand::iconRect() const {
    const qreal s = scale();
    const QSizeF natural = naturalSize() * s;
    // Centred in the real height: the size hint's height does not shrink with the scale, so the
    // space freed is split above and below.
    const qreal top = (height() - natural.height()) / 2;
    return QRectF(0, top + (natural.height() - kIconSize * s) / 2, kIconSize * s, kIconSize * s);
}

QRectF NotesSidebarBrand::textRect() const {
    const qreal s = scale();
    const QSizeF natural = naturalSize() * s;
    const qreal top = (height() - natural.height()) / 2;
    const qreal lineHeight = kTextSize * kLineHeight * s;
    return QRectF((kIconSize + kGap) * s, top + (natural.height() - lineHeight) / 2, textWidth() * s, lineHeight);
}

QColor NotesSidebarBrand::textColor() const { return QColor::fromRgba(series::Theme::of(this).colorScheme.onSurface); }

QSize NotesSidebarBrand::sizeHint() const {
    const QSizeF natural = naturalSize();
    // Rounded up, because a width rounded down would fall below the natural one and scale() would
    // shrink the row slightly.
    return QSize(int(std::ceil(natural.width())), int(std::ceil(natural.height())));
}

// A zero minimum width lets a layout squeeze the row, and scale() then takes over; the height
// stays full.
QSize NotesSidebarBrand::minimumSizeHint() const { return QSize(0, sizeHint().height()); }

void NotesSidebarBrand::place() {
    static_cast<BrandIcon*>(icon_)->scale = scale();
    icon_->setGeometry(iconRect().toAlignedRect());
}

void NotesSidebarBrand::resizeEvent(QResizeEvent*) { place(); }

void NotesSidebarBrand::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        // A new font changes the text width, hence the size hint and perhaps the scale, which the
        // icon also follows.
        updateGeometry();
        place();
    }
    QWidget::changeEvent(event);
}

void NotesSidebarBrand::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const qreal s = scale();
    const QRectF text = textRect();
    // The painter is scaled, not the font, so glyphs and letter spacing shrink together; the
    // rectangle passed to drawText() is therefore in natural units.
    painter.translate(text.topLeft());
    painter.scale(s, s);
    painter.setFont(wordmarkFont(font()));
    painter.setPen(textColor());
    painter.drawText(QRectF(0, 0, textWidth(), kTextSize * kLineHeight), Qt::AlignLeft | Qt::AlignVCenter,
                     wordmark());
}

}  // namespace notes
