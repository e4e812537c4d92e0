// The kit's frosted surface: its look by theme, its corners, and that it follows a theme
// that changes above it.

#include "corvelle_ui/controls/SeriesNotesSurface.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QApplication>
#include <QLabel>
#include <gtest/gtest.h>

using namespace series;

// The constants are ARGB with alpha in the top byte: 0x4C000000 is black at alpha 76, 0xE6FFFFFF
// is white at alpha 230. The two colours and the gradient depend on brightness, while border
// width, offset, blur and sigma are expected to be equal for both rows.
TEST(SeriesNotesSurfaceTest, LookByBrightness) {
    const struct {
        bool dark;
        QRgb shadow;
        QRgb border;
    } cases[] = {{true, 0x4C000000, 0x4CFFFFFF}, {false, 0x24000000, 0xE6FFFFFF}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dark ? "dark" : "light");
        const auto look = SeriesNotesSurface::lookFor(c.dark);
        EXPECT_EQ(look.shadowColor.rgba(), c.shadow);
        EXPECT_EQ(look.border.rgba(), c.border);
        EXPECT_EQ(look.borderWidth, 1);
        EXPECT_EQ(look.shadowOffset, QPointF(0, 8));
        EXPECT_EQ(look.shadowBlur, 28);
        EXPECT_EQ(look.sigma, 30);
        EXPECT_EQ(look.gradient, seriesNotesGlassGradient(c.dark));
    }
}

TEST(SeriesNotesSurfaceTest, FollowsTheThemeAbove) {
    QWidget window;
    window.resize(400, 300);
    Theme light = Theme::fromScheme(SeriesColors::scheme(Brightness::Light));
    Theme dark = Theme::fromScheme(SeriesColors::scheme(Brightness::Dark));
    SeriesTheme::install(&window, light);
    // The theme is already installed on the window, which is also the surface's parent, so the
    // surface starts light. The window owns the surface and deletes it at the end of the test.
    auto* surface = new SeriesNotesSurface(new QLabel(QStringLiteral("メニュー")), SeriesCornerRadii::all(24), &window);
    surface->setGeometry(40, 40, 300, 200);
    window.show();
    QApplication::processEvents();
    EXPECT_FALSE(surface->dark());
    EXPECT_EQ(surface->shadow()->style().color.rgba(), 0x24000000u);
    EXPECT_EQ(surface->shadow()->style().radius, 24);

    SeriesTheme::install(&window, dark);
    // Rendering comes between the install and the checks, so they hold for a surface that has
    // painted under the new theme. Nothing is set on the surface itself.
    testing_support::renderToImage(surface);
    EXPECT_TRUE(surface->dark());
    EXPECT_EQ(surface->look().border.rgba(), 0x4CFFFFFFu);
    EXPECT_EQ(surface->shadow()->style().color.rgba(), 0x4C000000u);
    // The glass shows the dark gradient.
    EXPECT_EQ(surface->backdrop()->tint().gradient()->stops().first().second.rgba(),
              seriesNotesGlassGradient(true).colors[0]);
}

TEST(SeriesNotesSurfaceTest, CornerRadiiShapeTheGlassAndTheShadow) {
    const QRectF box(0, 0, 200, 100);
    const struct {
        const char* name;
        SeriesCornerRadii radii;
        bool topLeftCut, topRightCut, bottomRightCut, bottomLeftCut;
    } cases[] = {
        {"square", {}, false, false, false, false},
        {"all 16", SeriesCornerRadii::all(16), true, true, true, true},
        {"top only (a sheet)", SeriesCornerRadii::top(16), true, true, false, false},
        {"bottom right only", {0, 0, 16, 0}, false, false, true, false},
        {"too large is cut to half the height", SeriesCornerRadii::all(400), true, true, true, true},
    };
    // With radius 16 the arc's centre is (16, 16), and (2, 2) is about 19.8 px from it, so it
    // falls outside. A radius of 400 is cut to 50, half of the height 100; there (2, 2) is about
    // 67.9 px from (50, 50), outside as well.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QPainterPath path = c.radii.path(box);
        EXPECT_EQ(path.boundingRect(), box);
        // A point 2 px in from each corner lies outside a rounded corner only.
        EXPECT_EQ(!path.contains(QPointF(2, 2)), c.topLeftCut);
        EXPECT_EQ(!path.contains(QPointF(198, 2)), c.topRightCut);
        EXPECT_EQ(!path.contains(QPointF(198, 98)), c.bottomRightCut);
        EXPECT_EQ(!path.contains(QPointF(2, 98)), c.bottomLeftCut);
        // The middle of every edge stays inside.
        for (QPointF p : {QPointF(100, 1), QPointF(199, 50), QPointF(100, 99), QPointF(1, 50)})
            EXPECT_TRUE(path.contains(p)) << p.x() << "," << p.y();
    }
    // A capsule: radius half the height reaches the middle of the short sides.
    EXPECT_FALSE(SeriesCornerRadii::all(400).path(box).contains(QPointF(5, 20)));

    // Uneven corners give the shadow the same outline.
    SeriesNotesSurface surface(nullptr, SeriesCornerRadii::top(16));
    // The size must equal box, because the paths compared below are built from box and have to
    // match it exactly.
    surface.resize(200, 100);
    surface.show();
    // Uneven corners cannot be described by one radius, so the style carries a path. The equal
    // corners in the theme test are read from style().radius instead.
    EXPECT_EQ(surface.shadow()->style().shape, ShadowStyle::Shape::Path);
    EXPECT_EQ(surface.shadow()->style().path, SeriesCornerRadii::top(16).path(box));
    EXPECT_EQ(surface.backdrop()->shape(), SeriesCornerRadii::top(16).path(box));
}
