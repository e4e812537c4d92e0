/*
 * Builds the glass, back and create buttons, drives them with scripted pointers and checks what
 * they report: motion options, geometry, accessible names and rendered pixels. Tests that need
 * routes put pages on the fixture's navigator with push(), which returns once the page is built.
 * Time is manual and split in two: timers.advance() lets gesture delays run out and
 * driver.advanceInSteps() plays animations. After a pointer goes down, the route tests advance the
 * timers, then the animations, then turn the event loop, since one stage can start work that the
 * next finishes.
 */
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/routes/SeriesNavigationHistory.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"
#include "design/GlassButton.h"
#include "design/NotesBackButton.h"
#include "design/NotesElasticSurface.h"
#include "design/NotesIcon.h"
#include "design/RefreshCreateButton.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>

using namespace notes;
using namespace series;
using namespace series::testing;
using testing_support::ManualAnimationDriver;
using testing_support::renderToImage;
using testing_support::turnEventLoop;
using Kind = PointerScript::Kind;

namespace {

// An empty `action` yields a disabled button; the default lambda does nothing but is still
// callable, so it yields an enabled one.
GlassButton::Options buttonOptions(QString label, std::function<void()> action = [] {}, bool glass = true) {
    GlassButton::Options options;
    options.label = std::move(label);
    options.onPressed = std::move(action);
    options.glass = glass;
    return options;
}

QWidget* glyph(const char* name) { return new SeriesGlyph(QString::fromLatin1(name), 24); }
QWidget* notesIcon(const char* name) { return new NotesIcon(QString::fromLatin1(name)); }

// Pages on a navigator watched by the history, with the assets of the icons at hand.
class GlassButtonTest : public HistoryNavigatorFixture {
protected:
    // The folders are static settings shared by the icons, so they are in place before the base
    // fixture starts, and TearDown clears them after the base fixture is done.
    void SetUp() override {
        SeriesGlyph::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
        NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
        HistoryNavigatorFixture::SetUp();
    }
    void TearDown() override {
        HistoryNavigatorFixture::TearDown();
        SeriesGlyph::setAssetsFolder(QString());
        NotesIcon::setAssetsFolder(QString());
    }

    // Pushes a page named `name` holding what `build` makes at (20, 20).
    template <class Build>
    SeriesRoute* push(const QString& name, Build build) {
        // `build` is copied into the page builder, which runs later. What it captures by reference
        // must still exist then; the tests count on the page being built by the time push()
        // returns.
        auto* route = new SeriesPageRoute(
            [build, name](SeriesRoute&) {
                auto* content = new QWidget;
                QWidget* control = build();
                control->setParent(content);
                // setParent() puts a widget at (0, 0) of its new parent, so the move has to follow
                // it.
                control->move(20, 20);
                return content;
            },
            name);
        // Must be set before the push; with no transition the page is in place without advancing
        // the driver.
        route->settings().transitionMs = 0;
        navigator->push(route);
        turnEventLoop();
        return route;
    }

    ManualGestureTimers timers;
    ManualAnimationDriver driver;
};

}  // namespace

