/*
 * Checks values that a widget carries for the widgets below it. A lookup goes up the parent chain
 * to the nearest carrier of the asked type, and a carrier's changed signal tells listeners when
 * its value differs. Media size and padding, form sheets, tap regions, header scroll and the theme
 * are tested on top of this. Since a lookup follows parents, a widget placed elsewhere does not
 * see these values, and the later tests cover handing them over by a shared scroll value or a
 * theme snapshot.
 */
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/context/ScopeValue.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include <QSignalSpy>
#include <QWidget>
#include <gtest/gtest.h>

#include <cmath>

using namespace series;

namespace {

struct Marker {
    int level = 0;
    // Equality is what separates a change from a repeat: providing {1} twice must not notify,
    // providing {3} must.
    bool operator==(const Marker&) const = default;
};

// A second type, so that a lookup can be shown to pass over values of another type on the way up.
struct Other {
    QString text;
    bool operator==(const Other&) const = default;
};

// root > a > b > leaf
struct Tree {
    // The root must stay the first member, because members are initialised in order and the others
    // name their parent. It also owns them, so destroying the tree deletes the whole chain.
    QWidget root;
    QWidget* a = new QWidget(&root);
    QWidget* b = new QWidget(a);
    QWidget* leaf = new QWidget(b);
};

}  // namespace

TEST(SeriesScopeTest, NearestAncestorWinsAndTypesStaySeparate) {
    Tree tree;
    EXPECT_FALSE(SeriesScope<Marker>::of(tree.leaf));
    SeriesScope<Marker>::provide(&tree.root, {1});
    SeriesScope<Marker>::provide(tree.b, {2});
    SeriesScope<Other>::provide(tree.a, {"a"});
    new QObject(tree.b);  // unrelated children do not disturb the lookup

    EXPECT_EQ(SeriesScope<Marker>::of(tree.leaf)->level, 2);
    EXPECT_EQ(SeriesScope<Marker>::of(tree.b)->level, 2);  // a widget sees its own value
    EXPECT_EQ(SeriesScope<Marker>::of(tree.a)->level, 1);
    EXPECT_EQ(SeriesScope<Other>::of(tree.leaf)->text, "a");
    // Lookups go upwards only: the value sits on a, below the root.
    EXPECT_FALSE(SeriesScope<Other>::of(&tree.root));
    // The fallback 9 is not used, since b supplies 2.
    EXPECT_EQ(SeriesScope<Marker>::valueOr(tree.leaf, {9}).level, 2);

    // With b's value gone the lookup reaches the root's 1 again.
    SeriesScope<Marker>::remove(tree.b);
    EXPECT_EQ(SeriesScope<Marker>::of(tree.leaf)->level, 1);
}

TEST(SeriesScopeTest, ChangesNotifyOnlyWhenTheValueDiffers) {
    Tree tree;
    ScopeValue<Marker>* scope = SeriesScope<Marker>::provide(tree.a, {1});
    // find() returns the carrier's value object and not a copy of its contents, so a listener can
    // connect to it from anywhere below.
    ScopeValue<Marker>* found = SeriesScope<Marker>::find(tree.leaf);
    ASSERT_EQ(found, scope);
    QSignalSpy spy(found, &ScopeValueBase::changed);
    SeriesScope<Marker>::provide(tree.a, {1});
    EXPECT_EQ(spy.count(), 0);
    // The object is updated in place, so pointers and connections made earlier stay valid.
    EXPECT_EQ(SeriesScope<Marker>::provide(tree.a, {3}), scope);  // the same carrier value, updated
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(SeriesScope<Marker>::of(tree.leaf)->level, 3);
}

