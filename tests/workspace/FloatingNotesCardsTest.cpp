/*
 * Checks the floating coach card: first the arithmetic that sizes and places it, then its life
 * inside real windows. The two table tests call plain functions. The fixture tests open a card
 * with showFloatingNotesCard and drive it through the close and move actions that its content
 * builder receives. The open card is reached through static functions of FloatingNotesCards, so
 * that state outlives a single test and the fixture has to close the card again. Results are read
 * from the returned future, the dock's pane ids, widget geometry and painted pixels.
 */
#include "workspace/FloatingNotesCards.h"

#include "workspace/EditorWorkspace.h"
#include "workspace/WorkspaceGeometry.h"

#include "WorkspaceFakePane.h"

#include "design/NotesCards.h"
#include "design/NotesResizeCorner.h"
#include "shell/HiddenNotesAccess.h"
#include "support/TestSupport.h"

#include "corvelle_ui/GlassGradient.h"
#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QPainter>
#include <QPainterPath>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitFor;
using testing_support::waitUntil;
using testing_workspace::FakePanes;

const QString kCoach = QStringLiteral("coach");
const QString kNote0 = QStringLiteral("note-0");
const QString kNote1 = QStringLiteral("note-1");

NotebookPtr makeNotebook() {
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {std::make_shared<NotePage>()}});
}

// The expected position follows from the size after limiting, not from the size asked for. The
// limits are W - 24 for the width and H - keyboard - 24 for the height, which leaves a gap of 12
// on both sides. With the keyboard at 400 the height becomes 376, so the only top left is 800 -
// 400 - 376 - 12 = 12, whatever was stored.
TEST(FloatingCardPlacementTest, ClampsTheSizeAndPlacesTheCardNearTheTopRight) {
    struct Case {
        QSizeF overlay;
        double top, keyboard;
        QSizeF size;
        std::optional<QPointF> position;
        QRectF expected;
    };
    // In the last two rows the largest left is 1280 - 420 - 12 = 848 and the largest top is 800 -
    // 620 - 12 = 168. So 2000 becomes 848, 900 becomes 168 and -50 becomes 12, while a top of 40
    // is in range and stays. In the rows 300 wide the start formula gives 300 - 276 - 16 = 8,
    // which the gap raises to 12.
    const Case cases[] = {
        // At the start: (W - width - 16, T + 80).
        {{1280, 800}, 24, 0, {420, 620}, std::nullopt, {844, 104, 420, 620}},
        // 300 wide: maxW 276 is also the lower bound.
        {{300, 800}, 0, 0, {420, 620}, std::nullopt, {12, 80, 276, 620}},
        {{300, 800}, 0, 0, {100, 620}, std::nullopt, {12, 80, 276, 620}},
        // 200 wide: maxW is 240 and the card reaches past the right edge, its left at 12.
        {{200, 800}, 0, 0, {420, 620}, std::nullopt, {12, 80, 240, 620}},
        // The keyboard takes 400: maxH = 800 - 400 - 24 = 376.
        {{1280, 800}, 0, 400, {420, 620}, QPointF(100, 100), {100, 12, 420, 376}},
        // Never below min(300, maxH), and maxH never below 260.
        {{1280, 800}, 0, 0, {420, 100}, QPointF(100, 100), {100, 100, 420, 300}},
        {{1280, 300}, 0, 0, {420, 620}, QPointF(100, 100), {100, 12, 420, 276}},
        {{1280, 250}, 0, 0, {420, 620}, QPointF(100, 100), {100, 12, 420, 260}},
        // A stored position is kept inside the edges.
        {{1280, 800}, 0, 0, {420, 620}, QPointF(-50, 900), {12, 168, 420, 620}},
        {{1280, 800}, 0, 0, {420, 620}, QPointF(2000, 40), {848, 40, 420, 620}},
    };
    for (const Case& c : cases) {
        const FloatingCardPlacement place{c.overlay, c.top, c.keyboard};
        EXPECT_EQ(place.rect(c.size, c.position), c.expected) << c.overlay.width() << " x " << c.overlay.height();
    }
}

