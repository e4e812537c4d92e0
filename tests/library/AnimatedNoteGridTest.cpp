#include "library/AnimatedNoteGrid.h"
#include "library/LibraryNoteCard.h"
#include "model/Notebook.h"

#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QApplication>
#include <QPromise>
#include <QScrollArea>
#include <QScrollBar>

#include <gtest/gtest.h>

#include <memory>

using namespace notes;

namespace {

// A grid of plain cards in a window a little larger than the grid, so that a drop can
// land outside it. The grid is 1000 x 600 at the window's top-left: four columns of
// 210-wide cards, 56 from each side.
class GridFixture : public ::testing::Test {
protected:
    void SetUp() override {
        series::SeriesMotion::setReduced(true);  // cells jump to their places
        window = std::make_unique<QWidget>();
        window->resize(1200, 800);
        grid = new AnimatedNoteGrid(window.get());
        grid->setGeometry(0, 0, 1000, 600);
        window->show();
        config.items = {"n1", "n2", "n3", "n4", "n5", "n6"};
        config.itemBuilder = [](const QString& id) {
            auto* card = new QWidget;
            card->setObjectName("card-" + id);
            return card;
        };
        config.feedbackBuilder = [](const QString&) { return new QWidget; };
        config.onReorder = [this](const QStringList& order) {
            saved.push_back(order);
            return QtFuture::makeReadyFuture();
        };
        apply();
    }
    void TearDown() override {
        window.reset();
        series::SeriesMotion::setReduced(false);
    }

    void apply() { grid->setConfig(config); }
    // Window position of a point of a cell: (fx, fy) are fractions of its box.
    QPointF at(const QString& id, double fx = 0.5, double fy = 0.5) const {
        const QRectF box = *grid->cellTarget(id);
        return box.topLeft() + QPointF(box.width() * fx, box.height() * fy);
    }
    void settle() {
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    std::unique_ptr<QWidget> window;
    AnimatedNoteGrid* grid = nullptr;
    AnimatedNoteGridConfig config;
    std::vector<QStringList> saved;
};

}  // namespace

TEST_F(GridFixture, LaysOutCellsByArithmetic) {
    EXPECT_EQ(grid->currentLayout().columns, 4);
    EXPECT_EQ(*grid->cellTarget("n1"), QRectF(56, 12, 210, 282));
    EXPECT_EQ(*grid->cellTarget("n6"), QRectF(56 + 226, 12 + 302, 210, 282));
    EXPECT_EQ(grid->cellOf("n1")->objectName(), "grid-n1");
    // Removed ids lose their cells at once; new ones appear at their place.
    config.items = {"n6", "n7", "n1"};
    apply();
    EXPECT_EQ(grid->cellOf("n2"), nullptr);
    EXPECT_EQ(*grid->cellTarget("n7"), QRectF(56 + 226, 12, 210, 282));
    EXPECT_EQ(grid->cellOf("n7")->geometry(), QRect(56 + 226, 12, 210, 282));
}

TEST_F(GridFixture, MovesAnimateOnlyAfterALayoutChangeOrDuringADrag) {
    series::SeriesMotion::setReduced(false);
    apply();  // same inputs
    EXPECT_FALSE(grid->layoutChanged());
    EXPECT_FALSE(grid->animatesMoves());
    config.items = {"n2", "n1", "n3", "n4", "n5", "n6"};
    apply();
    EXPECT_TRUE(grid->layoutChanged());
    EXPECT_TRUE(grid->animatesMoves());
    apply();
    EXPECT_FALSE(grid->animatesMoves());
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));
    EXPECT_TRUE(grid->animatesMoves());
    grid->endDrag(at("n1"), true);
}

