/*
 * Tests form sheets: which route they use, where they are laid out, how they move and how they
 * end. The fixture supplies a window with a page at rest and a manual clock, so each test sets the
 * media if it needs to, shows a sheet from the page, and advances the clock before reading
 * geometry. Results arrive through a future that is checked after an event loop turn. Later tests
 * cover the helpers on plain widgets without a navigator: settings sizes, colours, page motion and
 * the captured header scroll.
 */
#include "design/FormSheetFixture.h"
#include "design/NotesFormSheet.h"
#include "design/NotesSheetDrag.h"
#include "corvelle_ui/NavigatorFixture.h"
#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesRouteHost.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

using namespace notes;
using notes::testing::Block;
using notes::testing::FormSheetFixture;
using series::SeriesMedia;
using series::SeriesRoute;
using series::SeriesScope;
using testing_support::ManualAnimationDriver;
using testing_support::turnEventLoop;

namespace {

// The shortest side is 800, above the 600 limit, so sheets open as centred dialogs by default.
class FormSheetTest : public FormSheetFixture {
protected:
    FormSheetTest() : FormSheetFixture(QSize(1280, 800)) {}
};

// The shortest side is 480, so the same calls give bottom sheets.
class PhoneSheetTest : public FormSheetFixture {
protected:
    PhoneSheetTest() : FormSheetFixture(QSize(480, 900)) {}
};

}  // namespace

// The layout test: the shortest side of the media decides, 600 and above is wide.
struct LayoutCase {
    // Floating point, because 599.9 must be told apart from 600.
    QSizeF size;
    // Asks for a bottom sheet even where the window is wide.
    bool bottomOnWide;
    bool sheet;  // a bottom sheet rather than the centred dialog
};

TEST_F(FormSheetTest, TheShortestSideOfTheWindowChoosesDialogOrSheet) {
    // A width that is not a number must not count as short: with a height of 300 the result is
    // still the dialog.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const LayoutCase cases[] = {
        {{1280, 800}, false, false}, {{480, 900}, false, true},   {{600, 1000}, false, false},
        {{599.9, 1000}, false, true}, {{1000, 599.9}, false, true}, {{nan, 300}, false, false},
        {{1280, 800}, true, true},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 bottomOnWide %3").arg(c.size.width()).arg(c.size.height()).arg(c.bottomOnWide).toStdString());
        setMedia(c.size);
        // The route is built but not pushed, so the unique_ptr owns it and no sheet is shown.
        std::unique_ptr<SeriesRoute> route(notesFormSheetRoute(pageContent, [] { return new Block; }, true, c.bottomOnWide));
        // A phone is judged by the media alone. The last case gets a sheet by request and still is
        // not a phone.
        EXPECT_EQ(notesPhone(pageContent), c.sheet && !c.bottomOnWide);
        EXPECT_EQ(qobject_cast<series::SeriesBottomSheetRoute*>(route.get()) != nullptr, c.sheet);
        EXPECT_EQ(qobject_cast<series::SeriesDialogRoute*>(route.get()) != nullptr, !c.sheet);
        EXPECT_EQ(route->settings().barrierColor, notesModalScrim(false));
        EXPECT_TRUE(route->settings().barrierDismissible);
    }
}

// The clock is read at 1, 160 and 320 ms: start, half time and end.
TEST_F(FormSheetTest, OnAWideWindowTheDialogSlidesUpFromOnePageBelowOver320Milliseconds) {
    QWidget* inner = nullptr;
    showNotesFormSheet(pageContent, [&] { return inner = new Block; });
    SeriesRoute* route = sheetRoute();
    ASSERT_TRUE(qobject_cast<series::SeriesDialogRoute*>(route));
    QWidget* sheet = route->content();
    driver.advanceBy(1);
    EXPECT_GT(sheet->y(), 780);  // one page height below its place
    driver.advanceBy(159);
    EXPECT_GT(sheet->y(), 0);
    // Less than 200 of 800 px left at half time means more than three quarters of the way is done;
    // linear motion would leave 400.
    EXPECT_LT(sheet->y(), 200);  // ease-out: most of the way at half time
    driver.advanceBy(160);
    EXPECT_EQ(sheet->geometry(), QRect(0, 0, 1280, 800));
    // Inside: the scope without an inset, a drag surface and a scroll surface.
    ASSERT_TRUE(inner);
    EXPECT_TRUE(NotesFormSheetScope::of(inner));
    // A wide dialog has a scope but no bottom inset value, unlike the phone sheet, whose scope
    // carries one.
    EXPECT_FALSE(NotesFormSheetScope::find(inner)->value().bottomInset.has_value());
    EXPECT_TRUE(NotesSheetDragSurface::of(inner));
    EXPECT_TRUE(series::SeriesHeaderScroll::of(inner));
}