// The answer has three states: true for the left or top edge, false for the right or bottom edge,
// and no value away from both. The band is 64 wide and includes its border, so 64 gives true and
// 1280 - 64 = 1216 gives false, while 65 and 1215 give nothing. At 1280 x 500 even a point 10 from
// the edge gives nothing, so the height counts too.
TEST(WebDockSideTest, GivesTheEdgeNearThePointOnWideScreensOnly) {
    struct Case {
        QSizeF screen;
        QPointF point;
        std::optional<bool> side;
    };
    const Case cases[] = {
        {{1280, 800}, {64, 400}, true},      {{1280, 800}, {0, 10}, true},       {{1280, 800}, {65, 400}, std::nullopt},
        {{1280, 800}, {1215, 400}, std::nullopt}, {{1280, 800}, {1216, 400}, false}, {{1280, 800}, {1280, 400}, false},
        {{1280, 500}, {10, 250}, std::nullopt},   {{1280, 500}, {1270, 250}, std::nullopt},
        // Portrait: along y.
        {{800, 1280}, {10, 640}, std::nullopt},   {{800, 1280}, {400, 60}, true},    {{800, 1280}, {400, 1220}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(webDockSide(c.screen, c.point), c.side) << c.point.x() << ", " << c.point.y();
}

// A card's content that keeps the actions it was given.
struct Content {
    FloatingCardClose close;
    FloatingCardMove move;
    int built = 0;
    // The returned function holds a pointer to this object, so a Content has to be alive when the
    // card is built. It stores the actions it is handed, which lets a test play the part of the
    // content without mouse events. If the function is not run, built stays 0 and both actions
    // stay unset.
    FloatingCardContent builder() {
        return [this](FloatingCardClose closeAction, FloatingCardMove moveAction) {
            ++built;
            close = std::move(closeAction);
            move = std::move(moveAction);
            auto* widget = new QWidget;
            widget->setObjectName(QStringLiteral("content"));
            return widget;
        };
    }
};

class FloatingNotesCardsTest : public ::testing::Test {
protected:
    // The card goes first, while the window or workspace it lies in still exists. Draining comes
    // last so that deletions posted by the earlier steps run now and do not reach into the next
    // test.
    void TearDown() override {
        FloatingNotesCards::closeAll();
        workspace.reset();
        host.reset();
        drainPostedEvents();
    }

    // A window of its own with an overlay, outside any workspace.
    QWidget& openHost(QSize size = QSize(1280, 800)) {
        // A second call replaces the window and destroys the earlier one, so a reference from an
        // earlier call must not be used after this.
        host = std::make_unique<QWidget>();
        host->resize(size);
        series::SeriesOverlay::attach(host.get());
        host->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(host.get()));
        return *host;
    }

    EditorWorkspace& openWorkspace() {
        // The workspace is given the address of access, so that member has to outlive it. The
        // drain further down lets posted work finish before a test reads panes or geometry.
        workspace = std::make_unique<EditorWorkspace>(makeNotebook(), nullptr, 0, nullptr, &access);
        workspace->resize(1000, 800);
        workspace->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(workspace.get()));
        drainPostedEvents();
        return *workspace;
    }

    // Only the widget's origin goes through the integer mapping. The local point is added
    // afterwards, so its fraction is not rounded away.
    QPointF global(QWidget& widget, QPointF local) const { return QPointF(widget.mapToGlobal(QPoint(0, 0))) + local; }

    // Declared before the workspace that takes its address. Members are destroyed in reverse
    // order, so it is still there when the workspace goes.
    HiddenNotesAccess access{[] { return engine::readyFuture(true); }};
    FakePanes panes;
    Content content;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<EditorWorkspace> workspace;
};

