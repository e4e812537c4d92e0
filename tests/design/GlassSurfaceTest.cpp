// The glass surfaces and the themes they give their content: which darkness each one
// finds in its surroundings and the look that follows.

#include "design/GlassCapsule.h"
#include "design/GlassForeground.h"
#include "design/GroupedSettingsStyle.h"
#include "design/NotesBubbleSurface.h"
#include "design/NotesColors.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesCardSurface.h"
#include "design/NotesCardTheme.h"
#include "design/NotesGlassBackdrop.h"
#include "design/NotesPageSurface.h"
#include "design/SelectionSurface.h"
#include "design/SelectionToolbarScope.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/SeriesNavigationAppearance.h"
#include "corvelle_ui/context/KitScopes.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

using namespace notes;
using series::Brightness;

namespace {

series::Theme themeOf(Brightness brightness) { return series::Theme::fromScheme(series::SeriesColors::scheme(brightness)); }

// A window in a theme, optionally under glass of a given darkness.
struct Surroundings {
    // The window owns each widget a test hangs below it through Qt's parent links, so the raw
    // pointers in the tests need no delete and must not be used once this struct is gone.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* inner = nullptr;

    // The theme goes on the window and the glass darkness on the inner widget below it, so a case
    // can set the two against each other. Without a value for glassDark the inner widget gets no
    // mark at all, which is not the same as light glass: in a dark theme the first reads as dark,
    // the second as light.
    Surroundings(Brightness theme, std::optional<bool> glassDark = std::nullopt) {
        series::SeriesTheme::install(window.get(), themeOf(theme));
        inner = new QWidget(window.get());
        if (glassDark)
            series::SeriesTheme::setDarkBackdrop(inner, *glassDark);
        window->resize(400, 300);
        inner->setGeometry(window->rect());
        window->show();
    }
};

void turn() { QApplication::processEvents(); }

}  // namespace

TEST(GlassForegroundTest, DarkBackdropFollowsTheNearestGlassElseTheTheme) {
    // The last two rows set glass and theme against each other. With agreeing values a result
    // taken from the wrong source would still pass.
    const struct {
        const char* name;
        Brightness theme;
        std::optional<bool> glass;
        bool expected;
    } cases[] = {
        {"light theme, no glass", Brightness::Light, std::nullopt, false},
        {"dark theme, no glass", Brightness::Dark, std::nullopt, true},
        {"light theme over dark glass", Brightness::Light, true, true},
        {"dark theme over light glass", Brightness::Dark, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surroundings s(c.theme, c.glass);
        auto* content = new QWidget(s.inner);
        EXPECT_EQ(GlassForeground::darkBackdropOf(content), c.expected);
        // A foreground placed there takes the same darkness and passes it on.
        auto* label = new QLabel(QStringLiteral("ラベル"));
        auto* foreground = new GlassForeground(label, s.inner);
        EXPECT_EQ(foreground->dark(), c.expected);
        EXPECT_EQ(GlassForeground::darkBackdropOf(label), c.expected);
        EXPECT_EQ(series::SeriesNavigationAppearance::darkOf(label), c.expected);
        EXPECT_EQ(series::Theme::of(label).isDark(), c.expected);
        const QRgb fg = c.expected ? 0xFFFFFFFF : 0xFF161B1A;
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), fg);
        EXPECT_EQ(series::Theme::of(label).colorScheme.onSurface, fg);
    }
}

TEST(GlassForegroundTest, ThemeOnGlassTakesTheForegroundEverywhere) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // The surrounding theme stays light in both rounds, so in the dark round the darkness can
        // only come from the argument.
        series::Theme surrounding = themeOf(Brightness::Light);
        // Set only so that its absence below proves something: a theme that never had a notesStyle
        // would pass that check anyway.
        surrounding.notesStyle = series::SeriesNotesStyle{};
        const series::Theme t = GlassForeground::themeFor(surrounding, dark);
        const QRgb fg = GlassForeground::foregroundFor(dark);
        EXPECT_EQ(t.isDark(), dark);
        EXPECT_EQ(t.colorScheme.isDark(), dark);
        EXPECT_EQ(t.colorScheme.onSurfaceVariant, fg);
        EXPECT_EQ(t.textTheme.bodyMedium.color, fg);
        EXPECT_EQ(t.textTheme.displaySmall.color, fg);
        EXPECT_EQ(t.iconTheme.color, fg);
        EXPECT_EQ(t.iconButton.foreground, fg);
        EXPECT_EQ(t.inputDecoration.fillColor, 0x32FFFFFFu);
        EXPECT_EQ(t.inputDecoration.labelStyle.color, fg);
        EXPECT_EQ(t.inputDecoration.hintStyle.color, series::withOpacity(fg, 0.6));
        // The extensions are replaced by the navigation appearance alone.
        EXPECT_FALSE(t.notesStyle.has_value());
        ASSERT_TRUE(t.navigationAppearance.has_value());
        EXPECT_EQ(t.navigationAppearance->dark, dark);
    }
}

