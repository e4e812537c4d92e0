/*
 * Checks the round glass button: how its icon decides size, glyph and navigation role, how its
 * colours follow the theme, and how it behaves under a press and for assistive technology. Most
 * tests build a button through withAction() and give it a host that carries a theme made by
 * themeOf(). Appearance is checked on rendered pixels, while the press test moves gesture timers
 * and animations by hand. The glyphs come from an assets folder that the fixture sets before each
 * test.
 */
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/SeriesIcon.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace series;
using namespace series::testing;
using testing_support::ManualAnimationDriver;
using testing_support::renderToImage;
using testing_support::turnEventLoop;
using Kind = PointerScript::Kind;

namespace {

class GlyphAssets : public ::testing::Test {
protected:
    // The folder is a static setting shared by all glyphs. Setting it anew for each test matters
    // because the last test points it at a folder that does not exist.
    void SetUp() override { SeriesGlyph::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR)); }
    void TearDown() override { SeriesGlyph::setAssetsFolder(QString()); }
};

using GlassIconButtonTest = GlyphAssets;

// Without navigationDark the appearance stays as the scheme made it; true or false fixes the glass
// as dark or light regardless of the theme's brightness.
Theme themeOf(Brightness brightness, std::optional<bool> navigationDark = std::nullopt) {
    Theme theme = Theme::fromScheme(ColorScheme::fromSeed(0xFF3E5D83, brightness));
    theme.brightness = brightness;
    if (navigationDark)
        theme.navigationAppearance = SeriesNavigationAppearance{navigationDark};
    return theme;
}

// The default action does nothing but still counts as one, so the button is enabled. Passing
// nullptr gives a button without an action, which is the disabled state.
SeriesGlassIconButton::Options withAction(std::function<void()> action = [] {}, QString tooltip = {},
                                          std::optional<QRgb> color = std::nullopt) {
    SeriesGlassIconButton::Options options;
    options.onPressed = std::move(action);
    options.tooltip = std::move(tooltip);
    options.color = color;
    return options;
}

}  // namespace

TEST_F(GlassIconButtonTest, TheIconDecidesNavigationSizeAndTheGlyphShown) {
    struct Case {
        const char* name;
        // A factory instead of a widget, so an icon is created only when its case runs and goes
        // straight to its button.
        std::function<QWidget*()> icon;
        bool navigation;
        bool large;
        QString shown;  // the glyph shown, empty when the icon is shown as given
        double shownSize;
    };
    // The returned lambda keeps only the pointer to the name, so the text has to outlive it, as
    // string literals do.
    const auto glyph = [](const char* name, double size = 24) {
        return [=] { return static_cast<QWidget*>(new SeriesGlyph(QString::fromLatin1(name), size)); };
    };
    // Close and back icons are replaced by one rounded glyph each, at 28 or 32 whatever size was
    // asked for: the 20 in the second row also becomes 28. The check and done icons are large but
    // do not navigate. The last row shows that the name "back" does not make a SeriesIcon a
    // navigation control.
    const Case cases[] = {
        {"close at 24", glyph("close"), true, true, "close_rounded", 28},
        {"close_rounded", glyph("close_rounded", 20), true, true, "close_rounded", 28},
        {"chevron_left", glyph("chevron_left"), true, true, "chevron_left_rounded", 32},
        {"chevron_left_rounded", glyph("chevron_left_rounded"), true, true, "chevron_left_rounded", 32},
        {"arrow_back", glyph("arrow_back"), true, true, "chevron_left_rounded", 32},
        {"arrow_back_rounded", glyph("arrow_back_rounded"), true, true, "chevron_left_rounded", 32},
        {"arrow_back_ios", glyph("arrow_back_ios"), true, true, "chevron_left_rounded", 32},
        {"arrow_back_ios_new", glyph("arrow_back_ios_new"), true, true, "chevron_left_rounded", 32},
        {"arrow_back_ios_new_rounded", glyph("arrow_back_ios_new_rounded"), true, true, "chevron_left_rounded", 32},
        {"the back-button icon", [] { return static_cast<QWidget*>(new SeriesBackButtonIcon); }, true, true,
         "chevron_left_rounded", 32},
        {"check", glyph("check"), false, true, {}, 24},
        {"check_rounded", glyph("check_rounded"), false, true, {}, 24},
        {"done", glyph("done"), false, true, {}, 24},
        {"done_rounded", glyph("done_rounded"), false, true, {}, 24},
        {"add_rounded", glyph("add_rounded"), false, false, {}, 24},
        {"a kit icon named back", [] { return static_cast<QWidget*>(new SeriesIcon(QStringLiteral("back"))); }, false,
         false, {}, 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesGlassIconButton button(c.icon(), withAction());
        EXPECT_EQ(button.isNavigationControl(), c.navigation);
        EXPECT_EQ(button.motion()->options().isNavigationControl, c.navigation);
        EXPECT_EQ(button.isLarge(), c.large);
        const int extent = c.large ? 50 : 42;
        const int padding = c.large ? 7 : 3;
        // The padding surrounds the disc on all sides: 50 + 2 * 7 = 64 for a large button and 42 +
        // 2 * 3 = 48 for a small one.
        EXPECT_EQ(button.size(), QSize(extent + 2 * padding, extent + 2 * padding));
        EXPECT_EQ(button.motion()->geometry(), QRect(padding, padding, extent, extent));
        auto* shown = qobject_cast<SeriesGlyph*>(button.shownIcon());
        if (c.shown.isEmpty()) {
            // With no replacement, the very widget that was passed in is shown, not a copy of it.
            EXPECT_EQ(button.shownIcon(), button.icon());
        } else {
            ASSERT_TRUE(shown);
            EXPECT_EQ(shown->name(), c.shown);
            EXPECT_EQ(shown->glyphSize(), c.shownSize);
        }
        EXPECT_EQ(button.motion()->hasLongPressHandler(), c.navigation) << "only navigation controls offer the menu";
    }
}

TEST_F(GlassIconButtonTest, ForegroundFollowsColourThenTheNavigationAppearance) {
    struct Case {
        const char* name;
        Theme theme;
        std::optional<QRgb> color;
        QRgb expected;
    };
    // An own colour beats everything. Otherwise a fixed navigation appearance beats the theme's
    // brightness, as the two mixed rows show.
    const Case cases[] = {
        {"light theme", themeOf(Brightness::Light), std::nullopt, 0xFF161B1A},
        {"dark theme", themeOf(Brightness::Dark), std::nullopt, 0xFFFFFFFF},
        {"dark glass in a light theme", themeOf(Brightness::Light, true), std::nullopt, 0xFFFFFFFF},
        {"light glass in a dark theme", themeOf(Brightness::Dark, false), std::nullopt, 0xFF161B1A},
        {"own colour", themeOf(Brightness::Dark), 0xFFE04040, 0xFFE04040},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        Theme::install(&host, c.theme);
        host.resize(100, 100);
        auto* button = new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("close"), 24),
                                                 withAction([] {}, {}, c.color), &host);
        EXPECT_EQ(button->foregroundColor(), c.expected);
        // Skipped for an own colour, which says nothing about whether the disc is dark or light.
        if (!c.color) {
            EXPECT_EQ(button->circle()->dark(), c.expected == 0xFFFFFFFF) << "the disc follows the same appearance";
        }
        // Every painted pixel of the glyph takes the colour: the middle of the cross.
        const QImage image = renderToImage(button);
        // The close button is 64 pixels wide, so 32,32 is its middle.
        EXPECT_EQ(image.pixel(32, 32), c.expected);
    }
}