// The second call passes its own builder, yet only the first one runs. Both futures then wait for
// the same card, so a single close has to finish both.
TEST_F(FloatingNotesCardsTest, OpeningTwiceGivesOneCardAndOneFuture) {
    QWidget& window = openHost();
    auto* context = new QWidget(&window);
    const QFuture<void> first = showFloatingNotesCard(context, content.builder());
    Content second;
    const QFuture<void> again = showFloatingNotesCard(context, second.builder());
    EXPECT_EQ(content.built, 1);
    EXPECT_EQ(second.built, 0) << "the open card is not built again";
    EXPECT_TRUE(FloatingNotesCards::isOpen());
    FloatingNotesCard* card = FloatingNotesCards::card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->objectName(), "floating-coach-card");
    EXPECT_EQ(card->content()->objectName(), "floating-window-content-coach");
    EXPECT_EQ(card->resizeCorner()->objectName(), "coach-resize-handle");
    EXPECT_EQ(card->geometry(), QRect(1280 - 420 - 16, 80, 420, 620));
    EXPECT_EQ(card->content()->geometry(), QRect(0, 0, 420, 620));
    // The corner is 28 square and sits flush in the bottom right: 420 - 28 = 392 and 620 - 28 =
    // 592.
    EXPECT_EQ(card->resizeCorner()->geometry(), QRect(392, 592, 28, 28));
    EXPECT_EQ(series::SeriesOverlay::of(&window)->entries().size(), 1);

    content.close();
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(again.isFinished());
    EXPECT_FALSE(FloatingNotesCards::isOpen());
    content.close();  // closing a closed card does nothing
    // The card counts as closed at once, but the overlay's list is checked only after posted
    // events have run.
    drainPostedEvents();
    EXPECT_TRUE(series::SeriesOverlay::of(&window)->entries().isEmpty());
}

TEST_F(FloatingNotesCardsTest, TheCornerResizesWithinTheBoundsAndAMoveFollowsThePointer) {
    QWidget& window = openHost(QSize(1000, 700));
    (void)showFloatingNotesCard(&window, content.builder());
    FloatingNotesCard* card = FloatingNotesCards::card();
    ASSERT_TRUE(card);
    // 420 - 500 and 620 - 500 both fall below the smallest size, so the card stops at 280 x 300.
    // The last step starts from the limited size, not from the sum of the requests: 976 - 576 =
    // 400 and 676 - 276 = 400.
    card->resizeBy(QPointF(-500, -500));
    EXPECT_EQ(card->size(), QSize(280, 300));
    card->resizeBy(QPointF(5000, 5000));
    EXPECT_EQ(card->width(), 976) << "maxW = W - 24";
    EXPECT_EQ(card->height(), 676) << "maxH = H - 24";
    card->resizeBy(QPointF(-576, -276));
    EXPECT_EQ(card->size(), QSize(400, 400));

    // The position is read after the resizing, so the check covers the move alone. The card
    // follows the sum of the deltas, 30 + 10 and 20 + 0. The two pointer positions differ by (10,
    // 20) while the second delta is (10, 0), so a card placed from the positions would end
    // elsewhere.
    const QPoint before = card->pos();
    content.move(global(window, QPointF(500, 300)), QPointF(30, 20));
    content.move(global(window, QPointF(510, 320)), QPointF(10, 0));
    card->endMove();
    EXPECT_EQ(card->pos(), before + QPoint(40, 20));
    EXPECT_FALSE(card->moving());
}

// A gesture can end by release, by cancelling or by the card closing in the middle of it, and each
// of these has to let the canvas go again. A path that missed it would leave the canvas on a held
// frame after the move.
TEST_F(FloatingNotesCardsTest, AMoveHoldsTheCanvasesBeneathAndAChangeOfThemStillShows) {
    struct Case {
        const char* name;
        std::function<void(FloatingNotesCard*)> end;
    };
    const Case cases[] = {
        {"released", [](FloatingNotesCard* card) { card->endMove(); }},
        {"cancelled", [](FloatingNotesCard* card) { card->cancelMove(); }},
        {"closed", [](FloatingNotesCard* card) { card->close(); }},
    };
    for (const Case& c : cases) {
        QWidget& window = openHost();
        auto* canvas = new series::CanvasHost(&window);
        canvas->setGeometry(window.rect());
        canvas->setBackground(Qt::white);
        canvas->show();
        // The canvas is created after the overlay was attached and would lie above it as the newer
        // sibling, so the overlay's widgets are raised again.
        series::SeriesOverlay::of(&window)->raiseAll();
        (void)showFloatingNotesCard(&window, content.builder());
        FloatingNotesCard* card = FloatingNotesCards::card();
        ASSERT_TRUE(card);
        drainPostedEvents();
        EXPECT_FALSE(canvas->frameHeld()) << c.name;

        // Events are drained after each step, so the move spans several turns of the event loop
        // and the hold has to last through them.
        for (int i = 1; i <= 3; ++i) {
            content.move(global(window, QPointF(900, 200 + 4 * i)), QPointF(0, 4));
            drainPostedEvents();
        }
        EXPECT_TRUE(canvas->frameHeld()) << c.name;
        // The pane changes in the middle of the move: beneath the card and beside it.
        const QColor changed(20, 90, 160);
        canvas->setBackground(changed);
        drainPostedEvents();
        // The grab draws the canvas and not the card over it, so a pixel beneath the card can be
        // read. The canvas fills the window, so the card's geometry can be used directly as image
        // coordinates.
        const QImage shown = canvas->grab().toImage();
        EXPECT_EQ(shown.pixel(card->geometry().center()), changed.rgb()) << c.name;
        EXPECT_EQ(shown.pixel(100, 100), changed.rgb()) << c.name;

        c.end(card);
        EXPECT_FALSE(canvas->frameHeld()) << c.name;
        // After a release or a cancel the card is still open. It is closed here so that the next
        // case builds a new one in its new window instead of getting this one back.
        FloatingNotesCards::closeAll();
        host.reset();
        drainPostedEvents();
    }
}