TEST_F(FormSheetTest, UnderReducedMotionTheDialogDoesNotMoveButTheBarrierStillFades) {
    testing_support::ReducedMotionScope reduced;
    showNotesFormSheet(pageContent, [] { return new Block; });
    SeriesRoute* route = sheetRoute();
    driver.advanceBy(1);
    // The content is in place after the first millisecond, whereas the barrier still takes its 320
    // ms.
    EXPECT_EQ(route->content()->y(), 0);
    auto host = qobject_cast<series::SeriesRouteHost*>(route->host());
    ASSERT_TRUE(host);
    EXPECT_LT(host->barrierOpacity(), 0.5);
    driver.advanceBy(320);
    EXPECT_DOUBLE_EQ(host->barrierOpacity(), 1.0);
}

TEST_F(PhoneSheetTest, APhoneSheetFillsTheWindowBelowAGapWithRoundedTopCorners) {
    // The media is set before opening: a top padding of 20 plus the 12 px gap puts the sheet at y
    // = 32, with 868 px of height left.
    setMedia(QSizeF(480, 900), QMarginsF(0, 20, 0, 34));
    open();
    QWidget* box = findKeyed("notes-form-sheet");
    QWidget* shape = findKeyed("notes-form-sheet-shape");
    ASSERT_TRUE(box && shape);
    EXPECT_EQ(box->geometry(), QRect(0, 20 + 12, 480, 900 - 32));
    EXPECT_EQ(shape->size(), box->size());
    // The content reaches the sheet's edges except at the two top corners.
    const QImage image = testing_support::renderToImage(window.get());
    // Takes coordinates within the sheet; 32 is the sheet's top in the window.
    const auto red = [&](int x, int y) { return image.pixelColor(x, 32 + y) == QColor(Qt::red); };
    EXPECT_FALSE(red(1, 1));
    EXPECT_FALSE(red(478, 1));
    // The arc's centre is (32, 32), so this point is about 36.9 px away from it, beyond the
    // radius. The point (40, 1) lies past the arc on the straight edge.
    EXPECT_FALSE(red(8, 4));      // outside the radius-32 arc
    EXPECT_TRUE(red(40, 1));
    EXPECT_TRUE(red(1, 40));
    EXPECT_TRUE(red(478, 40));
    EXPECT_TRUE(red(1, 866));     // square bottom corners
    EXPECT_TRUE(red(478, 866));
    // The media below the gap has no top padding; the scope carries the bottom padding.
    EXPECT_EQ(SeriesMedia::of(content).padding.top(), 0.0);
    EXPECT_EQ(NotesFormSheetScope::bottomInsetOf(content), 34.0);
    EXPECT_EQ(notesSheetCenterCompensation(content), 0.0);
}

TEST_F(FormSheetTest, BottomOnWideGivesASheetAtMost960WideInTheMiddle) {
    open({.bottomOnWide = true});
    QWidget* box = findKeyed("notes-form-sheet");
    ASSERT_TRUE(box);
    // 1280 - 960 leaves 320, or 160 on each side; the height is 800 less the 12 px gap.
    EXPECT_EQ(box->geometry(), QRect(160, 12, 960, 788));
}

// Centred content corrects its centre for a bottom safe area taken away between the sheet
// and itself.
TEST_F(PhoneSheetTest, CenterCompensationIsHalfTheBottomInsetAlreadyTakenAway) {
    setMedia(QSizeF(480, 900), QMarginsF(0, 0, 0, 34));
    QWidget* probe = nullptr;
    QWidget* bare = nullptr;
    showNotesFormSheet(pageContent, [&] {
        auto column = new QWidget;
        bare = new QWidget(column);
        // The safe area takes the bottom padding away from the probe, while its sibling still sees
        // all 34. Half of what was taken, 17, is the probe's correction.
        auto safe = new NotesSafeArea(probe = new QWidget, Qt::BottomEdge, {}, column);
        (void)safe;
        return column;
    });
    driver.advanceBy(400);
    EXPECT_EQ(notesSheetCenterCompensation(bare), 0.0);
    EXPECT_EQ(notesSheetCenterCompensation(probe), 17.0);
    EXPECT_EQ(notesSheetCenterCompensation(pageContent), 0.0);  // outside any sheet
}