TEST(GlassForegroundTest, FollowsItsSurroundingsWhenTheyChange) {
    Surroundings s(Brightness::Light, false);
    auto* label = new QLabel(QStringLiteral("ラベル"));
    auto* foreground = new GlassForeground(label, s.inner);
    ASSERT_FALSE(foreground->dark());

    // The glass beneath turns dark.
    series::SeriesTheme::setDarkBackdrop(s.inner, true);
    // No turn() comes before these checks: a new darkness on the glass has to reach the foreground
    // and its palette within the setDarkBackdrop call.
    EXPECT_TRUE(foreground->dark());
    EXPECT_TRUE(GlassForeground::darkBackdropOf(label));
    EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), 0xFFFFFFFFu);

    // Moved out of any glass, into a dark theme installed after it was built.
    auto* other = new QWidget(s.window.get());
    // The new parent is a child of the window and not of the inner widget, so the dark mark set
    // above is no longer among the ancestors. The light theme of the window decides, which gives
    // false.
    foreground->setParent(other);
    EXPECT_FALSE(foreground->dark());
    series::SeriesTheme::install(other, themeOf(Brightness::Dark));
    turn();
    EXPECT_TRUE(foreground->dark());
    EXPECT_TRUE(GlassForeground::darkBackdropOf(label));
}