// Either the label or the icon is enough to make a button a navigation control: the first two
// cases pair a telling label with an unrelated glyph, the next eight a telling icon with an empty
// label, and the last two have neither.
TEST_F(GlassButtonTest, BackAndCloseButtonsOfferTheDestinationMenuOthersDoNot) {
    struct Case {
        const char* name;
        std::function<QWidget*()> icon;
        const char* label;
        bool navigation;
    };
    const Case cases[] = {
        {"labelled 戻る", [] { return glyph("add_rounded"); }, "戻る", true},
        {"labelled 閉じる", [] { return glyph("add_rounded"); }, "閉じる", true},
        {"close glyph", [] { return glyph("close"); }, "", true},
        {"rounded close glyph", [] { return glyph("close_rounded"); }, "", true},
        {"left chevron", [] { return glyph("chevron_left"); }, "", true},
        {"back arrow", [] { return glyph("arrow_back_rounded"); }, "", true},
        {"iOS back arrow", [] { return glyph("arrow_back_ios_new"); }, "", true},
        {"back-button icon", [] { return static_cast<QWidget*>(new SeriesBackButtonIcon); }, "", true},
        {"application icon back", [] { return notesIcon("back"); }, "", true},
        {"application icon close", [] { return notesIcon("close"); }, "", true},
        {"undo", [] { return glyph("undo_rounded"); }, "元に戻す", false},
        {"check", [] { return glyph("check"); }, "完了", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlassButton button(c.icon(), buttonOptions(QString::fromUtf8(c.label)));
        EXPECT_EQ(button.isNavigationButton(), c.navigation);
        // The button's own verdict has to reach the motion widget as well, both as an option and
        // as a long-press handler; the hold is what opens the menu.
        EXPECT_EQ(button.motion()->options().isNavigationControl, c.navigation);
        EXPECT_EQ(button.motion()->hasLongPressHandler(), c.navigation);
    }

    // On screen: a hold opens the capsule for 戻る, nothing for an undo button.
    push("/a", [] { return new QWidget; });
    // Done while /a is still on top, since top() is /b after the next push.
    SeriesNavigationHistory::namePage(navigator->top()->content(), QStringLiteral("ノート一覧"));
    QPointer<GlassButton> back;
    QPointer<GlassButton> undo;
    push("/b", [&] {
        auto* row = new QWidget;
        row->resize(200, 60);
        back = new GlassButton(glyph("chevron_left_rounded"), buttonOptions(QStringLiteral("戻る")), row);
        undo = new GlassButton(glyph("undo_rounded"), buttonOptions(QStringLiteral("元に戻す")), row);
        undo->move(100, 0);
        return row;
    });
    // The undo button goes first because the round for 戻る ends in a pop, after which the page and
    // its buttons need not exist.
    for (GlassButton* button : {undo.data(), back.data()}) {
        PointerScript script(button, PointerScript::Route::Window);
        script.press(Kind::Touch, QPointF(24, 24));
        // The finger stays down through the hold, the animation and the event loop, so a capsule
        // found here was opened by the hold and not by the release.
        timers.advance(420);
        driver.advanceInSteps(400);
        turnEventLoop();
        const bool menu = capsule() != nullptr;
        EXPECT_EQ(menu, button == back.data());
        if (menu) {
            QWidget* label = capsule()->findChild<QWidget*>("series-destination-label");
            ASSERT_TRUE(label);
            EXPECT_EQ(label->accessibleName(), "ノート一覧");
            script.release(Kind::Touch, QPointF(24, 24));
            navigator->pop();
            driver.advanceInSteps(400);
            turnEventLoop();
        } else {
            script.touchCancel();
        }
    }
}

TEST_F(GlassButtonTest, IconColourFollowsTheGlassOrTheThemeAndDimsWhenDisabled) {
    Theme light = Theme::fromScheme(ColorScheme::fromSeed(0xFF3E5D83, Brightness::Light));
    struct Case {
        const char* name;
        bool glass;
        bool darkBackdrop;
        bool enabled;
        QRgb expected;
    };
    // Alpha 0x59 is 89 of 255, about 35 %: disabling keeps the red, green and blue of the colour
    // and lowers its alpha. The last case has a dark backdrop but no glass and still expects the
    // theme's onSurface, so the backdrop counts under glass alone.
    const Case cases[] = {
        {"glass over light", true, false, true, 0xFF161B1A},
        {"glass over dark", true, true, true, 0xFFFFFFFF},
        {"glass over dark, disabled", true, true, false, 0x59FFFFFF},
        {"no glass", false, false, true, light.colorScheme.onSurface},
        {"no glass, disabled", false, true, false, (light.colorScheme.onSurface & 0xFFFFFF) | 0x59000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget host;
        // Theme and backdrop are set before the button exists, so the colour can be read straight
        // after construction with no change event to wait for.
        Theme::install(&host, light);
        SeriesTheme::setDarkBackdrop(&host, c.darkBackdrop);
        auto* button = new GlassButton(glyph("undo_rounded"),
                                       buttonOptions(QStringLiteral("元に戻す"), c.enabled ? std::function<void()>([] {})
                                                                                          : std::function<void()>(),
                                                     c.glass),
                                       &host);
        EXPECT_EQ(button->iconColor(), c.expected);
        EXPECT_EQ(button->size(), QSize(48, 48)) << "42 and 3 pixels of space";
        QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(node);
        EXPECT_EQ(node->role(), QAccessible::Button);
        EXPECT_EQ(node->text(QAccessible::Name), "元に戻す");
        EXPECT_EQ(node->state().disabled, !c.enabled);
        // The icon must not appear as a node of its own, so assistive tools meet one button.
        EXPECT_EQ(node->childCount(), 0);
    }
}

TEST_F(GlassButtonTest, TheGlassDiscCastsNoShadowIntoThePadding) {
    // The glass is clipped to the disc, and with it the capsule's shadow: nothing of it
    // may show around the disc (cut at the disc's box, a shadow shows as a square).
    QWidget host;
    host.resize(80, 80);
    QPalette palette = host.palette();
    palette.setColor(QPalette::Window, Qt::white);
    host.setPalette(palette);
    host.setAutoFillBackground(true);
    Theme::install(&host, Theme::fromScheme(ColorScheme::fromSeed(0xFF3E5D83, Brightness::Light)));
    auto* button = new GlassButton(glyph("undo_rounded"), buttonOptions(QStringLiteral("元に戻す")), &host);
    button->move(10, 10);
    host.show();
    testing_support::turnEventLoop();
    // Widget coordinates serve as pixel positions, which holds at a device pixel ratio of 1. The
    // disc's box starts at 13 and its radius is 21: the point 5 right and 40 down in it is about
    // 25 from the centre, so outside the disc. The third point, y 57, is past the box's end at 55
    // but still within the button.
    const QImage image = host.grab().toImage();
    // The lower corners of the disc's 42-pixel box, where a shadow 4 pixels down is
    // darkest, and the padding below the disc.
    for (const QPoint p : {QPoint(10 + 3 + 5, 10 + 3 + 40), QPoint(10 + 3 + 36, 10 + 3 + 40), QPoint(10 + 24, 10 + 47)})
        EXPECT_EQ(image.pixel(p), qRgb(255, 255, 255)) << p.x() << "," << p.y();
}

// The same icon makes a GlassButton a navigation control; this kind of button has to ignore it,
// and so gets no long-press handler.
TEST_F(GlassButtonTest, AnIconButtonShowingTheApplicationsBackIconIsNotNavigation) {
    SeriesGlassIconButton::Options options;
    options.onPressed = [] {};
    SeriesGlassIconButton button(notesIcon("back"), options);
    EXPECT_FALSE(button.isNavigationControl());
    EXPECT_FALSE(button.isLarge());
    EXPECT_EQ(button.size(), QSize(48, 48));
    EXPECT_EQ(button.motion()->geometry(), QRect(3, 3, 42, 42));
    EXPECT_FALSE(button.motion()->hasLongPressHandler());
}

TEST_F(GlassButtonTest, TheBackButtonPopsItsRouteUnlessTheRouteRefuses) {
    push("/a", [] { return new QWidget; });
    QPointer<NotesBackButton> back;
    SeriesRoute* b = push("/b", [&] { return back = new NotesBackButton; });
    ASSERT_TRUE(back);
    auto* shown = qobject_cast<SeriesGlyph*>(back->icon());
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->name(), "chevron_left_rounded");
    EXPECT_EQ(shown->glyphSize(), 28);
    EXPECT_EQ(back->options().label, "戻る");
    EXPECT_EQ(back->size(), QSize(48, 48));
    EXPECT_TRUE(back->isNavigationButton());

    bool refuse = true;
    int refusals = 0;
    // The guard answers true to let the pop through. It reads `refuse` by reference, so each case
    // switches it without setting a new guard.
    b->setPopGuard([&refuse] { return !refuse; }, [&refusals] { ++refusals; });
    struct Case {
        const char* name;
        bool refuse;
        int routesAfter;
    };
    // Refusal comes first, because the allowed tap removes the route that holds the button.
    for (const Case& c : {Case{"refused", true, 2}, Case{"allowed", false, 1}}) {
        SCOPED_TRACE(c.name);
        refuse = c.refuse;
        PointerScript script(back, PointerScript::Route::Window);
        script.tap(Kind::Mouse, QPointF(24, 24));
        timers.advance(1000);
        driver.advanceInSteps(600);
        turnEventLoop();
        EXPECT_EQ(navigator->routes().size(), c.routesAfter);
    }
    EXPECT_EQ(refusals, 1);
}

TEST_F(GlassButtonTest, TheCreateButtonIsAFilledStadiumThatStretchesAndOffersNoMenu) {
    int creates = 0;
    QWidget host;
    host.resize(400, 200);
    auto* create = new RefreshCreateButton([&creates] { ++creates; }, &host);
    create->move(100, 60);
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    QWidget* face = create->findChild<QWidget*>("library-create-button");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->accessibleName(), "新規作成");
    EXPECT_GE(create->height(), 52);
    EXPECT_EQ(create->elastic()->stretch(), 2.4);
    EXPECT_FALSE(create->elastic()->isAnchored());
    const auto& options = create->motion()->options();
    EXPECT_FALSE(options.isNavigationControl);
    EXPECT_FALSE(options.followsDrag);
    EXPECT_TRUE(options.fadeOnAction);
    EXPECT_FALSE(create->motion()->hasLongPressHandler());

    // The fill, and the white label on it.
    const QImage image = renderToImage(create);
    // No theme is installed on this host, and the fill is still expected to be this colour. At a
    // height of 52 the end radius is 26, so (8, 26) is inside the rounded end, while (1, 1) is
    // about 35 from its centre and stays transparent.
    EXPECT_EQ(image.pixel(image.width() / 2, 4), 0xFF3E5D83u);
    EXPECT_EQ(image.pixel(8, image.height() / 2), 0xFF3E5D83u) << "past the rounded end";
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0) << "a stadium, not a box";

    PointerScript script(face, PointerScript::Route::Window);
    script.press(Kind::Touch, QPointF(20, 26));
    // Longer than the 420 that opens the capsule for 戻る, yet nothing opens, and the release must
    // still count as a press: `creates` is 1 before the timers move again.
    timers.advance(600);
    EXPECT_FALSE(capsule());
    script.release(Kind::Touch, QPointF(20, 26));
    EXPECT_EQ(creates, 1);
    timers.advance(170);
    EXPECT_FALSE(create->motion()->pressed());
}

