/*
 * Draws a named icon as a tinted square image and shows it in a widget of fixed size. A paint
 * resolves the colour and asks render, which looks in the image cache, maps the name to a vector
 * file and falls back to the kit's painter when there is no file to draw. The caches and the
 * folder override are shared by all icons of the process. A change of folder has to empty the
 * image cache, because its keys hold no path.
 */
#include "design/NotesIcon.h"

#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/TintedSvg.h"
#include "engine/Engine.h"

#include <QCache>
#include <QHash>
#include <QPainter>
#include <QSvgRenderer>
#include <cmath>
#include <memory>

namespace notes {

namespace {

QString& assetsFolderOverride() {
    static QString folder;
    return folder;
}

// Rendered images, at most about 16 MB of pixels.
QCache<QString, QImage>& renderCache() {
    // The cost of an entry is its size in bytes: a 48 x 48 image at 4 bytes a pixel counts 9216,
    // so about 1800 of them fit before older ones are dropped.
    static QCache<QString, QImage> cache(16 * 1024 * 1024);
    return cache;
}

series::SvgRendererCache& svgCache() {
    static series::SvgRendererCache cache;
    return cache;
}

}  // namespace

NotesIcon::NotesIcon(const QString& name, std::optional<QRgb> color, bool filled, double size, QWidget* parent)
    : QWidget(parent), name_(name), color_(color), filled_(filled), size_(size) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

// Rounds up so that a fractional size is not cut off: 22.5 gives a 23 x 23 widget, of which
// paintEvent fills 22.5.
QSize NotesIcon::sizeHint() const {
    const int side = static_cast<int>(std::ceil(size_));
    return QSize(side, side);
}

void NotesIcon::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    update();
}

void NotesIcon::setColor(std::optional<QRgb> color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void NotesIcon::setFilled(bool filled) {
    if (filled == filled_)
        return;
    filled_ = filled;
    update();
}

void NotesIcon::setIconSize(double size) {
    if (size == size_)
        return;
    size_ = size;
    setFixedSize(sizeHint());
    // Needed even after setFixedSize: going from 22.2 to 22.8 keeps the widget at 23 pixels, so no
    // resize would bring a repaint.
    update();
}

QRgb NotesIcon::resolvedColor() const { return series::SeriesIcon::resolveColor(this, color_); }

const QStringList& NotesIcon::assetNames() {
    static const QStringList names{
        QStringLiteral("pen-dock-handle"), QStringLiteral("note-rename"),     QStringLiteral("trash"),
        QStringLiteral("timer"),           QStringLiteral("note-controls"),   QStringLiteral("page-add"),
        QStringLiteral("comment-add"),     QStringLiteral("cloud-sync"),      QStringLiteral("import-tray"),
        QStringLiteral("app-settings"),    QStringLiteral("view-list"),       QStringLiteral("view-grid"),
        QStringLiteral("file-image"),      QStringLiteral("download-format"), QStringLiteral("all-notes"),
        QStringLiteral("favorite"),        QStringLiteral("drafting-entry"),  QStringLiteral("hidden-notes"),
        QStringLiteral("hidden-notes-open"), QStringLiteral("trash-open"),    QStringLiteral("save"),
        QStringLiteral("sync"),            QStringLiteral("display-light"),   QStringLiteral("display-dark"),
        QStringLiteral("display-system"),  QStringLiteral("recording"),
    };
    return names;
}

// The name must be in the set before it is mapped, so "pencil" itself gives none although
// "note-rename" draws that file. The filled flag changes the file for "favorite" alone.
std::optional<QString> NotesIcon::assetFor(const QString& name, bool filled) {
    if (!assetNames().contains(name))
        return std::nullopt;
    if (name == QLatin1String("note-rename"))
        return QStringLiteral("pencil");
    if (name == QLatin1String("favorite") && filled)
        return QStringLiteral("favorite-filled");
    return name;
}

void NotesIcon::setAssetsFolder(const QString& folder) {
    if (folder == assetsFolderOverride())
        return;
    assetsFolderOverride() = folder;
    clearCache();
}

// An empty override counts as none, so setting an empty folder brings back the running engine's
// path.
QString NotesIcon::assetsFolder() {
    if (!assetsFolderOverride().isEmpty())
        return assetsFolderOverride();
    if (const engine::Engine* engine = engine::Engine::current())
        return engine->assetsPath();
    return QString();
}

QImage NotesIcon::assetImage(const QString& relativePath, QSize within) {
    static QHash<QString, QImage> read;
    const QString path = assetsFolder() + QLatin1Char('/') + relativePath;
    const QString key = within.isValid() ? path + QStringLiteral("@%1x%2").arg(within.width()).arg(within.height()) : path;
    auto found = read.constFind(key);
    if (found != read.constEnd())
        return *found;
    QImage image(path);
    if (!image.isNull()) {
        if (within.isValid())
            image = image.scaled(within, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        image = std::move(image).convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }
    // A failed read is stored too, as a null image, so that file is not tried again; clearCache
    // leaves this store alone.
    return *read.insert(key, image);
}

QString NotesIcon::assetPath(const QString& asset) {
    return assetsFolder() + QStringLiteral("/icons/") + asset + QStringLiteral(".svg");
}

void NotesIcon::clearCache() {
    renderCache().clear();
    svgCache().clear();
}

QImage NotesIcon::render(const QString& name, double size, QRgb color, bool filled, qreal devicePixelRatio) {
    const int pixels = static_cast<int>(std::ceil(size * devicePixelRatio));
    if (pixels <= 0 || !std::isfinite(size) || !std::isfinite(devicePixelRatio))
        return QImage();
    const std::optional<QString> asset = assetFor(name, filled);
    // The ratio is in the key beside the pixel count because size 24 at ratio 2 and size 48 at
    // ratio 1 both give 48 pixels, yet the returned images carry different ratios.
    const QString key = QStringLiteral("%1|%2|%3|%4|%5")
                            .arg(name)
                            .arg(pixels)
                            .arg(color, 8, 16, QLatin1Char('0'))
                            .arg(filled ? 1 : 0)
                            .arg(devicePixelRatio);
    if (const QImage* cached = renderCache().object(key))
        return *cached;

    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    std::shared_ptr<QSvgRenderer> svg = asset ? svgCache().rendererFor(assetPath(*asset)) : nullptr;
    if (svg) {
        series::paintTintedSvg(painter, *svg, image.rect(), color);
    } else {
        // Kit icons, and an asset whose file is missing, are painted in code.
        series::SeriesIconPainter(name, color, filled).paint(painter, QSizeF(pixels, pixels));
    }
    painter.end();
    // Set only after painting, which works in raw pixels: with a ratio of 2 already set, the
    // painter would take a 48-pixel image as 24 units wide and the picture would spill over its
    // edge.
    image.setDevicePixelRatio(devicePixelRatio);
    // The cache owns this copy and deletes it at once if it costs more than the whole limit, so
    // the local image is returned and not the stored one.
    renderCache().insert(key, new QImage(image), static_cast<int>(std::min<qsizetype>(image.sizeInBytes(), INT32_MAX)));
    return image;
}

void NotesIcon::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QImage image = render(name_, size_, resolvedColor(), filled_, ratio);
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.drawImage(QRectF(0, 0, size_, size_), image);
}

}  // namespace notes