TEST(NotesCardSurfaceTest, LookByRadiusDarknessAndSheet) {
    // Rows one and five differ in the sheet flag alone, radius 16 on dark glass, so the loss of
    // shadow and border in row five is due to the sheet and not to the radius. Rows three and four
    // lose them through radius 0.
    const struct {
        const char* name;
        qreal radius;
        bool dark;
        bool sheet;
        bool shadow;
        int shadowAlpha;
        bool border;
        // Compared only where border is true. As ARGB, 0x4D is 77 of 255, about 30 percent white
        // on dark glass, and 0xE6 is 230, about 90 percent on light.
        QRgb borderColor;
    } cases[] = {
        {"rounded, dark glass", 16, true, false, true, 77, true, 0x4DFFFFFF},
        {"rounded, light glass", 16, false, false, true, 36, true, 0xE6FFFFFF},
        {"full screen, dark", 0, true, false, false, 0, false, 0},
        {"full screen, light", 0, false, false, false, 0, false, 0},
        {"in a form sheet", 16, true, true, false, 0, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = NotesCardSurface::lookFor(c.radius, false, c.dark, c.sheet, Qt::black);
        EXPECT_EQ(look.flat, c.sheet);
        EXPECT_EQ(look.shadow, c.shadow);
        EXPECT_EQ(look.border, c.border);
        if (c.shadow) {
            EXPECT_EQ(look.shadowColor.alpha(), c.shadowAlpha);
            EXPECT_EQ(look.shadowOffset, QPointF(0, 8));
            EXPECT_EQ(look.shadowBlur, 28);
        }
        if (c.border) {
            EXPECT_EQ(look.borderColor.rgba(), c.borderColor);
        }
        if (!c.sheet) {
            EXPECT_EQ(look.sigma, 30);
            EXPECT_EQ(look.gradient, series::seriesNotesGlassGradient(c.dark));
        }
    }
    // The second argument of lookFor, false in the table, reaches the gradient as its second
    // argument.
    EXPECT_EQ(NotesCardSurface::lookFor(16, true, true, false, Qt::black).gradient,
              series::seriesNotesGlassGradient(true, true));
}

TEST(NotesCardSurfaceTest, FindsGlassSheetAndRadiusInPlace) {
    // Over light glass in a dark theme the card is light: the glass decides, not the theme.
    Surroundings s(Brightness::Dark, false);
    auto* card = new NotesCardSurface(16, false, s.inner);
    card->resize(200, 120);
    card->show();
    EXPECT_FALSE(card->dark());
    ASSERT_NE(card->shadow(), nullptr);
    // 36 is the alpha of the light row in the table above; 77 would mean that the dark theme had
    // won over the light glass.
    EXPECT_EQ(card->shadow()->style().color.alpha(), 36);

    // Radius 0 drops the shadow.
    card->setRadius(0);
    EXPECT_EQ(card->shadow(), nullptr);
    EXPECT_FALSE(card->look().border);

    // Inside a form sheet it is flat in the sheet's colour (black in a dark theme).
    auto* sheet = new QWidget(s.window.get());
    // The sheet hangs from the window, beside the light glass and not under it. No colour is given
    // here, so the flat fill checked below has to come from the window's dark theme.
    NotesFormSheetScope::provide(sheet, std::nullopt);
    auto* sheetCard = new NotesCardSurface(16, false, sheet);
    EXPECT_TRUE(NotesCardSurface::insideFormSheet(sheetCard));
    EXPECT_TRUE(sheetCard->look().flat);
    EXPECT_EQ(sheetCard->look().flatFill, QColor(Qt::black));
    EXPECT_EQ(sheetCard->shadow(), nullptr);
    // A flat card blurs nothing: it keeps no backdrop to be captured for.
    EXPECT_EQ(sheetCard->backdrop(), nullptr);
    ASSERT_NE(card->backdrop(), nullptr);
    EXPECT_EQ(card->backdrop()->sigma(), 30);
}

TEST(GlassCapsuleTest, LookByDarknessAndSolid) {
    const struct {
        bool dark;
        bool solid;
        // Alpha 0x3D is 61 and 0x1A is 26, the numbers the next test reads from a live capsule.
        // They depend on the darkness and not on solid.
        QRgb shadow;
    } cases[] = {{true, false, 0x3D26394E}, {false, false, 0x1A26394E}, {true, true, 0x3D26394E}, {false, true, 0x1A26394E}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "dark " << c.dark << " solid " << c.solid);
        const auto look = GlassCapsule::lookFor(c.dark, c.solid);
        EXPECT_EQ(look.shadowColor.rgba(), c.shadow);
        EXPECT_EQ(look.shadowOffset, QPointF(0, 4));
        EXPECT_EQ(look.shadowBlur, 16);
        EXPECT_EQ(look.border.rgba(), 0x618CA0B8u);
        if (c.solid) {
            EXPECT_EQ(look.solidFill.rgba(), c.dark ? 0xFF181818u : 0xFFFFFFFFu);
        } else {
            EXPECT_EQ(look.gradient, notesGlassGradient(c.dark));
        }
    }
}

TEST(GlassCapsuleTest, AsksTheBackdropUnlessToldAndCutsTheRadius) {
    Surroundings s(Brightness::Light, true);
    auto* capsule = new GlassCapsule(999, std::nullopt, false, s.inner);
    capsule->resize(200, 44);
    capsule->show();
    EXPECT_TRUE(capsule->dark());
    // The radius is cut to half the height: 44 / 2 = 22, not 999. The shadow has to take the cut
    // value as well, or its shape would not match the capsule.
    EXPECT_EQ(capsule->effectiveRadius(), 22);
    EXPECT_EQ(capsule->shadow()->style().radius, 22);
    EXPECT_EQ(capsule->shadow()->style().color.alpha(), 61);
    // A told darkness wins over the dark glass still beneath, and the shadow changes with it at
    // once, from alpha 61 to 26.
    capsule->setDark(false);
    EXPECT_FALSE(capsule->dark());
    EXPECT_EQ(capsule->shadow()->style().color.alpha(), 26);
    // Told nothing again, it follows the glass when that changes.
    capsule->setDark(std::nullopt);
    series::SeriesTheme::setDarkBackdrop(s.inner, false);
    EXPECT_FALSE(capsule->dark());
    // Light is also what the capsule was last told, so the check just above would pass if the old
    // value had stuck. Turning the glass dark again settles that it is being followed.
    series::SeriesTheme::setDarkBackdrop(s.inner, true);
    EXPECT_EQ(capsule->shadow()->style().color.alpha(), 61);
}