TEST_F(FormSheetTest, CenterCompensationIsZeroInAWideDialog) {
    setMedia(QSizeF(1280, 800), QMarginsF(0, 0, 0, 34));
    open();
    // No sheet inset is left to correct for, although the window itself has a bottom padding of
    // 34.
    EXPECT_EQ(notesSheetCenterCompensation(content), 0.0);
    EXPECT_EQ(NotesFormSheetScope::bottomInsetOf(content), 0.0);  // the safe area took it
}

TEST_F(PhoneSheetTest, TheFutureEndsWithThePoppedValueOrNothingWhenDismissed) {
    QWidget* made = nullptr;
    auto typed = showNotesFormSheetFor<int>(pageContent, [&] { return made = new Block; });
    driver.advanceBy(400);
    // Any widget inside the sheet can pop it; the value travels to the typed future, which
    // finishes after an event loop turn.
    EXPECT_TRUE(notesPopSheet(made, 7));
    turnEventLoop();
    ASSERT_TRUE(typed.isFinished());
    EXPECT_EQ(typed.result(), std::optional<int>(7));
    // Lets the first sheet finish leaving before the next one opens.
    driver.advanceBy(400);

    auto dismissed = open();
    // With no top padding the barrier is visible only in the 12 px gap, so the click must land
    // there.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(240, 5));  // the barrier above the sheet
    turnEventLoop();
    ASSERT_TRUE(dismissed.isFinished());
    // A dismissal ends the future with an invalid QVariant, which tells it apart from a popped
    // value.
    EXPECT_FALSE(dismissed.result().isValid());
}

// Header drags through scripted pointer input, released at a distance and a speed.
struct HeaderRelease {
    qreal distance;
    // Duration of the whole drag; together with the distance it sets the release speed.
    qint64 ms;
    bool dismisses;
};

// Either rule can dismiss: more than 72 px at any speed, or a fast release that has gone more than
// 12 px. At 50 px/s, 72 px stays and 73 px goes; 13 px at 1000 px/s goes, while 12 px at 2000 px/s
// stays.
TEST_F(PhoneSheetTest, HeaderDragReleasesDismissOnlyBeyondTheirThresholds) {
    const HeaderRelease cases[] = {
        {72, 1440, false}, {73, 1460, true},  // 50 px/s: by distance alone
        {13, 13, true},                       // 1000 px/s
        {12, 6, false},                       // 2000 px/s, too short
    };
    for (const HeaderRelease& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 px in %2 ms").arg(c.distance).arg(c.ms).toStdString());
        QWidget* header = nullptr;
        auto future = showNotesFormSheet(pageContent, [&] {
            auto body = new Block;
            header = new QWidget(body);
            header->setGeometry(0, 0, 480, 72);
            NotesSheetDragHeader::attach(header);
            return body;
        });
        driver.advanceBy(400);
        SeriesRoute* route = sheetRoute();
        // Maps a fixed window point into the header on each call, because the header moves with
        // the sheet during the drag. Row 50 is 38 px into a sheet that starts at 12, so the press
        // falls inside the 72 px header.
        const auto finger = [&](qreal dy) { return QPointF(header->mapFrom(window.get(), QPoint(240, 50))) + QPointF(0, dy); };
        using Kind = series::testing::PointerScript::Kind;
        series::testing::PointerScript script(header);
        script.press(Kind::Touch, finger(0));
        const qint64 start = script.time();
        // Eight even steps keep the speed nearly constant up to the release. Times are whole
        // milliseconds rounded down: for 13 ms they are 1, 3, 4, 6, 8, 9, 11 and 13.
        for (int i = 1; i <= 8; ++i) {
            script.setTime(start + c.ms * i / 8);
            script.moveTo(Kind::Touch, finger(c.distance * i / 8));
        }
        script.release(Kind::Touch, finger(c.distance));
        turnEventLoop();
        EXPECT_EQ(future.isFinished(), c.dismisses);
        EXPECT_EQ(route->isActive(), !c.dismisses);
        if (!c.dismisses) {
            // A sheet that stayed is popped by hand, so that the next case again starts with the
            // page on top.
            navigator->popRoute(route);
            turnEventLoop();
        }
        driver.advanceBy(400);
    }
}