// The card over an even grey as a move paints it, and the same glass filled directly.
QImage cardOverGrey(FloatingNotesCard* card) {
    // Empty render flags leave out the child widgets and the window background, so only the card's
    // own painting lands on the grey. The grey is opaque, so a translucent glass shows up as a
    // blended colour that can be compared.
    QImage shown(card->size(), QImage::Format_ARGB32_Premultiplied);
    shown.fill(QColor(128, 128, 128));
    card->render(&shown, QPoint(), QRegion(), QWidget::RenderFlags());
    return shown;
}

// Has to use the same size, grey, radius and antialiasing as the card's picture. Otherwise the
// points on the rounded edge would differ even with the right gradient.
QImage glassOverGrey(QSize size, bool dark) {
    QImage expected(size, QImage::Format_ARGB32_Premultiplied);
    expected.fill(QColor(128, 128, 128));
    QPainter painter(&expected);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    const QRectF area{QPointF(), QSizeF(size)};
    shape.addRoundedRect(area, FloatingNotesCard::kRadius, FloatingNotesCard::kRadius);
    painter.fillPath(shape, series::seriesNotesGlassGradient(dark, true).over(area));
    return expected;
}

TEST_F(FloatingNotesCardsTest, TheKeptGlassFollowsTheCardsSizeAndLook) {
    QWidget& window = openHost(QSize(1000, 800));
    (void)showFloatingNotesCard(&window, content.builder());
    FloatingNotesCard* card = FloatingNotesCards::card();
    ASSERT_TRUE(card);
    struct Step {
        const char* name;
        std::function<void()> change;
        bool dark;
    };
    // The steps build on each other. The card goes from 420 x 620 to 300 x 420 and then, in the
    // dark, to 500 x 520. Glass kept from an earlier step would therefore show the wrong size or
    // the wrong look, and painting twice without a change covers the reuse itself.
    const Step steps[] = {
        {"as opened", [] {}, false},
        {"painted again", [] {}, false},
        {"resized", [card] { card->resizeBy(QPointF(-120, -200)); }, false},
        {"over a dark backdrop", [&window] { series::SeriesTheme::setDarkBackdrop(&window, true); }, true},
        {"grown in the dark", [card] { card->resizeBy(QPointF(200, 100)); }, true},
        {"back in the light", [&window] { series::SeriesTheme::setDarkBackdrop(&window, false); }, false},
    };
    for (const Step& step : steps) {
        step.change();
        drainPostedEvents();
        const QImage shown = cardOverGrey(card);
        const QImage expected = glassOverGrey(card->size(), step.dark);
        const int w = card->width(), h = card->height();
        // Inside, along the gradient, on the rounded edge and outside a corner.
        const QPoint points[] = {{w / 2, h / 2}, {20, 20}, {w - 20, h - 20}, {w / 2, 0}, {2, 2}, {w - 2, h - 2}};
        for (const QPoint& at : points) {
            const QColor a = shown.pixelColor(at), b = expected.pixelColor(at);
            // The three channel differences are added up, and 3 in total is allowed for rounding
            // in the two ways of painting.
            EXPECT_LE(std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()), 3)
                << step.name << " at " << at.x() << "," << at.y();
        }
    }
}

