/*
 * Renders icons by name and compares the pixels with what each source should give. A name goes
 * through assetFor to an SVG file in the assets folder; names without an asset, or whose file is
 * missing, are drawn by the kit's SeriesIconPainter instead. Pictures are checked either by
 * counting pixels with coverageOf or by equality with kitPicture. The assets folder is static
 * state, so the fixture sets it before each test, and some tests change it midway. The last test
 * covers the NotesIcon widget and the colour it takes from the application theme.
 */
#include "design/NotesIcon.h"

#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/Theme.h"

#include <QFile>
#include <QPainter>
#include <QSet>
#include <QSvgRenderer>
#include <gtest/gtest.h>

using namespace notes;

namespace {

class NotesIconTest : public ::testing::Test {
protected:
    // The folder belongs to the class and not to an icon, so a test that points it elsewhere would
    // affect the next one without this.
    void SetUp() override { NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR)); }
    void TearDown() override { NotesIcon::setAssetsFolder(QString()); }
};

// Counts pixels with some alpha, and collects the distinct colours of the fully opaque ones.
struct Coverage {
    int painted = 0;
    QSet<QRgb> opaque;
};

Coverage coverageOf(const QImage& image) {
    Coverage c;
    const QImage argb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < argb.height(); ++y)
        for (int x = 0; x < argb.width(); ++x) {
            const QRgb px = argb.pixel(x, y);
            if (qAlpha(px) > 0)
                ++c.painted;
            // Antialiased edges have partial alpha, where stored colours can be off by rounding.
            // They count as painted, but their colours are left out of the set.
            if (qAlpha(px) == 255)
                c.opaque.insert(px);
        }
    return c;
}

// Reference picture drawn by the kit alone. Format, transparent background and antialiasing matter
// because the results are compared with == against NotesIcon::render.
QImage kitPicture(const QString& name, QRgb color, int size) {
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    series::SeriesIconPainter(name, color, false).paint(painter, QSizeF(size, size));
    // Ends painting before the image is handed to the caller.
    painter.end();
    return image;
}

}  // namespace

TEST_F(NotesIconTest, EveryAssetHasAValidSingleColourFile) {
    QStringList assets;
    for (const QString& name : NotesIcon::assetNames())
        assets << *NotesIcon::assetFor(name, false);
    // assetNames does not lead here with the filled flag off, so this file is added by hand. The
    // loop below therefore checks 27 entries for 26 names.
    assets << QStringLiteral("favorite-filled");
    ASSERT_EQ(NotesIcon::assetNames().size(), 26);
    for (const QString& asset : assets) {
        const QString path = NotesIcon::assetPath(asset);
        ASSERT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_TRUE(QSvgRenderer(path).isValid()) << path.toStdString();
    }
    // The name is drawn from the pencil file, so no file of its own is expected.
    EXPECT_FALSE(QFile::exists(NotesIcon::assetPath(QStringLiteral("note-rename"))));
}

// The filled flag changes the asset for favorite alone among the names tried here; trash and
// note-rename ignore it. Names with no asset give nullopt, which is what sends render to the kit.
TEST_F(NotesIconTest, AssetNamesAndTheirExceptions) {
    EXPECT_EQ(NotesIcon::assetFor(QStringLiteral("note-rename"), false), QStringLiteral("pencil"));
    EXPECT_EQ(NotesIcon::assetFor(QStringLiteral("note-rename"), true), QStringLiteral("pencil"));
    EXPECT_EQ(NotesIcon::assetFor(QStringLiteral("favorite"), true), QStringLiteral("favorite-filled"));
    EXPECT_EQ(NotesIcon::assetFor(QStringLiteral("favorite"), false), QStringLiteral("favorite"));
    EXPECT_EQ(NotesIcon::assetFor(QStringLiteral("trash"), true), QStringLiteral("trash"));
    EXPECT_EQ(NotesIcon::assetFor(QStringLiteral("pen"), false), std::nullopt);
    EXPECT_EQ(NotesIcon::assetFor(QStringLiteral("download"), false), std::nullopt);
}

TEST_F(NotesIconTest, EveryNameRendersInTheGivenColour) {
    QStringList names = NotesIcon::assetNames();
    for (const QString& kit : series::SeriesIconPainter::names())
        if (!names.contains(kit))
            names << kit;
    // Known to neither list, so the fallback drawing is held to the same colour rules.
    names << QStringLiteral("download");
    const QRgb tint = 0xFF2060A0;
    for (const QString& name : names) {
        const QImage image = NotesIcon::render(name, 24, tint);
        ASSERT_EQ(image.size(), QSize(24, 24)) << name.toStdString();
        const Coverage c = coverageOf(image);
        // A low bar of 20 out of 576 pixels: it catches blank pictures without depending on the
        // shape.
        EXPECT_GT(c.painted, 20) << name.toStdString();
        // This picture has its own colours and ignores the tint, so a render in green must be
        // identical to the one in blue.
        if (name == QLatin1String("laser")) {
            EXPECT_FALSE(c.opaque.contains(tint));
            EXPECT_EQ(image, NotesIcon::render(name, 24, 0xFF00FF00));
            continue;
        }
        EXPECT_TRUE(c.opaque.contains(tint)) << name.toStdString();
        if (NotesIcon::assetFor(name, false)) {
            // A tinted asset has no colour but the tint.
            EXPECT_EQ(c.opaque, QSet<QRgb>{tint}) << name.toStdString();
        }
    }
}