TEST_F(PhoneSheetTest, ASheetThatIsNotDismissibleIgnoresHeaderDragsAndBarrierTaps) {
    // 100 of padding plus the 12 px gap puts the sheet at 112, so the click at row 50 hits the
    // barrier.
    setMedia(QSizeF(480, 900), QMarginsF(0, 100, 0, 0));  // a barrier strip above the sheet
    QWidget* header = nullptr;
    auto future = showNotesFormSheet(
        pageContent,
        [&] {
            auto body = new Block;
            header = new QWidget(body);
            header->setGeometry(0, 0, 480, 72);
            NotesSheetDragHeader::attach(header);
            return body;
        },
        {.dismissible = false});
    driver.advanceBy(400);
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(240, 50));
    using Kind = series::testing::PointerScript::Kind;
    series::testing::PointerScript script(header);
    // 300 px is far beyond the 72 px that would dismiss an ordinary sheet, yet the offset must
    // stay at zero.
    script.drag(Kind::Touch, QPointF(240, 30), QPointF(240, 330), 10, 100);
    EXPECT_EQ(NotesSheetDragSurface::of(header)->offset(), 0.0);
    // Escape is a third way out that must be closed as well.
    QTest::keyClick(window.get(), Qt::Key_Escape);
    turnEventLoop();
    EXPECT_FALSE(future.isFinished());
    EXPECT_TRUE(sheetRoute());
}

// The window is wide, so a bottom sheet here shows that this kind does not follow the shortest
// side.
TEST_F(FormSheetTest, TheAuthenticationSheetIsABottomSheetThatOnlyAPreviewMayDismiss) {
    for (bool preview : {false, true}) {
        SCOPED_TRACE(preview ? "preview" : "login");
        showNotesAuthenticationSheet(pageContent, [] { return new Block; }, preview);
        SeriesRoute* route = sheetRoute();
        ASSERT_TRUE(qobject_cast<series::SeriesBottomSheetRoute*>(route));
        EXPECT_EQ(route->settings().barrierDismissible, preview);
        // Clears the sheet, so that sheetRoute() in the next round finds the new one.
        navigator->removeRoute(route);
        turnEventLoop();
    }
}

TEST_F(FormSheetTest, TheScrollFractionFollowsTheSheetsDirectScroller) {
    QScrollArea* list = nullptr;
    showNotesFormSheet(pageContent, [&] {
        list = new QScrollArea;
        auto tall = new QWidget;
        tall->setFixedSize(400, 3000);
        list->setWidget(tall);
        return list;
    });
    driver.advanceBy(400);
    series::ObservableReal* fraction = series::SeriesHeaderScroll::of(list);
    ASSERT_TRUE(fraction);
    // The fraction is the scroll offset over 24 px, capped at 1: 6 gives 0.25 and 200 still gives
    // 1. The last steps go back up to show that it also falls.
    const std::pair<int, double> steps[] = {{12, 0.5}, {24, 1.0}, {200, 1.0}, {6, 0.25}, {0, 0.0}};
    for (auto [offset, expected] : steps) {
        list->verticalScrollBar()->setValue(offset);
        EXPECT_DOUBLE_EQ(fraction->value(), expected) << offset;
    }
}

// The height is the window less the keyboard less 96, held between 160 and 660. So 700 with a
// keyboard of 300 gives 304, 700 with 600 would give 4 and is raised to 160, and 756 meets the
// upper limit exactly.
TEST(NotesFormSheetSizes, SettingsSheetHeightIsTheWindowLess96WithinLimits) {
    const struct {
        double height, keyboard, expected;
    } cases[] = {{200, 0, 160}, {700, 0, 604}, {1000, 0, 660}, {700, 300, 304}, {700, 600, 160}, {756, 0, 660}};
    for (const auto& c : cases)
        EXPECT_EQ(notesSettingsSheetHeightFor(c.height, c.keyboard), c.expected) << c.height << " " << c.keyboard;

    // The widget overload reads the same height from the media provided on the widget.
    QWidget window;
    SeriesMedia media;
    media.size = QSizeF(1000, 700);
    SeriesScope<SeriesMedia>::provide(&window, media);
    EXPECT_EQ(notesSettingsSheetHeight(&window), 604.0);
}