TEST_F(GridFixture, HoverSideFollowsTheHalfOfTheCard) {
    struct Case {
        bool list;
        double fx, fy;
        QStringList expected;
    };
    const Case cases[] = {
        {false, 0.25, 0.5, {"n1", "n4", "n2", "n3", "n5", "n6"}},
        {false, 0.75, 0.5, {"n1", "n2", "n4", "n3", "n5", "n6"}},
        {true, 0.5, 0.25, {"n1", "n4", "n2", "n3", "n5", "n6"}},
        {true, 0.5, 0.75, {"n1", "n2", "n4", "n3", "n5", "n6"}},
    };
    for (const Case& c : cases) {
        config.listLayout = c.list;
        apply();
        saved.clear();
        ASSERT_TRUE(grid->startDrag("n4", at("n4")));
        grid->dragUpdate(at("n2", c.fx, c.fy));
        ASSERT_TRUE(grid->workingOrder());
        EXPECT_EQ(*grid->workingOrder(), c.expected);
        grid->endDrag(at("n2", c.fx, c.fy));
        settle();
        ASSERT_EQ(saved.size(), 1u);
        EXPECT_EQ(saved[0], c.expected);
        EXPECT_FALSE(grid->dragging());
        EXPECT_FALSE(grid->workingOrder());
    }
}

TEST_F(GridFixture, GapsPlaceBeforeTheItemToTheirRight) {
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));
    const QRectF n3 = *grid->cellTarget("n3");
    grid->dragUpdate(QPointF(n3.left() - 8, n3.center().y()));
    EXPECT_EQ(*grid->workingOrder(), (QStringList{"n2", "n1", "n3", "n4", "n5", "n6"}));
    grid->endDrag(QPointF(n3.left() - 8, n3.center().y()), true);
}

TEST_F(GridFixture, WhereTheDropLandsDecidesWhetherTheOrderIsSaved) {
    // Outside the grid, where nothing takes it: nothing saved.
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));
    grid->dragUpdate(at("n3", 0.75));
    grid->endDrag(QPointF(1100, 700));
    settle();
    EXPECT_TRUE(saved.empty());
    EXPECT_EQ(grid->shownItems(), config.items);

    // Inside the grid but on no zone, after passing another item: the live order.
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));
    grid->dragUpdate(at("n3", 0.75));
    grid->endDrag(QPointF(20, 580));
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (QStringList{"n2", "n3", "n1", "n4", "n5", "n6"}));

    // A drag that never passed over another item saves nothing.
    saved.clear();
    ASSERT_TRUE(grid->startDrag("n2", at("n2")));
    grid->dragUpdate(at("n2", 0.6));
    grid->endDrag(at("n2", 0.6));
    settle();
    EXPECT_TRUE(saved.empty());
}

TEST_F(GridFixture, AFolderKeepsItsMiddleForItsOwnDropTarget) {
    config.items = {"n1", "folder:a", "n2"};
    int takenByFolder = 0;
    // The folder's own target: its card between the two edge strips.
    config.dropElsewhere = [&](const QString& id, QPointF at) {
        const QRectF folder = *grid->cellTarget("folder:a");
        if (!folder.adjusted(36, 0, -36, 0).contains(at))
            return false;
        EXPECT_EQ(id, "n2");
        ++takenByFolder;
        return true;
    };
    apply();
    // Over the folder's middle: no live reorder; the folder takes the drop.
    ASSERT_TRUE(grid->startDrag("n2", at("n2")));
    grid->dragUpdate(at("folder:a"));
    EXPECT_FALSE(grid->workingOrder());
    grid->dragUpdate(at("n1", 0.75));  // passes n1 first
    grid->endDrag(at("folder:a"));
    settle();
    EXPECT_EQ(takenByFolder, 1);
    EXPECT_TRUE(saved.empty());
    // Its left edge strip (36 inside the card) places before it.
    ASSERT_TRUE(grid->startDrag("n2", at("n2")));
    const QRectF folder = *grid->cellTarget("folder:a");
    grid->dragUpdate(QPointF(folder.left() + 30, folder.center().y()));
    EXPECT_EQ(*grid->workingOrder(), (QStringList{"n1", "n2", "folder:a"}));
    grid->endDrag(QPointF(folder.left() + 30, folder.center().y()));
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (QStringList{"n1", "n2", "folder:a"}));
    EXPECT_EQ(takenByFolder, 1);
}

