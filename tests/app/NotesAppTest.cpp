// The root view: its wrappers and home page, the navigation history as observer, and a
// theme change applied in place over 200 ms.

#include "AppFixture.h"

#include "app/MobileKeyboardBehavior.h"
#include "app/NotesApp.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "library/HiddenNotesCurtain.h"
#include "shell/SeriesAppUpdateGate.h"

#include <QLabel>

namespace notes {
namespace {

using testing::AppFixture;
using testing_support::waitUntil;

// Builds the root view in the test process and looks at its structure, its start decision and its
// theme. Preferences, and a login link where there is one, are put in place before NotesApp is
// constructed, because the app takes its first theme and its welcome decision from them. The theme
// tests compare three places that must agree: the app's own theme, the theme its pages look up,
// and the colours derived from it.
class RootView : public AppFixture {};

TEST_F(RootView, WrappersLieAroundTheNavigatorWhoseHomeIsTheLinkGateAroundTheLaunchScreen) {
    loadPreferences();
    NotesApp app;
    app.resize(640, 480);
    // The wrappers are opened from the outside in: update gate, curtain, keyboard behaviour,
    // navigator. A qobject_cast gives null for another type, so a changed nesting order fails at
    // the layer concerned.
    SeriesAppUpdateGate* gate = app.updateGate();
    ASSERT_NE(gate, nullptr);
    auto* curtain = qobject_cast<HiddenNotesCurtain*>(gate->child());
    ASSERT_NE(curtain, nullptr);
    auto* keyboard = qobject_cast<MobileKeyboardBehavior*>(curtain->child());
    ASSERT_NE(keyboard, nullptr);
    EXPECT_EQ(keyboard->child(), app.navigator());
    // The size given to the app arrives unchanged, so no wrapper keeps room for itself.
    EXPECT_EQ(app.navigator()->geometry(), QRect(0, 0, 640, 480));

    // One route right after construction: the home page is the whole history.
    ASSERT_EQ(app.navigator()->routes().size(), 1);
    auto* linkGate = qobject_cast<NotesDeviceLoginLinkGate*>(app.navigator()->top()->content());
    ASSERT_NE(linkGate, nullptr);
    EXPECT_NE(qobject_cast<LaunchScreen*>(linkGate->child()), nullptr);
    EXPECT_EQ(app.windowTitle(), QStringLiteral("Quillvane"));
    // Toasts and notices from the first page on have a layer to show on.
    EXPECT_NE(series::SeriesOverlay::of(linkGate), nullptr);
}

TEST_F(RootView, TheNavigationHistoryNamesThePagesBelow) {
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true})"));
    NotesApp app;
    app.resize(640, 480);
    auto* page = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget(); });
    app.navigator()->push(page);
    // The home page is named after the other page was pushed, and asking for that page's
    // destination still gives the new name, which belongs to the page below it.
    series::SeriesNavigationHistory::namePage(app.navigator()->routes().first()->content(), QStringLiteral("ライブラリ"));
    EXPECT_EQ(series::SeriesNavigationHistory::instance()->destination(page->content()), QStringLiteral("ライブラリ"));
}

// A start described by its preferences file and a possible login link, with the decision expected
// from the two.
struct WelcomeCase {
    const char* what;
    QByteArray file;
    bool loginLink;
    bool startsWithWelcome;
};

class RootViewWelcome : public RootView, public ::testing::WithParamInterface<WelcomeCase> {};

TEST_P(RootViewWelcome, OptionalUpdatePromptsWaitForAStartAfterTheFirstRun) {
    const WelcomeCase& c = GetParam();
    loadPreferences(c.file);
    // Received before the app is built, since the welcome decision is made once and then kept.
    if (c.loginLink)
        NotesLoginLinks::instance()->receive(testing::deviceLoginLink());
    NotesApp app;
    EXPECT_EQ(app.startsWithWelcome(), c.startsWithWelcome) << c.what;
    // Optional update prompts are the exact opposite of the welcome: a start that shows it does
    // not offer them.
    EXPECT_EQ(app.updateGate()->optionalPromptsEnabled(), !c.startsWithWelcome) << c.what;
    // Fixed at the first read: finishing the first run changes nothing.
    NotesAppearance::instance().onboardingComplete = true;
    EXPECT_EQ(app.startsWithWelcome(), c.startsWithWelcome) << c.what;
}