TEST(NotesCardThemeTest, DarknessFromTheFlagElseTheGlass) {
    // A set flag wins over glass, and glass wins over the theme. A flag of false differs from no
    // flag: over dark glass in a light theme the first gives light, the second dark.
    const struct {
        const char* name;
        Brightness theme;
        std::optional<bool> glass;
        std::optional<bool> flag;
        bool expected;
    } cases[] = {
        {"light theme", Brightness::Light, std::nullopt, std::nullopt, false},
        {"dark theme", Brightness::Dark, std::nullopt, std::nullopt, true},
        {"dark glass in a light theme", Brightness::Light, true, std::nullopt, true},
        {"told light over dark glass", Brightness::Light, true, false, false},
        {"told dark in a light theme", Brightness::Light, std::nullopt, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Surroundings s(c.theme, c.glass);
        auto* label = new QLabel(QStringLiteral("カード"));
        auto* card = new NotesCardTheme(label, c.flag, s.inner);
        EXPECT_EQ(card->dark(), c.expected);
        const series::Theme t = series::Theme::of(label);
        EXPECT_EQ(t.isDark(), c.expected);
        EXPECT_EQ(t.colorScheme.onSurface, c.expected ? 0xFFFFFFFFu : 0xFF14212Cu);
        EXPECT_EQ(t.colorScheme.surface, c.expected ? 0xFF101010u : 0xFFFFFFFFu);
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), c.expected ? 0xFFFFFFFFu : 0xFF14212Cu);
        // Settings colours inside follow the card's darkness.
        EXPECT_EQ(settingsCanvas(label), c.expected ? 0xFF000000u : 0xFFF2F2F7u);
    }
}

TEST(NotesCardThemeTest, CardThemeControlsAndFields) {
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        const series::Theme t = NotesCardTheme::themeFor(themeOf(Brightness::Light), dark);
        const QRgb fg = dark ? 0xFFFFFFFF : 0xFF14212C;
        ASSERT_TRUE(t.switchTheme.has_value());
        EXPECT_EQ(*t.switchTheme, series::SeriesColors::switches(dark ? Brightness::Dark : Brightness::Light));
        EXPECT_EQ(t.textTheme.bodyLarge.color, fg);
        EXPECT_EQ(t.iconTheme.color, fg);
        EXPECT_EQ(t.textButton.foreground, fg);
        EXPECT_EQ(t.filledButton.minimumSize, QSizeF(44, 48));
        EXPECT_EQ(t.inputDecoration.fillColor, dark ? 0x382E3540u : 0x45FFFFFFu);
        EXPECT_EQ(t.inputDecoration.contentPadding, QMarginsF(16, 14, 16, 14));
        ASSERT_TRUE(t.inputDecoration.enabledBorder.has_value());
        EXPECT_EQ(t.inputDecoration.enabledBorder->radius, 22);
        EXPECT_EQ(t.inputDecoration.enabledBorder->color, series::withOpacity(fg, 0.18));
        ASSERT_TRUE(t.inputDecoration.focusedBorder.has_value());
        EXPECT_EQ(t.inputDecoration.focusedBorder->width, 1.4);
        EXPECT_EQ(t.inputDecoration.focusedBorder->color, series::SeriesColors::kPrimary);
        // On dark the hint is white at 0xB3, 179 of 255 or about 70 percent, not the 60 percent
        // used on light, so one opacity cannot serve both.
        EXPECT_EQ(t.inputDecoration.hintStyle.color, dark ? 0xB3FFFFFFu : series::withOpacity(fg, 0.6));
        // The application's dark adjustments come last.
        EXPECT_EQ(t.colorScheme.onSurfaceVariant, dark ? 0xBDFFFFFFu : fg);
    }
}

TEST(GroupedSettingsStyleTest, ColoursByTheme) {
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        Surroundings s(b);
        const bool dark = b == Brightness::Dark;
        EXPECT_EQ(settingsCanvas(s.inner), dark ? 0xFF000000u : 0xFFF2F2F7u);
        EXPECT_EQ(settingsGroupColor(s.inner), dark ? 0xFF1C1C1Eu : 0xFFFFFFFFu);
    }
}

