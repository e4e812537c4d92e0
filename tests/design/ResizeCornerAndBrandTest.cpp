// The resize corner's mark and the sidebar's brand row.

#include "design/NotesIcon.h"
#include "design/NotesResizeCorner.h"
#include "design/NotesSidebarBrand.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include <QApplication>
#include <gtest/gtest.h>

using namespace notes;

// The mark is one stroke: along the bottom, round a bend and up the right side. Its points scale
// with the size: for 28 they lie at 0.25 (7), 0.48 (13.44) and 0.78 (21.84).
TEST(ResizeCornerTest, MarkPointsToTheLowerRight) {
    const QPainterPath path = ResizeCornerMark::path(QSizeF(28, 28));
    ASSERT_GE(path.elementCount(), 4);
    EXPECT_EQ(QPointF(path.elementAt(0)), QPointF(7, 21.84));
    EXPECT_EQ(QPointF(path.elementAt(1)), QPointF(13.44, 21.84));
    EXPECT_EQ(path.currentPosition(), QPointF(21.84, 7));
    // The bend stays inside the corner between its two straight ends.
    EXPECT_TRUE(path.boundingRect().contains(QPointF(20, 20)));
    // Neither the bend nor the ends may pass 0.78 of the size to the right or below. The small
    // allowance absorbs floating-point rounding.
    EXPECT_LE(path.boundingRect().right(), 21.84 + 1e-9);
    EXPECT_LE(path.boundingRect().bottom(), 21.84 + 1e-9);
}

TEST(ResizeCornerTest, ColourFollowsTheTheme) {
    QWidget window;
    series::SeriesTheme::install(&window, series::Theme::fromScheme(series::SeriesColors::scheme(series::Brightness::Light)));
    // The holder sits between the window and the corner so that a second theme can later be
    // installed nearer to the corner than the first one.
    auto* holder = new QWidget(&window);
    auto* corner = new NotesResizeCorner(holder);
    EXPECT_EQ(corner->sizeHint(), QSize(28, 28));
    EXPECT_EQ(corner->mark().color.rgba(), series::withOpacity(0xFF14212C, 0.6));
    // A dark theme put on the way up afterwards.
    series::SeriesTheme::install(holder, series::Theme::fromScheme(series::SeriesColors::scheme(series::Brightness::Dark)));
    // Lets pending events run before the colour is read again. The nearer dark theme must then win
    // over the window's light one.
    QApplication::processEvents();
    EXPECT_EQ(corner->mark().color.rgba(), series::withOpacity(0xFFE5EDF6, 0.6));
}

// The assets folder is static state shared by the whole process, so it is set before each test and
// replaced afterwards, keeping this path out of other tests.
class SidebarBrandTest : public ::testing::Test {
protected:
    void SetUp() override { NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR)); }
    void TearDown() override { NotesIcon::setAssetsFolder(QString()); }
};

TEST_F(SidebarBrandTest, KeysLabelAndIcon) {
    NotesSidebarBrand brand;
    EXPECT_EQ(brand.objectName(), QStringLiteral("sidebar-wordmark"));
    EXPECT_EQ(brand.accessibleName(), QStringLiteral("Quillvane"));
    EXPECT_EQ(brand.iconView()->objectName(), QStringLiteral("sidebar-app-icon"));
    EXPECT_FALSE(NotesSidebarBrand::appIcon().isNull());
    const QFont font = NotesSidebarBrand::wordmarkFont(brand.font());
    EXPECT_EQ(font.pixelSize(), 25);
    EXPECT_EQ(font.weight(), QFont::DemiBold);
    // Qt keeps letter spacing in steps of 1/64 pixel, so -1.1 cannot come back exactly; one step
    // is the tolerance.
    EXPECT_NEAR(font.letterSpacing(), -1.1, 1.0 / 64);
    EXPECT_EQ(font.letterSpacingType(), QFont::AbsoluteSpacing);
}

TEST_F(SidebarBrandTest, ScalesDownToTheWidthButNeverUp) {
    NotesSidebarBrand brand;
    brand.show();
    const QSizeF natural = brand.naturalSize();
    // The natural height is 1.15 times the 25 px font size: 25 x 1.15 = 28.75.
    EXPECT_NEAR(natural.height(), 28.75, 1e-9);
    const struct {
        const char* name;
        qreal width;
        qreal scale;
    } cases[] = {
        {"wide sidebar", 400, 1},
        {"exactly the content", natural.width(), 1},
        {"half the content", natural.width() / 2, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Widget widths are whole pixels, so the wanted width is rounded up. Rounding down could
        // make the content's own width slightly too narrow and give a scale below 1.
        brand.resize(int(std::ceil(c.width)), 40);
        // The real scale comes from the rounded width. A natural width of 151.3 halves to 75.65,
        // becomes 76 and gives 0.502, so the 0.5 in the table is nominal and merely marks a row
        // that shrinks.
        const qreal s = brand.width() / natural.width();
        const qreal expected = c.scale == 1 ? 1 : s;
        EXPECT_NEAR(brand.scale(), expected, 1e-9);
        EXPECT_LE(brand.scale(), 1);
        // The icon sits at the left, vertically centred, 28 x 28 scaled.
        const QRectF icon = brand.iconRect();
        EXPECT_DOUBLE_EQ(icon.left(), 0);
        EXPECT_NEAR(icon.width(), 28 * expected, 1e-9);
        // Half of the 40 px height set above, whatever the scale.
        EXPECT_NEAR(icon.center().y(), 20, 1e-9);
        // The text starts after the 28 px icon and an 8 px gap, and both shrink together.
        EXPECT_NEAR(brand.textRect().left(), 36 * expected, 1e-9);
        // The child widget needs whole pixels, so it takes the smallest integer rectangle that
        // contains the scaled icon.
        EXPECT_EQ(brand.iconView()->geometry(), icon.toAlignedRect());
    }
}