TEST_F(GlassIconButtonTest, TheDiscShadowFollowsTheAppearanceAfterItWasPainted) {
    // The disc covers y 7 to 57, so this point lies 3 pixels below it, in the padding, where the
    // shadow falls.
    auto shadowBelowDisc = [](SeriesGlassIconButton* button) { return renderToImage(button).pixel(32, 60); };
    QWidget fresh;
    // This button has only ever been painted dark, so its shadow is the reference for the one that
    // changes theme later.
    Theme::install(&fresh, themeOf(Brightness::Dark));
    auto* darkButton = new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("close"), 24), withAction(), &fresh);
    const QRgb darkShadow = shadowBelowDisc(darkButton);

    QWidget host;
    Theme::install(&host, themeOf(Brightness::Light));
    auto* button = new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("close"), 24), withAction(), &host);
    const QRgb lightShadow = shadowBelowDisc(button);
    EXPECT_NE(lightShadow, darkShadow);
    Theme::install(&host, themeOf(Brightness::Dark));
    // The same button was already painted in the light theme, so a shadow kept from that paint
    // would show up here as a mismatch. The switch back to light checks the other direction.
    EXPECT_EQ(shadowBelowDisc(button), darkShadow);
    Theme::install(&host, themeOf(Brightness::Light));
    EXPECT_EQ(shadowBelowDisc(button), lightShadow);
}