TEST(SelectionSurfaceTest, DrawsNothingInsideTheSelectionToolbar) {
    Surroundings s(Brightness::Dark);
    auto* toolbar = new QWidget(s.inner);
    auto* free = new SelectionSurface(new QLabel(QStringLiteral("A")), true, s.inner);
    auto* inToolbar = new SelectionSurface(new QLabel(QStringLiteral("B")), true, toolbar);
    // The mark comes after the surface is built, so a surface has to notice a scope that appears
    // above it later; the turn() gives it one pass of the event loop to do so.
    SelectionToolbarScope::mark(toolbar);
    turn();
    EXPECT_FALSE(SelectionToolbarScope::inside(free));
    EXPECT_TRUE(SelectionToolbarScope::inside(inToolbar));
    EXPECT_FALSE(free->look().plain);
    EXPECT_TRUE(inToolbar->look().plain);
    EXPECT_EQ(inToolbar->shadow(), nullptr);
    EXPECT_NE(free->shadow(), nullptr);
}

TEST(SelectionSurfaceTest, LookAndShapeByThemeAndCircle) {
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        Surroundings s(b);
        const bool dark = b == Brightness::Dark;
        const QRgb onSurface = themeOf(b).colorScheme.onSurface;
        auto* label = new QLabel(QStringLiteral("選択"));
        auto* surface = new SelectionSurface(label, false, s.inner);
        surface->resize(120, 44);
        surface->show();
        const auto look = surface->look();
        EXPECT_EQ(look.fill.rgba(), dark ? 0xFF181818u : 0xFFFFFFFFu);
        EXPECT_EQ(look.border.rgba(), series::withOpacity(onSurface, 0.18));
        EXPECT_EQ(look.shadowColor.rgba(), 0x33000000u);
        EXPECT_EQ(surface->shadow()->style().offset, QPointF(0, 3));
        EXPECT_EQ(surface->shadow()->style().blur, 10);
        EXPECT_EQ(surface->shadow()->style().radius, 18);
        EXPECT_EQ(surface->shadow()->style().rect, surface->outline().boundingRect());
        EXPECT_EQ(label->palette().color(QPalette::WindowText).rgba(), onSurface);
        EXPECT_EQ(series::Theme::of(label).iconTheme.size, 22);
        // A circle is as wide as the shorter side, centred.
        surface->setCircle(true);
        // The sides are 120 and 44, so the circle is 44 wide and starts at (120 - 44) / 2 = 38.
        // Its radius is 44 / 2 = 22 in place of 18, and the shadow has to follow both changes
        // without a resize.
        EXPECT_EQ(surface->outline().boundingRect(), QRectF(38, 0, 44, 44));
        EXPECT_EQ(surface->shadow()->style().radius, 22);
        EXPECT_EQ(surface->shadow()->style().rect, surface->outline().boundingRect());
    }
}

TEST(NotesPageSurfaceTest, CanvasColourUnderAFullAreaCard) {
    for (Brightness b : {Brightness::Light, Brightness::Dark}) {
        Surroundings s(b);
        auto* content = new QLabel(QStringLiteral("ログイン"));
        auto* page = new NotesPageSurface(content, s.inner);
        page->resize(360, 640);
        page->show();
        turn();
        const bool dark = b == Brightness::Dark;
        EXPECT_EQ(page->child(), content);
        EXPECT_EQ(page->cardSurface()->radius(), 0);
        EXPECT_FALSE(page->cardSurface()->neutral());
        EXPECT_EQ(page->cardSurface()->geometry(), QRect(0, 0, 360, 640));
        EXPECT_EQ(page->cardTheme()->dark(), dark);
        EXPECT_EQ(settingsCanvas(page->canvas()), dark ? 0xFF000000u : 0xFFF2F2F7u);
        // The content lies over the card.
        EXPECT_EQ(content->geometry(), QRect(0, 0, 360, 640));
        // Qt keeps sibling widgets in children() in stacking order, lowest first, so a higher
        // index means painted later. If the content were no direct child of the canvas, indexOf
        // would give -1 and the check would fail.
        EXPECT_GT(page->canvas()->children().indexOf(content), page->canvas()->children().indexOf(page->cardSurface()));
        EXPECT_EQ(content->palette().color(QPalette::WindowText).rgba(), dark ? 0xFFFFFFFFu : 0xFF14212Cu);
    }
}

TEST(NotesGlassBackdropTest, BlursAtSigma30UnderItsChild) {
    auto* child = new QLabel(QStringLiteral("サイドバー"));
    NotesGlassBackdrop backdrop(child);
    backdrop.resize(280, 600);
    EXPECT_EQ(backdrop.backdrop()->sigma(), 30);
    EXPECT_EQ(backdrop.child(), child);
    EXPECT_EQ(child->parentWidget(), &backdrop);
}