TEST(SeriesScopeTest, ValueDiesWithItsCarrier) {
    QWidget root;
    auto* carrier = new QWidget(&root);
    auto* leaf = new QWidget(carrier);
    SeriesScope<Marker>::provide(carrier, {5});
    // Nothing is remembered from the old position: the lookup follows the parents the leaf has
    // now.
    leaf->setParent(&root);  // moved out from under the carrier
    EXPECT_FALSE(SeriesScope<Marker>::of(leaf));
    // The QPointer is taken before the delete and turns null when the value is destroyed along
    // with its carrier.
    QPointer<ScopeValue<Marker>> value = SeriesScope<Marker>::on(carrier);
    delete carrier;
    EXPECT_TRUE(value.isNull());
}

// A size counts as a phone when its shorter side is below 600, so 1000 x 599 is one and 600 x 1000
// is not. The comparison does not round, so 599.9 still counts. A NaN on either side gives false,
// even beside 300.
TEST(SeriesMediaTest, PhoneBreakpoint) {
    const struct {
        QSizeF size;
        bool phone;
    } cases[] = {
        {{599, 1000}, true},          {{1000, 599}, true},          {{600, 1000}, false},
        {{1280, 800}, false},         {{599.9, 900}, true},         {{qQNaN(), 300}, false},
        {{300, qQNaN()}, false},      {{qQNaN(), qQNaN()}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.size.width() << " x " << c.size.height());
        EXPECT_EQ(notesPhone(c.size), c.phone);
        // The same rows are checked through a widget: the child has no media of its own and has to
        // find the host's. The host's real size plays no part.
        QWidget host;
        QWidget* child = new QWidget(&host);
        SeriesMedia media;
        media.size = c.size;
        SeriesScope<SeriesMedia>::provide(&host, media);
        EXPECT_EQ(notesPhone(child), c.phone);
    }
}

TEST(SeriesMediaTest, PaneOverridesAndTrackingFollowsResize) {
    QWidget root;
    // The root goes through show() and gets resize events without a window appearing on screen.
    root.setAttribute(Qt::WA_DontShowOnScreen);
    root.resize(1280, 800);
    root.show();  // a hidden widget gets its resize events only when shown
    ScopeValue<SeriesMedia>* tracked = SeriesMedia::track(&root);
    auto* pane = new QWidget(&root);
    auto* inPane = new QWidget(pane);
    EXPECT_FALSE(notesPhone(inPane));

    // The spy starts after tracking is set up, so it counts the one change made by the next
    // resize.
    QSignalSpy spy(tracked, &ScopeValueBase::changed);
    root.resize(500, 800);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(SeriesMedia::of(inPane).size, QSizeF(500, 800));
    EXPECT_TRUE(notesPhone(inPane));

    root.resize(1280, 800);
    // Starting from a copy of the inherited media keeps its other fields; only the size is
    // replaced. The pane then answers for what is inside it with a shorter side of 500, while the
    // root keeps 800.
    SeriesMedia paneMedia = SeriesMedia::of(pane);
    paneMedia.size = QSizeF(500, 800);
    SeriesScope<SeriesMedia>::provide(pane, paneMedia);
    EXPECT_TRUE(notesPhone(inPane));
    EXPECT_FALSE(notesPhone(&root));
}

// The inset is settled in three steps: without a sheet scope the media's bottom padding of 34
// counts, a scope without an inset still gives 34, and an inset of 21 in the scope replaces it.
TEST(KitScopesTest, FormSheetInsetFallsBackToMediaPadding) {
    QWidget root;
    SeriesMedia media;
    media.size = QSizeF(400, 800);
    media.padding = QMarginsF(0, 20, 0, 34);
    SeriesScope<SeriesMedia>::provide(&root, media);
    auto* sheet = new QWidget(&root);
    auto* content = new QWidget(sheet);
    EXPECT_FALSE(FormSheetScope::inside(content));
    EXPECT_EQ(FormSheetScope::bottomInsetOf(content), 34);
    SeriesScope<FormSheetScope>::provide(sheet, {});
    EXPECT_TRUE(FormSheetScope::inside(content));
    EXPECT_EQ(FormSheetScope::bottomInsetOf(content), 34);  // a scope without inset
    SeriesScope<FormSheetScope>::provide(sheet, {21.0});
    EXPECT_EQ(FormSheetScope::bottomInsetOf(content), 21);
}