TEST_F(FloatingNotesCardsTest, APopoverClosesOnlyACardThatWasNeverDocked) {
    QWidget& window = openHost();
    const QFuture<void> done = showFloatingNotesCard(&window, content.builder());
    int other = 0;
    // The claim is made under the address of a local variable, which serves only as an identity.
    // The card has to close inside this call, as no events are drained before the checks. The
    // release ends the claim before the variable goes out of scope.
    NotesCards::claim(&other, {});
    EXPECT_TRUE(done.isFinished());
    EXPECT_FALSE(FloatingNotesCards::isOpen());
    NotesCards::release(&other);
}

TEST_F(FloatingNotesCardsTest, ACardDocksOverAZoneAndIsPulledOutUnderThePointer) {
    EditorWorkspace& ws = openWorkspace();
    const QFuture<void> done = showFloatingNotesCard(panes[kNote0], content.builder());
    FloatingNotesCard* card = FloatingNotesCards::card();
    ASSERT_TRUE(card);
    EXPECT_EQ(card->dock(), &ws.dock());
    EXPECT_EQ(card->parentWidget(), &ws) << "in the workspace's overlay";
    // Made smaller first, to 420 - 100 = 320 by 620 - 300 = 320. This floating size has to come
    // back when the card is pulled out of the dock later.
    card->resizeBy(QPointF(-100, -300));
    ASSERT_EQ(card->size(), QSize(320, 320));

    // Released away from any zone it stays floating where it was let go.
    content.move(global(ws, QPointF(700, 200)), QPointF(-100, 0));
    EXPECT_EQ(ws.dock().draggedId(), kCoach);
    card->endMove();
    EXPECT_FALSE(card->docked());

    // Near the note's right edge it docks there.
    content.move(global(ws, QPointF(980, 400)), QPointF(1, 0));
    ASSERT_TRUE(ws.dock().proposal());
    card->endMove();
    drainPostedEvents();
    ASSERT_TRUE(card->docked());
    EXPECT_EQ(ws.dock().ids(), (QStringList{kNote0, kCoach}));
    // The dock gives the pane's rectangle in global coordinates and the card's geometry is
    // relative to the workspace, so the workspace's origin is subtracted. The aligned rectangle
    // rounds outwards to whole pixels.
    EXPECT_EQ(card->geometry(), ws.dock().paneRect(kCoach).translated(-global(ws, {})).toAlignedRect());
    EXPECT_FALSE(card->resizeCorner()->isVisible()) << "docked: no corner";
    EXPECT_LT(ws.paneFrame(kNote0)->width(), 600) << "the note gives the coach its room";

    // A popover does not close a docked card.
    int other = 0;
    NotesCards::claim(&other, {});
    EXPECT_FALSE(done.isFinished());
    NotesCards::release(&other);

    // Pulled out by its strip: the pane closes and the pointer is at (half width, 40).
    const QPointF pointer(700, 300);
    // The first move of a docked card undocks it at once, without waiting for the release. Half of
    // the width of 320 is 160, so the card lands at 700 - 160 = 540 and 300 - 40 = 260.
    content.move(global(ws, pointer), QPointF(6, 0));
    EXPECT_FALSE(ws.dock().contains(kCoach));
    EXPECT_FALSE(card->docked());
    EXPECT_TRUE(card->undocking());
    EXPECT_EQ(card->geometry(), QRect(700 - 160, 300 - 40, 320, 320)) << "at its floating size";
    // The rest of the gesture proposes nothing and its release does not dock again.
    content.move(global(ws, QPointF(980, 400)), QPointF(280, 100));
    EXPECT_FALSE(ws.dock().proposal());
    card->endMove();
    drainPostedEvents();
    EXPECT_FALSE(ws.dock().contains(kCoach));
    EXPECT_TRUE(card->resizeCorner()->isVisible());

    // Once docked, a popover leaves it open even while it floats.
    NotesCards::claim(&other, {});
    EXPECT_FALSE(done.isFinished());
    NotesCards::release(&other);
}