namespace {

// Vertical black and white stripes, 8 px each.
class Stripes : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // Each round moves 16 px and paints the first 8 black; the other 8 keep the white of the
        // fill above. Seen sharp, any 16 px hold both extremes, 0 and 255.
        for (int x = 0; x < width(); x += 16)
            painter.fillRect(x, 0, 8, height(), Qt::black);
    }
};

class GlassBlurTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& scheduler = series::BackdropScheduler::instance();
        idle_ = scheduler.idleInterval();
        scheduler.setIdleInterval(0);
        scheduler.dropCaches();
        scheduler.resetCounters();
    }
    // Only the interval is put back. Caches and counters keep what the test left, and the next
    // SetUp of this fixture clears them.
    void TearDown() override { series::BackdropScheduler::instance().setIdleInterval(idle_); }
    // The first pass delivers pending show, move and paint events, so that flush() works on the
    // current geometry; the second delivers what the flush has posted. Read images and counters
    // only after this.
    static void settle() {
        QApplication::processEvents();
        series::BackdropScheduler::instance().flush();
        QApplication::processEvents();
    }

private:
    int idle_ = 0;
};

}  // namespace

TEST_F(GlassBlurTest, SurfacesShowTheBlurredStripesAndMoveWithoutBlurringAgain) {
    // Each glass surface over stripes inside one whole-window layer: the stripes come
    // through blurred to an even grey, and moving the surfaces only samples another part
    // of the same blurred image.
    QWidget window;
    window.resize(480, 360);
    series::SeriesTheme::install(&window, themeOf(Brightness::Light));
    auto* stripes = new Stripes(&window);
    stripes->setGeometry(window.rect());
    auto* layer = new QWidget(&window);
    layer->setGeometry(window.rect());
    series::SeriesBackdrop::markStratum(layer);
    series::ShadowRegistration::markHost(layer);
    QList<QWidget*> surfaces{new GlassCapsule(999, std::nullopt, false, layer), new NotesCardSurface(16, false, layer),
                             new NotesBubbleSurface(QStringLiteral("top"), QPointF(60, 0), std::nullopt, nullptr, layer),
                             new NotesGlassBackdrop(nullptr, layer)};
    // Tops at 10, 98, 186 and 274: each surface is 80 high with a gap of 8, and the last ends at
    // 354, inside the window's 360.
    int y = 10;
    for (QWidget* s : surfaces) {
        s->setGeometry(40, y, 240, 80);
        y += 88;
    }
    window.show();
    settle();
    const auto before = series::BackdropScheduler::instance().counters();
    // Without at least one capture here, the equal counters at the end would also hold for
    // surfaces that never blur.
    EXPECT_GE(before.captures, 1u);

    for (QWidget* s : surfaces) {
        SCOPED_TRACE(s->metaObject()->className());
        // Well inside the glass (the bubble's body starts 20 px in).
        // What the window shows there: the stripes beneath and the glass over them.
        const QImage image = window.grab(QRect(s->mapTo(&window, QPoint()), s->size())).toImage();
        int low = 255, high = 0;
        // Row 40 is the middle of the 80 px height, and 120 px across cover seven and a half
        // stripe pairs, so sharp stripes would give high - low of 255 against the limit of 40.
        for (int x = 60; x < 180; ++x) {
            const int v = qGray(image.pixel(x, 40));
            low = std::min(low, v);
            high = std::max(high, v);
        }
        EXPECT_LT(high - low, 40) << "stripes come through unblurred";
    }

    // Ten steps of 7 px take each surface from x 40 to 110, its right edge to 350 of 480. As 7 is
    // no multiple of the 16 px stripe pattern, every step lies over a different part of it.
    for (int step = 0; step < 10; ++step) {
        for (QWidget* s : surfaces)
            s->move(s->x() + 7, s->y());
        // Handled at each step, so that a capture or blur caused by a single move would be counted
        // and not be merged into one for the final position.
        QApplication::processEvents();
    }
    settle();
    const auto after = series::BackdropScheduler::instance().counters();
    EXPECT_EQ(after.captures, before.captures);
    EXPECT_EQ(after.blurs, before.blurs);
}
