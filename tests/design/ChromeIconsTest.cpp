/*
 * Checks three small icon widgets by reading their state and, for the two that are drawn by hand,
 * by rendering them to an image and sampling pixels. The samples are taken on a 24 by 24 grid, so
 * the coordinates in the tests are those of the icon's own box. Colours come from a theme
 * installed on a parent widget, which has to be in place before an icon is expected to show it.
 * Several tests then change the state of a live icon and check that it follows.
 */
#include "design/ChromeIcons.h"
#include "design/NotesIcon.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>

using namespace notes;
using testing_support::renderToImage;

namespace {

// A glyph that paints nothing and asks for its own size.
class BlankGlyph : public QWidget {
public:
    explicit BlankGlyph(QSize size) : size_(size) {}
    QSize sizeHint() const override { return size_; }

private:
    QSize size_;
};

// A pixel must be fairly opaque and clearly red. Plain red passes, while an even mix of red and
// white (255, 128, 128) fails, since 255 is not more than 2 * 128.
bool reddish(QRgb pixel) { return qAlpha(pixel) > 120 && qRed(pixel) > 2 * qGreen(pixel) && qRed(pixel) > 2 * qBlue(pixel); }

// Each match adds 1. As the blank glyph paints nothing, a count of 0 means that no slash was drawn
// anywhere.
int redPixels(const QImage& image) {
    int count = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            count += reddish(image.pixel(x, y));
    return count;
}

TEST(InputToggleIconTest, OffDrawsTheSlashFromTopRightToBottomLeft) {
    EXPECT_EQ(OffSlash::line(QSizeF(24, 24)), QLineF(0.85 * 24, 0.15 * 24, 0.15 * 24, 0.85 * 24));
    // Each axis is scaled by its own side, so a box that is not square tilts the line: 0.85 * 40 =
    // 34 and 0.15 * 20 = 3 for the start.
    EXPECT_EQ(OffSlash::line(QSizeF(40, 20)), QLineF(34, 3, 6, 17));

    InputToggleIcon icon(false, Qt::red, new BlankGlyph(QSize(20, 20)));
    EXPECT_EQ(icon.sizeHint(), QSize(24, 24));
    icon.resize(icon.sizeHint());
    ASSERT_NE(icon.slash(), nullptr);
    // The slash lies over the glyph, so it must let mouse events through to what is beneath.
    EXPECT_TRUE(icon.slash()->testAttribute(Qt::WA_TransparentForMouseEvents));
    // The glyph is centred in the 24 box: (24 - 20) / 2 = 2 on each side.
    EXPECT_EQ(icon.glyph()->geometry(), QRect(2, 2, 20, 20));
    const QImage image = renderToImage(&icon).scaled(24, 24);
    // Along the line from (20.4, 3.6) to (3.6, 20.4), and nowhere near the other diagonal.
    EXPECT_TRUE(reddish(image.pixel(12, 12)));
    // The line runs where x + y = 24. The centre of pixel (19, 4) is (19.5, 4.5), which lies on
    // it, as does the centre of (4, 19).
    EXPECT_TRUE(reddish(image.pixel(19, 4)));
    EXPECT_TRUE(reddish(image.pixel(4, 19)));
    EXPECT_FALSE(reddish(image.pixel(4, 4)));
    EXPECT_FALSE(reddish(image.pixel(19, 19)));
    EXPECT_FALSE(reddish(image.pixel(23, 0)));  // round ends stop short of the corner
}

TEST(InputToggleIconTest, OnShowsTheGlyphAloneAtItsOwnSize) {
    InputToggleIcon icon(true, Qt::red, new BlankGlyph(QSize(30, 18)));
    EXPECT_EQ(icon.slash(), nullptr);
    // Without the slash the icon takes the glyph's size, 30 by 18, and not the 24 by 24 box of the
    // off state.
    EXPECT_EQ(icon.sizeHint(), QSize(30, 18));
    icon.resize(icon.sizeHint());
    EXPECT_EQ(icon.glyph()->geometry(), QRect(0, 0, 30, 18));
    EXPECT_EQ(redPixels(renderToImage(&icon)), 0);

    // Switching a live icon has to add and remove the slash and change the size hint with it, not
    // just at construction.
    icon.setOn(false);
    EXPECT_NE(icon.slash(), nullptr);
    EXPECT_EQ(icon.sizeHint(), QSize(24, 24));
    icon.setOn(true);
    EXPECT_EQ(icon.slash(), nullptr);
}

// The painted pixels of a page layout icon in its theme colour.
struct LayoutPixels {
    bool vertical;    // the middle of the top half, on the vertical line
    bool horizontal;  // the middle of the left half, on the horizontal line
    QRgb frame;       // on the left edge of the frame
};

LayoutPixels layoutPixels(PageLayoutIcon& icon) {
    const QImage image = renderToImage(&icon).scaled(24, 24);
    // The test is on alpha alone, so it works for whatever colour the theme gives the icon.
    auto inked = [&](int x, int y) { return qAlpha(image.pixel(x, y)) > 100; };
    // A line centred on 12 falls on the border between pixels 11 and 12, so ink in either of the
    // two counts.
    return {inked(12, 7) || inked(11, 7), inked(7, 12) || inked(7, 11), image.pixel(2, 12)};
}

TEST(PageLayoutIconTest, DrawsTheColumnsLineInTheIconThemeColour) {
    QWidget parent;
    series::Theme theme = series::Theme::of(&parent);
    theme.iconTheme.color = 0xFF0000FF;
    series::SeriesTheme::install(&parent, theme);
    auto* icon = new PageLayoutIcon(true, &parent);
    EXPECT_EQ(icon->size(), QSize(24, 24));
    EXPECT_EQ(icon->painter().color, QColor(0xFF0000FF));
    LayoutPixels two = layoutPixels(*icon);
    EXPECT_TRUE(two.vertical);
    EXPECT_FALSE(two.horizontal);
    // The threshold is well below 255 because smoothing may leave the edge pixel partly covered.
    EXPECT_GT(qBlue(two.frame), 150);

    icon->setTwoColumns(false);
    LayoutPixels one = layoutPixels(*icon);
    EXPECT_FALSE(one.vertical);
    EXPECT_TRUE(one.horizontal);

    // A button that changes its icon colour (pressed, disabled) redraws the icon in it.
    theme.iconTheme.color = 0xFFFF0000;
    series::SeriesTheme::install(&parent, theme);
    // Events queued by the new theme are delivered before the icon is read again.
    QApplication::processEvents();
    EXPECT_EQ(icon->painter().color, QColor(0xFFFF0000));
    EXPECT_GT(qRed(layoutPixels(*icon).frame), 150);
}

TEST(PageLayoutIconTest, BlackWithoutAnIconThemeAndItsButtonLabels) {
    QWidget parent;
    series::Theme theme = series::Theme::of(&parent);
    theme.iconTheme.color.reset();
    series::SeriesTheme::install(&parent, theme);
    PageLayoutIcon icon(false, &parent);
    EXPECT_EQ(icon.painter().color, QColor(Qt::black));
    // The icon's painter is {false, black}. A difference in either field asks for a repaint, and
    // an equal painter does not.
    EXPECT_TRUE(icon.painter().shouldRepaint({true, Qt::black}));
    EXPECT_TRUE(icon.painter().shouldRepaint({false, Qt::white}));
    EXPECT_FALSE(icon.painter().shouldRepaint({false, Qt::black}));
    // The label names the layout a press leads to, not the present one: with two columns showing
    // it offers one.
    EXPECT_EQ(PageLayoutIcon::buttonLabel(true), "ページを1列で表示");
    EXPECT_EQ(PageLayoutIcon::buttonLabel(false), "ページを2列で表示");
}

TEST(DisplayModeIconTest, ShowsTheModesIconInWhiteAtThirtySix) {
    QWidget parent;
    series::Theme light = series::Theme::of(&parent);
    // The theme is fixed to light so that the Dark case can pass only through the mode given to
    // the icon.
    light.brightness = series::Brightness::Light;
    series::SeriesTheme::install(&parent, light);
    struct Case {
        DisplayModeIcon::Mode mode;
        const char* name;
    };
    const Case cases[] = {{DisplayModeIcon::Mode::System, "display-system"},
                          {DisplayModeIcon::Mode::Light, "display-light"},
                          {DisplayModeIcon::Mode::Dark, "display-dark"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DisplayModeIcon icon(c.mode, &parent);
        auto* drawn = icon.findChild<NotesIcon*>();
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(drawn->name(), c.name);  // "dark" even while the application is light
        EXPECT_EQ(drawn->color(), std::optional<QRgb>(0xFFFFFFFF));
        EXPECT_FALSE(drawn->filled());
        EXPECT_EQ(drawn->iconSize(), 36);
        EXPECT_EQ(icon.size(), QSize(36, 36));
    }
    DisplayModeIcon icon(DisplayModeIcon::Mode::System, &parent);
    icon.setMode(DisplayModeIcon::Mode::Dark);
    // The child is looked up again after the switch, so the check holds whether the icon was
    // changed in place or replaced.
    EXPECT_EQ(icon.findChild<NotesIcon*>()->name(), "display-dark");
}

}  // namespace