TEST_F(FloatingNotesCardsTest, ClosingTheNoteByItsDividerLeavesTheCoachAndClosingTheCoachLeaves) {
    series::SeriesNavigator navigator;
    navigator.resize(1000, 800);
    // An empty page lies under the workspace's route, so the workspace has somewhere to leave to
    // and one route remains at the end. Both transitions take no time.
    auto* home = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget; });
    home->settings().transitionMs = 0;
    navigator.push(home);
    // The workspace is created inside the route's builder and goes away with the route, so the
    // test watches it through a pointer that clears itself.
    QPointer<EditorWorkspace> ws;
    auto* route = new series::SeriesPageRoute([&](series::SeriesRoute&) -> QWidget* {
        ws = new EditorWorkspace(makeNotebook(), nullptr, 0, nullptr, &access);
        return ws;
    });
    route->settings().transitionMs = 0;
    const QFuture<QVariant> popped = navigator.push(route);
    navigator.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&navigator));
    drainPostedEvents();
    ASSERT_TRUE(ws);

    const QFuture<void> done = showFloatingNotesCard(panes[kNote0], content.builder());
    FloatingNotesCard* card = FloatingNotesCards::card();
    ASSERT_TRUE(card);
    content.move(global(*ws, QPointF(980, 400)), QPointF(1, 0));
    card->endMove();
    ASSERT_TRUE(ws->dock().contains(kCoach));

    waitFor(ws->closePanes({kNote0}));
    drainPostedEvents();
    EXPECT_TRUE(ws->paneIds().isEmpty());
    EXPECT_EQ(ws->dock().ids(), QStringList{kCoach});
    EXPECT_EQ(ws->selected(), "") << "no note pane, no chrome";
    EXPECT_FALSE(done.isFinished()) << "the coach stays";
    ASSERT_TRUE(card->docked());
    EXPECT_EQ(card->geometry(), QRect(0, 0, 1000, 800)) << "the coach alone fills the workspace";

    // The coach is the last pane, so closing it empties the dock and the workspace's route is
    // popped. The card's future finishes at once, while the route's end is waited for.
    content.close();
    EXPECT_TRUE(done.isFinished());
    EXPECT_TRUE(waitUntil([&] { return navigator.routes().size() == 1; })) << "the workspace leaves";
    EXPECT_TRUE(waitUntil([&] { return popped.isFinished(); }));
}

TEST_F(FloatingNotesCardsTest, ClosingACoachPaneByItsDividerClosesTheCard) {
    EditorWorkspace& ws = openWorkspace();
    const QFuture<void> done = showFloatingNotesCard(panes[kNote0], content.builder());
    FloatingNotesCard* card = FloatingNotesCards::card();
    ASSERT_TRUE(card);
    content.move(global(ws, QPointF(980, 400)), QPointF(1, 0));
    card->endMove();
    ASSERT_TRUE(ws.dock().contains(kCoach));
    // The close starts at the dock here and not at the content, and it has to reach the card's
    // future as well. The note's pane is left alone.
    waitFor(ws.closePanes({kCoach}));
    EXPECT_TRUE(done.isFinished());
    EXPECT_EQ(ws.dock().ids(), QStringList{kNote0});
    EXPECT_EQ(ws.paneIds(), QStringList{kNote0});
}

TEST_F(FloatingNotesCardsTest, TheEndOfTheWorkspaceOrOfTheOpeningViewClosesTheCard) {
    openWorkspace();
    const QFuture<void> inWorkspace = showFloatingNotesCard(panes[kNote0], content.builder());
    // The card has to end during the destruction itself, as nothing is drained before the checks.
    // The same holds below, where only the widget that opened the card is deleted and its window
    // stays.
    workspace.reset();
    EXPECT_TRUE(inWorkspace.isFinished());
    EXPECT_FALSE(FloatingNotesCards::isOpen());
    EXPECT_EQ(WorkspaceDock::current(), nullptr);

    QWidget& window = openHost();
    auto* editor = new QWidget(&window);
    Content other;
    const QFuture<void> fromEditor = showFloatingNotesCard(editor, other.builder());
    ASSERT_FALSE(fromEditor.isFinished());
    delete editor;
    EXPECT_TRUE(fromEditor.isFinished());
    EXPECT_FALSE(FloatingNotesCards::isOpen());
}

}  // namespace
}  // namespace notes