TEST_F(GridFixture, ARebuildDuringADragKeepsTheCarriedCard) {
    ASSERT_TRUE(grid->startDrag("n2", at("n2")));
    QWidget* carried = grid->cellOf("n2")->findChild<QWidget*>("card-n2");
    QPointer<QWidget> other = grid->cellOf("n3")->findChild<QWidget*>("card-n3");
    apply();  // the screen rebuilds (a preview opened, a title changed)
    settle();
    EXPECT_EQ(grid->cellOf("n2")->findChild<QWidget*>("card-n2"), carried);
    EXPECT_TRUE(other.isNull());  // every other card was built anew
    EXPECT_TRUE(grid->dragging());
    grid->endDrag(at("n2"), true);
}

TEST_F(GridFixture, ACarriedItemThatLeavesTheViewEndsItsDrag) {
    ASSERT_TRUE(grid->startDrag("n2", at("n2")));
    grid->dragUpdate(at("n4", 0.75));
    config.items.removeOne("n2");  // trashed elsewhere meanwhile
    apply();
    EXPECT_FALSE(grid->dragging());
    EXPECT_FALSE(grid->autoScrollRunning());
    EXPECT_EQ(grid->shownItems(), config.items);
    settle();
    EXPECT_EQ(window->findChild<QWidget*>("folder-drop-plus"), nullptr);
    EXPECT_TRUE(saved.empty());
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));  // the next drag starts afresh
    grid->endDrag(at("n1"), true);
}

TEST_F(GridFixture, MovingMoreThanTwelveClosesThePreview) {
    int opened = 0, dismissed = 0;
    config.onDragStart = [&](const QString&) -> std::function<void()> {
        ++opened;
        return [&] { ++dismissed; };
    };
    apply();
    const QPointF start = at("n1");
    series::SeriesHaptics::resetCounts();
    ASSERT_TRUE(grid->startDrag("n1", start));
    EXPECT_EQ(opened, 1);
    EXPECT_EQ(series::SeriesHaptics::total(), 0);  // a notebook gives no haptic
    grid->dragUpdate(start + QPointF(8, 0));
    grid->dragUpdate(start + QPointF(4, 0));  // 12 in all: not more than 12
    EXPECT_EQ(dismissed, 0);
    grid->dragUpdate(start + QPointF(5, 0));
    EXPECT_EQ(dismissed, 1);
    grid->dragUpdate(start + QPointF(40, 0));
    EXPECT_EQ(dismissed, 1);
    EXPECT_TRUE(grid->autoScrollRunning());
    grid->endDrag(start + QPointF(40, 0));
    settle();
    EXPECT_FALSE(grid->autoScrollRunning());
    EXPECT_TRUE(saved.empty());
}

TEST_F(GridFixture, ASaveFinishingLateLeavesANewerDragAlone) {
    std::vector<std::shared_ptr<QPromise<void>>> pending;
    config.onReorder = [&](const QStringList& order) {
        saved.push_back(order);
        auto promise = std::make_shared<QPromise<void>>();
        promise->start();
        pending.push_back(promise);
        return promise->future();
    };
    apply();
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));
    grid->dragUpdate(at("n2", 0.75));
    grid->endDrag(at("n2", 0.75));
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_TRUE(grid->dragging());  // until the save completes
    EXPECT_TRUE(grid->workingOrder());

    // A newer drag starts while the save runs; the save's clean-up leaves it alone.
    ASSERT_TRUE(grid->startDrag("n3", at("n3")));
    pending[0]->finish();
    settle();
    EXPECT_EQ(grid->draggedId(), QString("n3"));
    EXPECT_TRUE(grid->lifted());
    grid->dragUpdate(QPointF(1100, 700));
    grid->endDrag(QPointF(1100, 700));
    settle();
    EXPECT_FALSE(grid->dragging());
    EXPECT_FALSE(grid->workingOrder());
    EXPECT_EQ(saved.size(), 1u);
}