TEST_F(GlassIconButtonTest, TheDiscIsKeyedAndKeepsItsIdentityWhileTheButtonMoves) {
    ManualGestureTimers timers;
    ManualAnimationDriver driver;
    QWidget host;
    host.resize(200, 200);
    auto* button = new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("check"), 24), withAction(), &host);
    button->move(60, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    SeriesStableGlassCircle* circle = button->circle();
    ASSERT_TRUE(circle);
    EXPECT_EQ(circle->objectName(), "notes-glass-control-surface");
    EXPECT_EQ(circle->size(), QSize(50, 50));
    // The script's points are relative to the button, so 32,32 is the centre of the disc even
    // though the button sits at 60,60 in its host.
    PointerScript script(button, PointerScript::Route::Window);
    script.press(Kind::Touch, QPointF(32, 32));
    driver.advanceInSteps(200);
    // 200 ms of animation brings the press to its full swell of 1.16.
    EXPECT_NEAR(button->motion()->scale(), 1.16, 1e-9);
    // The swell must not replace the disc; it has to be the same object as before the press.
    EXPECT_EQ(button->circle(), circle);
    EXPECT_EQ(button->geometry(), QRect(60, 60, 64, 64)) << "nothing laid out";
    EXPECT_NE(button->graphicsEffect(), nullptr) << "the whole button swells";
    script.release(Kind::Touch, QPointF(32, 32));
    // The release needs both clocks: first the gesture timers run out, then the animation is
    // played until the button is back at its own size.
    timers.advance(500);
    driver.advanceInSteps(400);
    auto* effect = qobject_cast<SeriesMotionEffect*>(button->graphicsEffect());
    ASSERT_TRUE(effect) << "the effect stays, so the next press does not repaint the whole parent";
    EXPECT_TRUE(effect->isIdentity());

    const std::array<QRgb, 3> dark = SeriesStableGlassCircle::gradientColors(true);
    const std::array<QRgb, 3> light = SeriesStableGlassCircle::gradientColors(false);
    // The values are ARGB with alpha first. The dark stops share alpha 0xD9, 217 of 255 or about
    // 85 percent; the light ones lie between 0x93 and 0xA1, about 58 to 63 percent.
    EXPECT_EQ(dark, (std::array<QRgb, 3>{0xD9333D4A, 0xD9111927, 0xD9283548}));
    EXPECT_EQ(light, (std::array<QRgb, 3>{0xA1FFFFFF, 0x93F3F5F8, 0x9AFFFFFF}));
}

TEST_F(GlassIconButtonTest, AssistiveTechnologySeesOneButtonDisabledWithoutAnAction) {
    QWidget host;
    host.resize(200, 200);
    int presses = 0;
    auto* disabled = new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("close"), 24),
                                               withAction(nullptr, QStringLiteral("閉じる")), &host);
    auto* enabled = new SeriesGlassIconButton(new SeriesGlyph(QStringLiteral("check"), 24),
                                              withAction([&presses] { ++presses; }, QStringLiteral("完了")),
                                              &host);
    // Large buttons are 64 wide, so an offset of 80 keeps the two from overlapping.
    enabled->move(80, 0);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    struct Case {
        const char* name;
        SeriesGlassIconButton* button;
        const char* label;
        bool isDisabled;
    };
    for (const Case& c : {Case{"without action", disabled, "閉じる", true}, Case{"with action", enabled, "完了", false}}) {
        SCOPED_TRACE(c.name);
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(c.button);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Button);
        // The tooltip doubles as the accessible name, as the icon itself has no text to offer.
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(c.label));
        EXPECT_EQ(node->state().disabled, c.isDisabled);
        EXPECT_EQ(node->childCount(), 0) << "the nodes inside are excluded";
        // The action interface may be absent, hence the check. Both buttons are pressed where it
        // exists, so the total of 1 below also shows that the disabled one ignored it.
        if (auto* action = node->actionInterface())
            action->doAction(QAccessibleActionInterface::pressAction());
    }
    EXPECT_EQ(presses, 1);
    EXPECT_FALSE(disabled->motion()->hasTapHandler());
    EXPECT_FALSE(disabled->motion()->hasLongPressHandler()) << "no long-press menu without an action";
}

TEST_F(GlassIconButtonTest, EveryShippedGlyphRendersInOneColour) {
    for (const QString& name : SeriesGlyph::names()) {
        SCOPED_TRACE(name.toStdString());
        // A size of 24 at a pixel ratio of 2 gives an image of 48 by 48.
        const QImage image = SeriesGlyph::render(name, 24, 0xFF3E5D83, 2.0);
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(48, 48));
        int painted = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = QColor::fromRgba(image.pixel(x, y));
                // Only fully opaque pixels are compared; partly transparent ones at smoothed edges
                // are left out, since rounding may shift their colour slightly.
                if (pixel.alpha() == 255) {
                    ++painted;
                    EXPECT_EQ(pixel.rgba(), 0xFF3E5D83u);
                }
            }
        // Without a minimum, a glyph that draws nothing would pass, because the colour check above
        // would never run.
        EXPECT_GT(painted, 20);
    }
    // An unknown name gives a null image, and so does a known glyph whose folder is missing, so
    // callers can detect both with isNull().
    EXPECT_TRUE(SeriesGlyph::render(QStringLiteral("not-a-glyph"), 24, 0xFF000000).isNull());
    SeriesGlyph::setAssetsFolder(QStringLiteral("/nonexistent-assets"));
    EXPECT_TRUE(SeriesGlyph::render(QStringLiteral("close"), 24, 0xFF000000).isNull());
}