TEST(NotesFormSheetSizes, TheSettingsCardIsFixedOnWideWindowsAndFreeOnPhones) {
    QWidget window;
    SeriesMedia media;
    media.size = QSizeF(1280, 800);
    auto scope = SeriesScope<SeriesMedia>::provide(&window, media);
    auto child = new QWidget;
    auto card = new NotesSettingsCardSize(child, &window);
    window.show();
    card->resize(1000, 780);
    // The child is centred in the card: (1000 - 540) / 2 is 230 and (780 - 660) / 2 is 60.
    EXPECT_EQ(child->geometry(), QRect(230, 60, 540, 660));
    media.size = QSizeF(400, 800);
    // The new media makes the window a phone, and the resize that follows lays the child out over
    // the whole card.
    scope->setValue(media);
    card->resize(400, 780);
    EXPECT_EQ(child->geometry(), QRect(0, 0, 400, 780));
}

TEST(NotesFormSheetColours, SheetColourAndScrimFollowTheTheme) {
    EXPECT_EQ(notesFormSheetColor(true), QColor(Qt::black));
    EXPECT_EQ(notesFormSheetColor(false), QColor(Qt::white));
    // The veil takes the colour opposite to the sheet's, and the white one is fainter than the
    // black.
    EXPECT_EQ(notesModalScrim(true), QColor(255, 255, 255, 18));
    EXPECT_EQ(notesModalScrim(false), QColor(0, 0, 0, 36));
}

TEST(NotesSheetPageMotionTest, TheShiftMovesTheChildWithoutResizingIt) {
    QWidget window;
    auto child = new QWidget;
    auto motion = new NotesSheetPageMotion(child, 0, &window);
    motion->resize(400, 300);
    int resizes = 0;
    // Counts resizes and layout requests sent to the child. It returns false, so the events still
    // reach the child.
    struct Counter : QObject {
        int* count;
        explicit Counter(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest)
                ++*count;
            return false;
        }
    } counter(&resizes);
    // Installed after the motion got its size, so the first layout of the child is not counted.
    child->installEventFilter(&counter);
    // The shift is a fraction of the 400 px width, so 0.5 is 200 px to the right and -1 is a full
    // page to the left.
    for (auto [shift, x] : {std::pair{0.5, 200}, {-1.0, -400}, {0.25, 100}}) {
        motion->setShift(shift);
        EXPECT_EQ(child->geometry(), QRect(x, 0, 400, 300)) << shift;
    }
    EXPECT_EQ(resizes, 0);
}

TEST(CaptureNotesHeaderScroll, ContentMovedElsewhereKeepsTheSheetsFraction) {
    NotesSheetScrollSurface surface;
    auto inside = new QWidget(&surface);
    QWidget elsewhere;
    QWidget* same = captureNotesHeaderScroll(inside, &elsewhere);
    EXPECT_EQ(same, &elsewhere);
    // The very same fraction object is handed on, not a copy, so the moved content keeps following
    // the sheet's scroller.
    EXPECT_EQ(series::SeriesHeaderScroll::of(&elsewhere), surface.fraction());
    QWidget outside, other;
    // With no scroll surface around the source there is nothing to hand on, and the target stays
    // without a fraction.
    captureNotesHeaderScroll(&outside, &other);
    EXPECT_EQ(series::SeriesHeaderScroll::of(&other), nullptr);
}

// The popped value 3 must still arrive although the window is destroyed 50 ms into the leave
// animation, which therefore never reaches its end.
TEST_F(PhoneSheetTest, AWindowClosedWhileASheetLeavesEndsTheSheetCleanly) {
    auto future = open();
    navigator->popRoute(sheetRoute(), 3);
    driver.advanceBy(50);  // still leaving
    window.reset();
    turnEventLoop();
    ASSERT_TRUE(future.isFinished());
    EXPECT_EQ(future.result().toInt(), 3);
}

TEST_F(PhoneSheetTest, AKeyboardShrinksThePhoneSheetFromBelowOver200Milliseconds) {
    setMedia(QSizeF(480, 900));
    open();
    QWidget* box = findKeyed("notes-form-sheet");
    ASSERT_TRUE(box);
    EXPECT_EQ(box->geometry(), QRect(0, 12, 480, 888));
    // Provides new media while the sheet is open. The top stays at 12 and the height falls from
    // 888 to 900 - 12 - 300 = 588.
    setMedia(QSizeF(480, 900), {}, 300);
    driver.advanceBy(100);
    EXPECT_EQ(box->y(), 12);
    // Half way through, the height must lie strictly between both values, which rules out a jump.
    EXPECT_GT(box->height(), 588);
    EXPECT_LT(box->height(), 888);
    driver.advanceBy(100);
    EXPECT_EQ(box->geometry(), QRect(0, 12, 480, 588));
}