TEST_F(GridFixture, PinchingPastTheMaximumStretchesElastically) {
    std::vector<double> widths;
    config.onCardWidthChanged = [&](double w) { widths.push_back(w); };
    std::vector<int> columns;
    int ends = 0;
    config.onColumnsChanged = [&](int c) { columns.push_back(c); };
    config.onPinchEnd = [&] { ++ends; };
    apply();
    ASSERT_DOUBLE_EQ(grid->currentLayout().cellWidth, 210);
    grid->pinchDown(1, QPointF(300, 300));
    grid->pinchDown(2, QPointF(400, 300));
    ASSERT_TRUE(grid->pinching());
    EXPECT_FALSE(grid->startDrag("n1", at("n1")));  // no drag during a pinch
    // 888 is the maximum; ask for 72 more.
    grid->pinchMove(2, QPointF(300 + 100 * (888.0 + 72) / 210, 300));
    ASSERT_EQ(widths.size(), 1u);
    EXPECT_DOUBLE_EQ(widths[0], 888);
    EXPECT_NEAR(grid->overshoot(), 36, 1e-9);
    EXPECT_NEAR(grid->elasticScale(), 1 + 0.22 * 36 / grid->currentLayout().cellWidth, 1e-12);
    EXPECT_TRUE(grid->currentLayout().continuous);
    EXPECT_FALSE(grid->scrollArea()->verticalScrollBar()->isEnabled());
    grid->pinchUp(2);
    EXPECT_FALSE(grid->pinching());
    EXPECT_EQ(columns, std::vector<int>{4});  // the screen stores what the last layout showed
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(grid->overshoot(), 0);
    grid->pinchUp(1);
    EXPECT_EQ(ends, 1);
}

TEST_F(GridFixture, PinchEdgeCases) {
    int steps = 0, ends = 0;
    std::vector<int> columns;
    config.onCardWidthChanged = [&](double) { ++steps; };
    config.onColumnsChanged = [&](int c) { columns.push_back(c); };
    config.onPinchEnd = [&] { ++ends; };
    apply();
    // Two fingers less than 8 apart change no size, but the end still stores the count.
    grid->pinchDown(1, QPointF(300, 300));
    grid->pinchDown(2, QPointF(305, 300));
    grid->pinchMove(2, QPointF(500, 300));
    EXPECT_EQ(steps, 0);
    grid->pinchUp(1);
    EXPECT_EQ(columns, std::vector<int>{4});
    EXPECT_EQ(ends, 1);
    grid->pinchUp(2);

    // A third finger does not restart the pinch; lifting one of three leaves it running.
    grid->pinchDown(1, QPointF(300, 300));
    grid->pinchDown(2, QPointF(400, 300));
    grid->pinchDown(3, QPointF(500, 500));
    grid->pinchMove(3, QPointF(600, 500));  // three fingers: no step
    EXPECT_EQ(steps, 0);
    grid->pinchUp(3);
    EXPECT_TRUE(grid->pinching());
    grid->pinchMove(2, QPointF(450, 300));
    EXPECT_EQ(steps, 1);
    EXPECT_NEAR(grid->currentLayout().askedWidth, 210 * 1.5, 1e-9);
    grid->pinchUp(2);
    EXPECT_EQ(ends, 2);
    grid->pinchUp(1);

    // No pinch in the list layout, nor during a drag.
    config.listLayout = true;
    apply();
    grid->pinchDown(1, QPointF(300, 100));
    grid->pinchDown(2, QPointF(400, 100));
    EXPECT_FALSE(grid->pinching());
    grid->pinchUp(1);
    grid->pinchUp(2);
    config.listLayout = false;
    apply();
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));
    grid->pinchDown(1, QPointF(300, 300));
    grid->pinchDown(2, QPointF(400, 300));
    EXPECT_FALSE(grid->pinching());
    grid->endDrag(at("n1"), true);
}