TEST_F(NotesIconTest, AssetsWinOverKitDrawingsAndOthersComeFromTheKit) {
    // In both lists: the asset is drawn, not the kit's picture.
    for (const char* name : {"pen-dock-handle", "note-rename", "cloud-sync", "import-tray", "app-settings",
                             "file-image", "save"}) {
        const QString n = QString::fromLatin1(name);
        EXPECT_NE(NotesIcon::render(n, 24, 0xFF000000), kitPicture(n, 0xFF000000, 24)) << name;
    }
    // Kit names are the kit's drawing scaled to the box.
    for (const char* name : {"pen", "palette", "hand", "undo", "redo", "text", "photo", "stylus-only",
                             "split-grid", "paper-portrait"}) {
        const QString n = QString::fromLatin1(name);
        EXPECT_EQ(NotesIcon::render(n, 40, 0xFF000000), kitPicture(n, 0xFF000000, 40)) << name;
    }
    // In neither list: the kit's notebook.
    EXPECT_EQ(NotesIcon::render(QStringLiteral("download"), 24, 0xFF000000),
              kitPicture(QStringLiteral("no-such-name"), 0xFF000000, 24));
    // The filled flag must reach both the file choice and the cache; a cache that ignored it would
    // return the same picture twice.
    EXPECT_NE(NotesIcon::render(QStringLiteral("favorite"), 24, 0xFF000000, true),
              NotesIcon::render(QStringLiteral("favorite"), 24, 0xFF000000, false));
    EXPECT_GT(coverageOf(NotesIcon::render(QStringLiteral("favorite"), 24, 0xFF000000, true)).painted,
              coverageOf(NotesIcon::render(QStringLiteral("favorite"), 24, 0xFF000000, false)).painted);
}

TEST_F(NotesIconTest, RendersAtThePixelRatioAndCaches) {
    // Size 24 at ratio 2.0 gives 48 by 48 real pixels, with the ratio stored in the image so that
    // it still draws at 24.
    const QImage sharp = NotesIcon::render(QStringLiteral("trash"), 24, 0xFF000000, false, 2.0);
    EXPECT_EQ(sharp.size(), QSize(48, 48));
    EXPECT_EQ(sharp.devicePixelRatio(), 2.0);
    const QImage again = NotesIcon::render(QStringLiteral("trash"), 24, 0xFF000000, false, 2.0);
    // Equal cache keys mean that both images share the same data, which is stronger than equal
    // pixels. The different colour on the next check must get its own entry.
    EXPECT_EQ(again.cacheKey(), sharp.cacheKey());
    EXPECT_NE(NotesIcon::render(QStringLiteral("trash"), 24, 0xFF112233, false, 2.0).cacheKey(), sharp.cacheKey());
    EXPECT_TRUE(NotesIcon::render(QStringLiteral("trash"), 0, 0xFF000000).isNull());
}

TEST_F(NotesIconTest, MissingAssetFolderFallsBackToTheKitPicture) {
    NotesIcon::setAssetsFolder(QStringLiteral("/nonexistent-assets"));
    const QImage image = NotesIcon::render(QStringLiteral("save"), 24, 0xFF000000);
    // Another test renders save at this size and colour from its asset. When both run in one
    // process, a picture cached under the earlier folder must not be returned here.
    EXPECT_EQ(image, kitPicture(QStringLiteral("save"), 0xFF000000, 24));
    const QImage unknown = NotesIcon::render(QStringLiteral("timer"), 24, 0xFF000000);
    EXPECT_GT(coverageOf(unknown).painted, 20);
}

TEST_F(NotesIconTest, AssetImagesAreReadOncePerPathAndSize) {
    const QString icon = QStringLiteral("app_icon_original.png");
    const QImage full = NotesIcon::assetImage(icon);
    ASSERT_FALSE(full.isNull());
    EXPECT_EQ(full.format(), QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(NotesIcon::assetImage(icon).cacheKey(), full.cacheKey());

    // A 60 by 40 request comes back as 40 by 40: the picture keeps its proportions and fits inside
    // the box. The scaled copy is cached separately from the full one.
    const QImage small = NotesIcon::assetImage(icon, QSize(60, 40));
    EXPECT_EQ(small.size(), QSize(40, 40));
    EXPECT_EQ(NotesIcon::assetImage(icon, QSize(60, 40)).cacheKey(), small.cacheKey());
    EXPECT_NE(small.cacheKey(), full.cacheKey());

    EXPECT_TRUE(NotesIcon::assetImage(QStringLiteral("images/no-such-file.png")).isNull());
    NotesIcon::setAssetsFolder(QStringLiteral("/nonexistent-assets"));
    // The same image was loaded and cached moments ago, so this also shows that changing the
    // folder stops the old entry from being used.
    EXPECT_TRUE(NotesIcon::assetImage(icon).isNull());
}

TEST_F(NotesIconTest, ViewDrawsInItsResolvedColour) {
    // The application theme is shared by the whole process, so it is saved here and put back at
    // the end.
    const series::Theme previous = series::Theme::application();
    series::Theme plain = previous;
    // With neither a theme colour nor one of its own, the icon has to fall back to its built-in
    // default, 0xFF243C37.
    plain.iconTheme.color.reset();
    series::Theme::setApplicationTheme(plain);
    NotesIcon icon(QStringLiteral("trash"), std::nullopt, false, 32);
    EXPECT_EQ(icon.size(), QSize(32, 32));
    EXPECT_EQ(icon.resolvedColor(), 0xFF243C37u);
    EXPECT_TRUE(coverageOf(icon.grab().toImage()).opaque.contains(0xFF243C37));
    icon.setColor(0xFFD73535);
    // Equality, not just membership: no opaque background may appear in the grabbed widget, and
    // the old colour must be gone.
    EXPECT_EQ(coverageOf(icon.grab().toImage()).opaque, QSet<QRgb>{0xFFD73535});
    series::Theme::setApplicationTheme(previous);
}