// Unlike a plain lookup, which stops at the nearest carrier, inGroup() compares the name with the
// groups further up as well.
TEST(KitScopesTest, TapRegionGroupsNest) {
    Tree tree;
    SeriesScope<TapRegionScope>::provide(tree.a, {"note-text-edit"});
    SeriesScope<TapRegionScope>::provide(tree.b, {"other"});
    EXPECT_TRUE(TapRegionScope::inGroup(tree.leaf, "note-text-edit"));  // past a nearer group
    EXPECT_TRUE(TapRegionScope::inGroup(tree.leaf, "other"));
    EXPECT_FALSE(TapRegionScope::inGroup(&tree.root, "note-text-edit"));
}

// The fraction is the offset divided by 24, kept within 0 and 1: 12 gives 0.5, -10 gives 0 and 100
// gives 1.
TEST(HeaderScrollTest, FractionAndCaptureShareOneValue) {
    const struct {
        double offset;
        double fraction;
    } cases[] = {{-10, 0}, {0, 0}, {12, 0.5}, {24, 1}, {100, 1}};
    for (const auto& c : cases)
        EXPECT_EQ(SeriesHeaderScroll::fractionFor(c.offset), c.fraction) << c.offset;

    QWidget sheet;
    auto* content = new QWidget(&sheet);
    ObservableReal* fraction = SeriesHeaderScroll::provide(&sheet);
    QWidget elsewhere;
    // The target is outside the sheet's tree, so a parent lookup could not find the value. Capture
    // hands over the same object, not its current number, which is why a later setValue() is seen
    // through both.
    SeriesHeaderScroll::capture(content, &elsewhere);
    ASSERT_EQ(SeriesHeaderScroll::of(&elsewhere), fraction);
    QSignalSpy spy(fraction, &ObservableReal::changed);
    fraction->setValue(0.5);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(SeriesHeaderScroll::of(&elsewhere)->value(), 0.5);

    QWidget unscoped;
    QWidget target;
    // Capturing where there is no header scroll leaves the target without one, so callers of of()
    // have to expect a null pointer.
    SeriesHeaderScroll::capture(&unscoped, &target);
    EXPECT_EQ(SeriesHeaderScroll::of(&target), nullptr);
}

// The backdrop flag and the theme are separate values: a light backdrop set on a changes what the
// glass sees, while isDark() still reports the dark theme.
TEST(SeriesThemeTest, GlassBackdropFlagOverridesTheTheme) {
    Tree tree;
    SeriesTheme::install(&tree.root, Theme::fromScheme(SeriesColors::scheme(Brightness::Dark)));
    EXPECT_TRUE(SeriesTheme::darkBackdropOf(tree.leaf));
    SeriesTheme::setDarkBackdrop(tree.a, false);
    EXPECT_FALSE(SeriesTheme::darkBackdropOf(tree.leaf));
    EXPECT_TRUE(SeriesTheme::isDark(tree.leaf));
}

TEST(SeriesThemeTest, InstallNotifiesDependents) {
    Tree tree;
    SeriesTheme::install(tree.a, Theme::fromScheme(SeriesColors::scheme(Brightness::Light)));
    ScopeValue<ThemeScope>* scope = SeriesScope<ThemeScope>::find(tree.leaf);
    ASSERT_TRUE(scope);
    bool darkWhenTold = false;
    // The theme is read inside the slot, so the new value has to be stored before the signal goes
    // out. If the signal came first, the flag would stay false.
    QObject::connect(scope, &ScopeValueBase::changed, [&] { darkWhenTold = SeriesTheme::isDark(tree.leaf); });
    SeriesTheme::install(tree.a, Theme::fromScheme(SeriesColors::scheme(Brightness::Dark)));
    EXPECT_TRUE(darkWhenTold);
}