TEST_F(GridFixture, ListRowsSwipeWithOneOpenRow) {
    std::vector<NoteGridSwipeRow> rows;
    config.listLayout = true;
    config.items.clear();
    for (int i = 1; i <= 12; ++i)
        config.items << QString("n%1").arg(i);
    config.items << "folder:f";
    config.canSwipe = [](const QString& id) { return id != "n3"; };
    config.onSwipeTrash = [](const QString&) { return QtFuture::makeReadyFuture(true); };
    config.swipeRow = [&](const NoteGridSwipeRow& row) {
        rows.push_back(row);
        auto* wrap = new QWidget;
        row.content->setParent(wrap);
        return wrap;
    };
    apply();
    ASSERT_EQ(rows.size(), 12u);  // the folder row is not wrapped
    EXPECT_EQ(rows[0].owner, grid->openSwipeRow());
    EXPECT_TRUE(rows[0].enabled());
    EXPECT_FALSE(rows[2].enabled());
    EXPECT_TRUE(rows[0].onDelete().result());
    EXPECT_EQ(grid->cellOf("n1")->findChild<QWidget*>("library-swipe-n1") != nullptr, true);
    // The row keeps a stable box of the row's width and 96 high.
    EXPECT_EQ(grid->cellOf("n1")->findChild<QWidget*>("library-swipe-n1")->size(), QSize(888, 96));
    EXPECT_EQ(grid->currentLayout().pitch, 108);

    // Scrolling closes the open row; so does an update that no longer holds it.
    grid->openSwipeRow()->setValue(QString("n2"));
    grid->scrollArea()->verticalScrollBar()->setValue(50);
    EXPECT_FALSE(grid->openSwipeRow()->value());
    grid->openSwipeRow()->setValue(QString("n2"));
    apply();
    EXPECT_EQ(grid->openSwipeRow()->value(), QString("n2"));
    config.items.removeOne("n2");
    rows.clear();
    apply();
    EXPECT_FALSE(grid->openSwipeRow()->value());
    // A drag disables the swipe and closes any open row.
    grid->openSwipeRow()->setValue(QString("n1"));
    ASSERT_TRUE(grid->startDrag("n4", at("n4")));
    EXPECT_FALSE(grid->openSwipeRow()->value());
    EXPECT_FALSE(rows[0].enabled());
    grid->endDrag(at("n4"), true);
    settle();
    EXPECT_TRUE(rows[0].enabled());
}

TEST_F(GridFixture, DragNearTheEdgesScrolls) {
    for (int i = 7; i <= 40; ++i)
        config.items << QString("n%1").arg(i);
    apply();
    QScrollBar* bar = grid->scrollArea()->verticalScrollBar();
    ASSERT_GT(bar->maximum(), 0);
    ASSERT_TRUE(grid->startDrag("n1", at("n1")));
    grid->dragUpdate(QPointF(500, 600 - 32));  // halfway into the bottom band
    grid->autoScrollTick();
    EXPECT_EQ(bar->value(), 6);
    grid->dragUpdate(QPointF(500, 700));  // below the grid: full speed
    grid->autoScrollTick();
    EXPECT_EQ(bar->value(), 18);
    grid->dragUpdate(QPointF(500, 10));
    for (int i = 0; i < 5; ++i)
        grid->autoScrollTick();
    EXPECT_EQ(bar->value(), 0);  // never above the top
    grid->endDrag(QPointF(500, 10), true);
}

TEST_F(GridFixture, TheCarriedCopyShowsAPlusOverAFolderRow) {
    ObservableText hover;
    config.dropHover = &hover;
    apply();
    ASSERT_TRUE(grid->startDrag("n2", at("n2"), QPointF(20, 30)));
    auto* plus = window->findChild<QWidget*>("folder-drop-plus");
    ASSERT_TRUE(plus);
    QWidget* copy = plus->parentWidget();
    EXPECT_EQ(copy->size(), QSize(210 + 24, 282 + 24));
    EXPECT_EQ(copy->pos(), (at("n2") - QPointF(20, 30) - QPointF(12, 12)).toPoint());
    EXPECT_TRUE(grid->lifted());
    EXPECT_TRUE(grid->cellOf("n2")->testAttribute(Qt::WA_TransparentForMouseEvents));
    hover.setValue(QString("n2"));
    const QImage shot = copy->grab().toImage();
    // The badge's green at its centre: 6 outside the card's top-right corner, 30 across.
    const QPoint centre(12 + 210 + 6 - 15, 12 - 6 + 15);
    EXPECT_EQ(shot.pixelColor(centre + QPoint(-8, -8)).rgb() & 0xFFFFFF, 0x2EB872u);
    grid->endDrag(at("n2"), true);
    settle();
    EXPECT_FALSE(grid->cellOf("n2")->testAttribute(Qt::WA_TransparentForMouseEvents));
}