// The header switches a button's action off and on at every pen-down and lift: its name,
// tip and enabled state follow each change, and a new label is taken up.
TEST_F(GlassButtonTest, ChangedOptionsReachTheNameTipAndEnabledState) {
    QWidget host;
    auto* button = new GlassButton(glyph("undo_rounded"), buttonOptions(QStringLiteral("元に戻す")), &host);
    // Fetched once and kept, so the later checks show that it reads the button's present state.
    QAccessibleInterface* node = QAccessible::queryAccessibleInterface(button);
    ASSERT_TRUE(node);
    // The button starts enabled, so each of the three rounds is a real change.
    for (bool enabled : {false, true, false}) {
        SCOPED_TRACE(enabled);
        GlassButton::Options options = button->options();
        options.onPressed = enabled ? std::function<void()>([] {}) : std::function<void()>();
        button->setOptions(std::move(options));
        EXPECT_EQ(node->state().disabled, !enabled);
        EXPECT_EQ(button->toolTip(), QStringLiteral("元に戻す"));
        EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("元に戻す"));
    }
    GlassButton::Options renamed = button->options();
    renamed.label = QStringLiteral("やり直す");
    button->setOptions(std::move(renamed));
    EXPECT_EQ(button->toolTip(), QStringLiteral("やり直す"));
    EXPECT_EQ(node->text(QAccessible::Name), QStringLiteral("やり直す"));
    EXPECT_EQ(button->size(), QSize(48, 48));
}