// The first and last rows have the same empty preferences. The link alone turns the welcome off,
// although the first run is not done.
INSTANTIATE_TEST_SUITE_P(Starts, RootViewWelcome,
                         ::testing::Values(WelcomeCase{"first start", "{}", false, true},
                                           WelcomeCase{"first run done", R"({"onboardingComplete":true})", false, false},
                                           WelcomeCase{"login link", "{}", true, false}));

TEST_F(RootView, ADarkModeInThePreferencesStartsDark) {
    loadPreferences(QByteArrayLiteral(R"({"mode":"dark"})"));
    NotesApp app;
    EXPECT_TRUE(app.theme().isDark());
    // Asked through the navigator, this shows that widgets inside the app find the dark theme too,
    // not just the app object.
    EXPECT_TRUE(series::SeriesTheme::isDark(app.navigator()));
    EXPECT_EQ(app.palette().color(QPalette::Window), NotesApp::backgroundOf(NotesAppearance::theme(series::Brightness::Dark)));
}

TEST_F(RootView, AThemeChangeIsAppliedInPlaceOver200Ms) {
    loadPreferences(QByteArrayLiteral(R"({"mode":"light"})"));
    // Must exist before the app, so that the 200 ms are counted by advanceBy() and not by the
    // clock.
    testing_support::ManualAnimationDriver driver;
    NotesApp app;
    app.resize(640, 480);
    app.show();
    // A QPointer becomes null when its widget is deleted. The comparisons at the end therefore
    // notice a rebuilt page even if the new one had the same address.
    QPointer<QWidget> home = app.navigator()->top()->content();
    QPointer<QWidget> navigator = app.navigator();
    const series::Theme light = NotesAppearance::theme(series::Brightness::Light);
    const series::Theme dark = NotesAppearance::theme(series::Brightness::Dark);
    ASSERT_EQ(app.theme(), light);

    NotesAppearance::instance().update(true, ThemeMode::Dark);
    EXPECT_TRUE(app.themeChanging());
    // The target changes at once, while theme() moves towards it step by step.
    EXPECT_EQ(app.targetTheme(), dark);
    driver.advanceBy(100);
    const QColor halfway = NotesApp::backgroundOf(app.theme());
    const QColor from = NotesApp::backgroundOf(light);
    const QColor to = NotesApp::backgroundOf(dark);
    // 100 of 200 ms is the middle, so each channel should be the mean of its two ends. The
    // tolerance of 0.01 leaves room for rounding to 8 bits, where one step is about 0.004.
    EXPECT_NEAR(halfway.redF(), (from.redF() + to.redF()) / 2, 0.01);
    EXPECT_EQ(series::SeriesTheme::of(home).colorScheme.surface, app.theme().colorScheme.surface)
        << "the pages see the theme of every step";
    driver.advanceBy(100);
    EXPECT_FALSE(app.themeChanging());
    EXPECT_EQ(app.theme(), dark);
    EXPECT_EQ(series::SeriesTheme::of(home), dark);
    // Nothing was built again.
    EXPECT_EQ(home.data(), app.navigator()->top()->content());
    EXPECT_EQ(navigator.data(), app.navigator());
}

TEST_F(RootView, ThemesBlendTheirColoursAndTakeTheRestFromTheNearerOne) {
    const series::Theme light = NotesAppearance::theme(series::Brightness::Light);
    const series::Theme dark = NotesAppearance::theme(series::Brightness::Dark);
    // Both ends must be equal to the given themes, not just close, because a finished change is
    // compared with ==.
    EXPECT_EQ(NotesApp::lerpTheme(light, dark, 0.0), light);
    EXPECT_EQ(NotesApp::lerpTheme(light, dark, 1.0), dark);
    // 0.25 is nearer to light and 0.75 nearer to dark. What cannot be blended, such as isDark()
    // and the text theme, comes whole from the nearer side.
    const series::Theme early = NotesApp::lerpTheme(light, dark, 0.25);
    const series::Theme late = NotesApp::lerpTheme(light, dark, 0.75);
    EXPECT_FALSE(early.isDark());
    EXPECT_TRUE(late.isDark());
    EXPECT_EQ(late.textTheme, dark.textTheme);
    const QColor quarter = QColor::fromRgba(early.colorScheme.onSurface);
    const QColor a = QColor::fromRgba(light.colorScheme.onSurface);
    const QColor b = QColor::fromRgba(dark.colorScheme.onSurface);
    // Colours do not jump at the middle: a channel going from 0.1 to 0.9 would be 0.1 + 0.8 * 0.25
    // = 0.3 here.
    EXPECT_NEAR(quarter.greenF(), a.greenF() + (b.greenF() - a.greenF()) * 0.25, 0.01);
}

}  // namespace
}  // namespace notes