TEST_F(GridFixture, ALongPressOfThreeHundredFiftyStartsTheDrag) {
    series::testing::ManualGestureTimers timers;
    QString started;
    config.onDragStart = [&](const QString& id) -> std::function<void()> {
        started = id;
        return {};
    };
    apply();
    series::testing::PointerScript script(window.get(), series::testing::PointerScript::Route::Window);
    const QPointF p = at("n3");
    script.press(series::testing::PointerScript::Kind::Touch, p);
    script.wait(340);
    timers.advance(340);
    EXPECT_TRUE(started.isEmpty());
    script.wait(10);
    timers.advance(10);
    EXPECT_EQ(started, "n3");
    EXPECT_EQ(grid->draggedId(), QString("n3"));
    script.moveTo(series::testing::PointerScript::Kind::Touch, at("n1", 0.25));
    EXPECT_EQ(*grid->workingOrder(), (QStringList{"n3", "n1", "n2", "n4", "n5", "n6"}));
    script.release(series::testing::PointerScript::Kind::Touch, at("n1", 0.25));
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (QStringList{"n3", "n1", "n2", "n4", "n5", "n6"}));
}

// The library's own cards take their taps through the pointer stream, so a mouse held on
// one still lifts it, and a quick click still opens it.
TEST_F(GridFixture, AMouseHeldOnALibraryCardDragsItAndAClickOpensIt) {
    series::testing::ManualGestureTimers timers;
    QStringList opened;
    config.itemBuilder = [&opened](const QString& id) {
        LibraryNoteCardOptions options;
        options.notebook = std::make_shared<Notebook>(id);
        options.onTap = [&opened, id] { opened << id; };
        return new LibraryNoteCard(options);
    };
    apply();
    using Kind = series::testing::PointerScript::Kind;
    series::testing::PointerScript script(window.get(), series::testing::PointerScript::Route::Window);
    script.press(Kind::Mouse, at("n2"));
    script.wait(40);
    script.release(Kind::Mouse, at("n2"));
    settle();
    EXPECT_EQ(opened, QStringList{"n2"});

    script.press(Kind::Mouse, at("n3"));
    script.wait(350);
    timers.advance(350);
    EXPECT_EQ(grid->draggedId(), QString("n3"));
    script.moveTo(Kind::Mouse, at("n1", 0.25));
    script.release(Kind::Mouse, at("n1", 0.25));
    settle();
    ASSERT_EQ(saved.size(), 1u);
    EXPECT_EQ(saved[0], (QStringList{"n3", "n1", "n2", "n4", "n5", "n6"}));
    EXPECT_EQ(opened, QStringList{"n2"});  // the hold did not also open the card
}

TEST_F(GridFixture, TwoFingersPinchInsteadOfDragging) {
    series::testing::ManualGestureTimers timers;
    int starts = 0, steps = 0, ends = 0;
    config.onDragStart = [&](const QString&) -> std::function<void()> {
        ++starts;
        return {};
    };
    config.onCardWidthChanged = [&](double) { ++steps; };
    config.onPinchEnd = [&] { ++ends; };
    apply();
    series::testing::PointerScript script(window.get(), series::testing::PointerScript::Route::Window);
    const QPointF a = at("n1"), b = at("n2");
    script.touchDown(1, a);
    script.touchDown(2, b);
    EXPECT_TRUE(grid->pinching());
    timers.advance(400);
    EXPECT_EQ(starts, 0);  // the pinch won both pointers: no long press
    script.touchMove(2, b + QPointF(60, 0));
    EXPECT_GE(steps, 1);
    EXPECT_GT(grid->currentLayout().cellWidth, 210);
    script.touchUp(2, b + QPointF(60, 0));
    script.touchUp(1, a);
    EXPECT_EQ(ends, 1);
    EXPECT_FALSE(grid->pinching());
    EXPECT_FALSE(grid->dragging());
}
