/*
 * Draws named one-colour SVG icons as square widgets. A paint resolves the colour and asks
 * render() for an image, which checks the name against a fixed list, looks in an image cache, and
 * only on a miss draws the SVG through a second cache of renderers. The folder override and both
 * caches are shared by the whole process without a lock, so these functions must not run on
 * several threads at once. Changing the folder empties both caches.
 */
#include "corvelle_ui/controls/SeriesGlyph.h"

#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/TintedSvg.h"
#include "engine/Engine.h"

#include <QCache>
#include <QPainter>
#include <QSvgRenderer>

#include <cmath>
#include <memory>

namespace series {

namespace {

QString& folderOverride() {
    // Built on first use, so it is ready even for a call made during static initialisation
    // elsewhere. Empty means that no override is set.
    static QString folder;
    return folder;
}

QCache<QString, QImage>& imageCache() {
    // The limit is in bytes, matching the cost given on insert. A 24 pixel glyph at ratio 2 takes
    // 48 * 48 * 4 = 9216 bytes, so about 455 of them fit before the least recently used are
    // dropped.
    static QCache<QString, QImage> cache(4 * 1024 * 1024);
    return cache;
}

SvgRendererCache& rendererCache() {
    static SvgRendererCache cache;
    return cache;
}

}  // namespace

// The name is not checked here; one that is missing from names() gives a widget that takes up
// space but paints nothing.
SeriesGlyph::SeriesGlyph(const QString& name, double size, std::optional<QRgb> color, QWidget* parent)
    : QWidget(parent), name_(name), size_(size), color_(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize SeriesGlyph::sizeHint() const {
    // Rounds up so a fractional glyph is not clipped: size 20.5 gives a 21 by 21 widget.
    const int side = int(std::ceil(size_));
    return QSize(side, side);
}

void SeriesGlyph::setName(const QString& name) {
    if (name == name_)
        return;
    name_ = name;
    update();
}

void SeriesGlyph::setGlyphSize(double size) {
    if (size == size_)
        return;
    size_ = size;
    setFixedSize(sizeHint());
    // Needed even though the widget is resized above: going from 20.2 to 20.8 keeps the side at
    // 21, so the resize alone would not repaint.
    update();
}

void SeriesGlyph::setColor(std::optional<QRgb> color) {
    if (color == color_)
        return;
    color_ = color;
    update();
}

void SeriesGlyph::setOpacity(double opacity) {
    if (opacity == opacity_)
        return;
    // Opacity is applied when painting and is not part of the cache key, so fading a glyph reuses
    // one image.
    opacity_ = opacity;
    update();
}

// Resolved at each paint rather than stored, so a glyph without its own colour is looked up again
// whenever it repaints.
QRgb SeriesGlyph::resolvedColor() const { return SeriesIcon::resolveColor(this, color_); }

const QStringList& SeriesGlyph::names() {
    // render() refuses names that are not listed here, so a new icon needs both an entry and a
    // file of the same name in the material folder.
    static const QStringList names{
        QStringLiteral("chevron_left"),      QStringLiteral("chevron_left_rounded"),
        QStringLiteral("arrow_back"),        QStringLiteral("arrow_back_rounded"),
        QStringLiteral("arrow_back_ios"),    QStringLiteral("arrow_back_ios_new"),
        QStringLiteral("arrow_back_ios_new_rounded"),
        QStringLiteral("close"),             QStringLiteral("close_rounded"),
        QStringLiteral("check"),             QStringLiteral("check_rounded"),
        QStringLiteral("expand_more_rounded"), QStringLiteral("expand_less_rounded"),
        QStringLiteral("done"),              QStringLiteral("done_rounded"),
        QStringLiteral("add"),               QStringLiteral("add_rounded"),
        QStringLiteral("undo_rounded"),      QStringLiteral("redo_rounded"),
        QStringLiteral("more_horiz_rounded"),
        // The menu button's entries.
        QStringLiteral("tune_outlined"),     QStringLiteral("ios_share_outlined"),
        QStringLiteral("cloud_sync_outlined"), QStringLiteral("visibility_outlined"),
        QStringLiteral("cloud_outlined"),    QStringLiteral("picture_as_pdf_outlined"),
        QStringLiteral("save_alt"),          QStringLiteral("print_outlined"),
        QStringLiteral("image_outlined"),    QStringLiteral("edit_outlined"),
        QStringLiteral("folder_outlined"),   QStringLiteral("star_outline_rounded"),
        QStringLiteral("keyboard_control"),  QStringLiteral("keyboard_outlined"),
        // The page selection menu's "すべて選択".
        QStringLiteral("select_all_outlined"),
        // The chat's message menu and answer reports.
        QStringLiteral("reply_outlined"),    QStringLiteral("content_copy_outlined"),
        QStringLiteral("flag_outlined"),     QStringLiteral("visibility_off_outlined"),
        QStringLiteral("warning_outlined"),  QStringLiteral("fact_check_outlined"),
        QStringLiteral("chevron_right_rounded"),
        // The AI consent page.
        QStringLiteral("verified_user_outlined"), QStringLiteral("privacy_tip_outlined"),
        QStringLiteral("cloud_off_outlined"),
        // The coach's action cards.
        QStringLiteral("play_arrow_rounded"), QStringLiteral("add_task_outlined"),
        // The organise menu of a selection.
        QStringLiteral("align_horizontal_left_outlined"), QStringLiteral("align_horizontal_center_outlined"),
        QStringLiteral("align_horizontal_right_outlined"), QStringLiteral("align_vertical_top_outlined"),
        QStringLiteral("align_vertical_center_outlined"), QStringLiteral("align_vertical_bottom_outlined"),
        QStringLiteral("horizontal_distribute_outlined"), QStringLiteral("vertical_distribute_outlined"),
        QStringLiteral("workspaces_outlined"), QStringLiteral("grid_view_outlined"),
        QStringLiteral("lock_outlined"), QStringLiteral("copy_all_outlined"),
        QStringLiteral("drive_file_move_outlined"), QStringLiteral("bookmark_add_outlined"),
        QStringLiteral("functions_outlined"),
        // The editor's insert tools.
        QStringLiteral("horizontal_rule"), QStringLiteral("sticky_note_2_outlined"),
        QStringLiteral("format_color_fill"),
        // The drafting aids.
        QStringLiteral("straighten"), QStringLiteral("architecture"),
        QStringLiteral("circle_outlined"), QStringLiteral("restart_alt"),
        // The writing tools card.
        QStringLiteral("zoom_in"), QStringLiteral("notes"),
        QStringLiteral("bookmarks"), QStringLiteral("edit"),
        QStringLiteral("bookmark_border"),
        // The review of a text converted from handwriting.
        QStringLiteral("spellcheck"),
    };
    return names;
}

// A case-sensitive linear search, which render() repeats on each call before it looks in the
// cache.
bool SeriesGlyph::exists(const QString& name) { return names().contains(name); }

void SeriesGlyph::setAssetsFolder(const QString& folder) {
    if (folder == folderOverride())
        return;
    folderOverride() = folder;
    // The image keys do not contain the folder, so without this the icons of the old folder would
    // still be served.
    clearCache();
}

QString SeriesGlyph::assetsFolder() {
    // An override comes first, then the running engine's path, then a folder relative to the
    // working directory. Setting an empty override returns to the last two.
    if (!folderOverride().isEmpty())
        return folderOverride();
    if (const engine::Engine* engine = engine::Engine::current())
        return engine->assetsPath();
    return QStringLiteral("assets");
}

QString SeriesGlyph::path(const QString& name) {
    return assetsFolder() + QStringLiteral("/material/") + name + QStringLiteral(".svg");
}

void SeriesGlyph::clearCache() {
    imageCache().clear();
    rendererCache().clear();
}

QImage SeriesGlyph::render(const QString& name, double size, QRgb color, qreal devicePixelRatio) {
    const int pixels = int(std::ceil(size * devicePixelRatio));
    // A refused request gives a null image, which paintEvent takes as nothing to draw.
    if (!exists(name) || pixels <= 0 || !std::isfinite(size) || !std::isfinite(devicePixelRatio))
        return QImage();
    // For "close" in opaque black, 24 at ratio 2 gives "close|48|ff000000|2". The ratio is needed
    // beside the pixel count because 48 at ratio 1 has the same pixels, yet its image must carry a
    // different ratio.
    const QString key = QStringLiteral("%1|%2|%3|%4")
                            .arg(name)
                            .arg(pixels)
                            .arg(color, 8, 16, QLatin1Char('0'))
                            .arg(devicePixelRatio);
    if (const QImage* cached = imageCache().object(key))
        return *cached;
    const std::shared_ptr<QSvgRenderer> svg = rendererCache().rendererFor(path(name));
    // A failure is not stored in the image cache, so the next paint asks for the renderer again.
    if (!svg)
        return QImage();
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined contents, and the parts the icon does not cover must be
    // transparent.
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    paintTintedSvg(painter, *svg, image.rect(), color);
    painter.end();
    // Set only after painting. With the ratio already in place, the painter would scale its
    // coordinates by it, and image.rect(), which is in device pixels, would overshoot the image.
    image.setDevicePixelRatio(devicePixelRatio);
    // The cache takes ownership and deletes the copy at once if its cost is above the limit, as
    // for a side over 1024 pixels. The local image is returned for that reason, not the inserted
    // pointer.
    imageCache().insert(key, new QImage(image), int(std::min<qsizetype>(image.sizeInBytes(), INT32_MAX)));
    return image;
}

void SeriesGlyph::paintEvent(QPaintEvent*) {
    if (opacity_ <= 0)
        return;
    const QImage image = render(name_, size_, resolvedColor(), devicePixelRatioF());
    if (image.isNull())
        return;
    QPainter painter(this);
    painter.setOpacity(opacity_);
    // Drawn into the exact logical size, so the rounding up to whole pixels in render() does not
    // enlarge the glyph.
    painter.drawImage(QRectF(0, 0, size_, size_), image);
}

}  // namespace series