// A route's content is a child of the navigator, not of the widget that opened it:
// the snapshot carries what the opener saw to the route host.
TEST(SeriesThemeTest, SnapshotAppliedElsewhereGivesTheSameScopeValues) {
    QWidget window;
    SeriesMedia media;
    media.size = QSizeF(1280, 800);
    SeriesScope<SeriesMedia>::provide(&window, media);
    auto* navigator = new QWidget(&window);
    // Marks where capture stops on its way up, so what lies above the navigator is not copied.
    SeriesTheme::markCaptureBoundary(navigator);
    auto* page = new QWidget(navigator);
    auto* glass = new QWidget(page);
    auto* button = new QWidget(glass);

    Theme dark = Theme::fromScheme(SeriesColors::scheme(Brightness::Dark));
    // These two fields are set by hand and travel inside the theme, which lets the comparisons
    // below cover the navigation and card look as well.
    dark.navigationAppearance = SeriesNavigationAppearance{true};
    dark.cardTheme.cornerRadius = 20;
    SeriesTheme::install(page, dark);
    // The flag contradicts the dark theme on purpose: a false result at the host can then come
    // only from the carried flag.
    SeriesTheme::setDarkBackdrop(glass, false);
    // Font and palette are ordinary widget properties that Qt passes down to children. They are
    // set on the glass, so the button inherits them, but a host outside the glass gets them only
    // through the snapshot.
    QFont font = button->font();
    font.setPointSizeF(17);
    glass->setFont(font);
    QPalette palette = glass->palette();
    palette.setColor(QPalette::Window, Qt::darkCyan);
    glass->setPalette(palette);
    SeriesScope<FormSheetScope>::provide(page, {10.0});  // not taken into routes

    const ThemeSnapshot snapshot = SeriesTheme::capture(button);
    EXPECT_FALSE(snapshot.isEmpty());
    EXPECT_EQ(snapshot.scopeCount(), 2);  // the theme and the glass backdrop

    // The host is a sibling of the page, so it inherits nothing from the page or the glass. The
    // checks read from a child of the host, to show that applied values also reach what is inside
    // it.
    auto* host = new QWidget(navigator);
    auto* content = new QWidget(host);
    snapshot.applyTo(host);

    EXPECT_EQ(SeriesTheme::of(content), SeriesTheme::of(button));
    EXPECT_EQ(SeriesTheme::darkBackdropOf(content), SeriesTheme::darkBackdropOf(button));
    EXPECT_EQ(SeriesTheme::navigationDarkOf(content), SeriesTheme::navigationDarkOf(button));
    EXPECT_EQ(SeriesTheme::cardThemeOf(content), SeriesTheme::cardThemeOf(button));
    EXPECT_FALSE(SeriesTheme::darkBackdropOf(content));
    EXPECT_EQ(content->font().pointSizeF(), 17);
    EXPECT_EQ(content->palette().color(QPalette::Window), QColor(Qt::darkCyan));
    EXPECT_FALSE(FormSheetScope::inside(content));
    // The media stays with the place: the host still sees the window's.
    EXPECT_EQ(SeriesMedia::of(content).size, QSizeF(1280, 800));
}

TEST(SeriesThemeTest, SnapshotStopsAtTheBoundary) {
    QWidget window;
    SeriesTheme::install(&window, Theme::fromScheme(SeriesColors::scheme(Brightness::Dark)));
    // Both values sit above the boundary set below, so a capture from the page must find neither
    // of them.
    SeriesTheme::setDarkBackdrop(&window, true);
    auto* navigator = new QWidget(&window);
    SeriesTheme::markCaptureBoundary(navigator);
    auto* page = new QWidget(navigator);
    // Nothing between the page and the navigator: nothing to carry over; the host,
    // inside the navigator, inherits the window's values by itself.
    const ThemeSnapshot snapshot = SeriesTheme::capture(page);
    EXPECT_EQ(snapshot.scopeCount(), 0);
    EXPECT_FALSE(snapshot.theme().has_value());
}
