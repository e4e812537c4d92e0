/*
 * Draws the profile form's field glyphs from SVG files and tints them in the colour asked for. The
 * widget's paintEvent() only passes its glyph, area and accent colour to the static paint(), which
 * other painters can call too.
 */
#include "account_ui/ProfileSetupIcon.h"

#include "account_ui/AccountKit.h"
#include "design/NotesIcon.h"

#include <QHash>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace notes {

QString profileSetupIconFile(ProfileSetupGlyph glyph) {
    switch (glyph) {
    case ProfileSetupGlyph::User:
        return QStringLiteral("profile-setup-user.svg");
    case ProfileSetupGlyph::Name:
        return QStringLiteral("profile-setup-name.svg");
    case ProfileSetupGlyph::Grade:
        return QStringLiteral("profile-setup-grade.svg");
    case ProfileSetupGlyph::Phone:
        return QStringLiteral("profile-setup-phone.svg");
    }
    return {};
}

ProfileSetupIcon::ProfileSetupIcon(ProfileSetupGlyph glyph, int size, QWidget* parent)
    : QWidget(parent), glyph_(glyph), size_(size) {
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void ProfileSetupIcon::paint(QPainter& painter, ProfileSetupGlyph glyph, const QRectF& box, QRgb color) {
    static QHash<QString, std::shared_ptr<QSvgRenderer>> renderers;
    const QString path = NotesIcon::assetsFolder() + QStringLiteral("/icons/") + profileSetupIconFile(glyph);
    // One renderer per path is parsed on first use and then shared by all icons. A file that fails
    // to load is remembered as invalid, so its glyph stays blank.
    std::shared_ptr<QSvgRenderer>& renderer = renderers[path];
    if (!renderer)
        renderer = std::make_shared<QSvgRenderer>(path);
    if (!renderer->isValid())
        return;
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    // Rounded up to whole device pixels: a 25-px box at ratio 1.5 gives 37.5, so 38.
    const QSize pixels(int(std::ceil(box.width() * ratio)), int(std::ceil(box.height() * ratio)));
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter layer(&image);
        layer.setRenderHint(QPainter::Antialiasing);
        renderer->render(&layer, QRectF(QPointF(), QSizeF(pixels)));
        // SourceIn keeps the glyph's alpha and replaces its colours, so the SVG's own colours
        // don't matter.
        layer.setCompositionMode(QPainter::CompositionMode_SourceIn);
        layer.fillRect(image.rect(), QColor::fromRgba(color));
    }
    image.setDevicePixelRatio(ratio);
    painter.drawImage(box.topLeft(), image);
}

void ProfileSetupIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paint(painter, glyph_, QRectF(rect()), AppPalette::of(this).accent());
}

}  // namespace notes
