/*
 * Drives swipe-to-delete rows with scripted mouse input, direct drags and an accessibility action,
 * and checks how far they open, when they commit and how they end. A swipe opens a row and names
 * it in the shared owner text; release then closes it, leaves it open or commits it. A delete is
 * followed in the order swipe(), settle(), answer(), because the slide is advanced by hand. The
 * fixture counts delete calls per id and keeps their promises, so a test chooses when and how a
 * deletion ends.
 */
#include "library/AnimatedNoteGrid.h"
#include "library/LibrarySwipeDelete.h"
#include "shell/ObservableText.h"

#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"
#include "engine/Futures.h"

#include <QAccessible>
#include <QHash>
#include <QPromise>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace notes;
using series::testing::PointerScript;
using testing_support::turnEventLoop;

namespace {

// Rows of a list grid, 400 wide and 96 high, sharing one owner; each row's delete
// operation answers through a promise the test holds.
class SwipeRows : public ::testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        window_->resize(400, 300);
        owner_ = new ObservableText(window_.get());
        first_ = addRow(QStringLiteral("a"), 0);
        second_ = addRow(QStringLiteral("b"), 108);
        window_->show();
    }

    // A delete still waiting is answered with false first, so its future isn't left open when the
    // rows go; the isFinished() check skips promises that were already answered. The event loop
    // turns last, while driver_ and the promises still exist.
    void TearDown() override {
        for (auto& pending : pending_) {
            if (!pending->future().isFinished()) {
                pending->addResult(false);
                pending->finish();
            }
        }
        window_.reset();
        turnEventLoop();
    }

    LibrarySwipeDelete* addRow(const QString& id, int top) {
        auto* content = new QWidget;
        auto* row = new LibrarySwipeDelete(
            id, owner_,
            [this, id] {
                ++deletes_[id];
                auto promise = std::make_shared<QPromise<bool>>();
                promise->start();
                pending_.push_back(promise);
                return promise->future();
            },
            content, true, window_.get());
        row->setGeometry(0, top, 400, 96);
        return row;
    }

    // Answers the latest delete. A failed ASSERT here returns from this helper alone, so the
    // calling test records the failure and runs on.
    void answer(bool went) {
        ASSERT_FALSE(pending_.empty());
        pending_.back()->addResult(went);
        pending_.back()->finish();
        turnEventLoop();
    }

    // A leftward (negative dx) or rightward mouse swipe from the middle of the row.
    void swipe(LibrarySwipeDelete* row, double dx, bool release = true) {
        PointerScript script(row, PointerScript::Route::Window);
        const QPointF from(300, 48);
        script.mousePress(from);
        // dx is spread over four moves 16 ms apart: -100 goes through x 275, 250, 225 and 200.
        // Without the release the button stays down, so a row can be read in the middle of a drag.
        for (int step = 1; step <= 4; ++step) {
            script.wait(16);
            script.mouseMove(from + QPointF(dx * step / 4, 0));
        }
        if (release) {
            script.wait(16);
            script.mouseRelease(from + QPointF(dx, 0));
        }
        turnEventLoop();
    }

    void settle(int ms = LibrarySwipeDelete::kSettleMs) {
        driver_.advanceInSteps(ms);
        turnEventLoop();
    }

    testing_support::ManualAnimationDriver driver_;
    testing_support::HapticsCounterReset haptics_;
    std::unique_ptr<QWidget> window_;
    ObservableText* owner_ = nullptr;
    LibrarySwipeDelete* first_ = nullptr;
    LibrarySwipeDelete* second_ = nullptr;
    QHash<QString, int> deletes_;
    std::vector<std::shared_ptr<QPromise<bool>>> pending_;
};

}  // namespace

TEST_F(SwipeRows, ShortSwipeSlidesBackAndLongSwipeCommits) {
    EXPECT_DOUBLE_EQ(first_->threshold(), 96);

    // 60 is under the threshold of 96, so release slides the row back. The row keeps ownership
    // until the slide ends, which is why the owner is still "a" before settle().
    swipe(first_, -60);
    EXPECT_EQ(owner_->value(), QStringLiteral("a"));
    settle();
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
    EXPECT_EQ(deletes_.value("a"), 0);
    EXPECT_FALSE(owner_->value().has_value());

    swipe(first_, -100);
    EXPECT_TRUE(first_->committing());
    settle(LibrarySwipeDelete::kDragOutMs);
    EXPECT_DOUBLE_EQ(first_->reveal(), 412);  // out of the row, the capsule fills it
    EXPECT_EQ(deletes_.value("a"), 1);
    answer(true);
    EXPECT_FALSE(first_->committing());
    EXPECT_DOUBLE_EQ(first_->reveal(), 412);
}

// Drags of 8 and 42 open the row to 50: the capsule is 50 - 8 = 42 wide, starts at x 358 and
// leaves 4 free above and below, while the content moves left by the full 50. At exactly 8 the
// width would be 0, and the capsule stays hidden.
TEST_F(SwipeRows, CapsuleShowsAboveEightAndIsEightNarrowerThanTheReveal) {
    first_->dragBy(-8);
    EXPECT_FALSE(first_->capsule()->isVisible());
    first_->dragBy(-42);
    ASSERT_TRUE(first_->capsule()->isVisible());
    EXPECT_EQ(first_->capsule()->geometry(), QRect(400 - 42, 4, 42, 88));
    EXPECT_EQ(first_->content()->geometry(), QRect(-50, 0, 400, 96));
    EXPECT_EQ(first_->capsule()->toolTip(), QStringLiteral("削除"));
    EXPECT_EQ(first_->capsule()->objectName(), QStringLiteral("swipe-delete-capsule-a"));

    // Reveal is held between 0 and 412, the row's width plus 12, however large the drag.
    first_->dragBy(-100000);
    EXPECT_DOUBLE_EQ(first_->reveal(), 412);
    first_->dragBy(100000);
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
}

// The click marks passing 96 in either direction: 90 to 100 gives the first, 100 to 120 none, and
// 120 back to 90 the second.
TEST_F(SwipeRows, EachCrossingOfTheThresholdClicksOnce) {
    using series::HapticKind;
    first_->dragBy(-90);
    EXPECT_EQ(series::SeriesHaptics::count(HapticKind::SelectionClick), 0);
    first_->dragBy(-10);  // 100
    EXPECT_EQ(series::SeriesHaptics::count(HapticKind::SelectionClick), 1);
    first_->dragBy(-20);  // 120
    EXPECT_EQ(series::SeriesHaptics::count(HapticKind::SelectionClick), 1);
    first_->dragBy(30);  // 90
    EXPECT_EQ(series::SeriesHaptics::count(HapticKind::SelectionClick), 2);
}

TEST_F(SwipeRows, RightwardSwipeLeavesAClosedRowAndMovesAnOpenOneBack) {
    swipe(first_, 40);
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
    EXPECT_FALSE(first_->dragging());
    EXPECT_FALSE(owner_->value().has_value());

    // Released exactly on the threshold the row stays open.
    swipe(first_, -96);
    settle();
    EXPECT_DOUBLE_EQ(first_->reveal(), 96);
    EXPECT_FALSE(first_->committing());
    EXPECT_EQ(owner_->value(), QStringLiteral("a"));

    swipe(first_, 30, false);
    EXPECT_DOUBLE_EQ(first_->reveal(), 66);
}

// Ownership moves while the second row is still being dragged, and the first closes in response.
// The second isn't released, so it stays at 20 while the first slides from 96 to 0.
TEST_F(SwipeRows, SwipingASecondRowClosesTheFirst) {
    swipe(first_, -96);
    ASSERT_DOUBLE_EQ(first_->reveal(), 96);
    swipe(second_, -20, false);
    EXPECT_EQ(owner_->value(), QStringLiteral("b"));
    settle();
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
    EXPECT_DOUBLE_EQ(second_->reveal(), 20);
}

TEST_F(SwipeRows, TapOnOpenContentClosesAndTapOnCapsuleCommits) {
    int contentClicks = 0;
    struct Clicks : QObject {
        int* count;
        explicit Clicks(int* c) : count(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress)
                ++*count;
            return false;
        }
    } clicks(&contentClicks);
    swipe(first_, -96);
    ASSERT_DOUBLE_EQ(first_->reveal(), 96);
    // Installed after the swipe, so that the swipe's own press can't be counted.
    first_->content()->installEventFilter(&clicks);
    // With 96 revealed the capsule covers x 312 to 400, so a tap at 100 falls on the shifted
    // content and one at 360 on the capsule.
    PointerScript(first_, PointerScript::Route::Window).tap(PointerScript::Kind::Mouse, QPointF(100, 48));
    turnEventLoop();
    settle();
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
    EXPECT_EQ(contentClicks, 0);
    EXPECT_EQ(deletes_.value("a"), 0);

    swipe(first_, -96);
    PointerScript(first_, PointerScript::Route::Window).tap(PointerScript::Kind::Mouse, QPointF(360, 48));
    turnEventLoop();
    EXPECT_TRUE(first_->committing());
    settle(LibrarySwipeDelete::kDragOutMs);
    EXPECT_EQ(deletes_.value("a"), 1);
}

// A false answer ends the commit, slides the row from 412 back to 0 and clears the owner, so the
// same row can be swiped again for the failing operation.
TEST_F(SwipeRows, RefusedOrFailedDeleteSlidesBackAndGivesUpOwnership) {
    swipe(first_, -100);
    settle(LibrarySwipeDelete::kDragOutMs);
    answer(false);
    EXPECT_FALSE(first_->committing());
    settle();
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
    EXPECT_FALSE(owner_->value().has_value());

    // An operation that fails counts as a refusal.
    first_->setOnDelete([] {
        QPromise<bool> promise;
        promise.start();
        // The exception is stored before finish(), so the row receives a future that has already
        // failed and no answer() is needed.
        promise.setException(std::make_exception_ptr(std::runtime_error("disk")));
        promise.finish();
        return promise.future();
    });
    swipe(first_, -100);
    settle(LibrarySwipeDelete::kDragOutMs);
    turnEventLoop();
    EXPECT_FALSE(first_->committing());
    settle();
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
}

TEST_F(SwipeRows, DisabledRowsShowOnlyTheirContentAndSnapShut) {
    swipe(first_, -96);
    ASSERT_TRUE(first_->capsule()->isVisible());
    // No settle() follows, because disabling shuts an open row at once. After that neither a swipe
    // past the threshold nor a direct commit() may start a delete.
    first_->setSwipeEnabled(false);
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
    EXPECT_FALSE(first_->capsule()->isVisible());
    EXPECT_FALSE(first_->contentShield()->isVisible());

    swipe(first_, -120);
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
    EXPECT_EQ(deletes_.value("a"), 0);
    first_->commit();
    EXPECT_FALSE(first_->committing());
}

TEST_F(SwipeRows, ReducedMotionJumps) {
    testing_support::ReducedMotionScope reduced;
    swipe(first_, -60);
    turnEventLoop();
    EXPECT_DOUBLE_EQ(first_->reveal(), 0);
}

TEST_F(SwipeRows, TheGridsEnabledTestIsAskedAtEveryPointerDown) {
    // Captured by reference below, so changing it later changes the answer without a call on the
    // row: the press of the second swipe asks again and finds true.
    bool allowed = false;
    NoteGridSwipeRow gridRow;
    gridRow.id = QStringLiteral("c");
    gridRow.owner = owner_;
    gridRow.content = new QWidget;
    gridRow.onDelete = [this] {
        ++deletes_["c"];
        return engine::readyFuture(true);
    };
    gridRow.enabled = [&allowed] { return allowed; };
    LibrarySwipeDelete* row = LibrarySwipeDelete::forGridRow(gridRow, window_.get());
    row->setGeometry(0, 216, 400, 96);
    row->show();
    EXPECT_FALSE(row->isSwipeEnabled());

    swipe(row, -120);
    settle();
    EXPECT_DOUBLE_EQ(row->reveal(), 0);
    EXPECT_EQ(deletes_.value("c"), 0);

    allowed = true;
    swipe(row, -120);
    settle(LibrarySwipeDelete::kDragOutMs);
    EXPECT_EQ(deletes_.value("c"), 1);
}

// The action is listed while the row may commit and disappears once it is committing, so a second
// delete isn't offered. doAction() ends like a long swipe, with the drag-out and one call of the
// operation.
TEST_F(SwipeRows, TheRowOffersTheDeleteActionWhileItMayCommit) {
    QAccessibleInterface* row = QAccessible::queryAccessibleInterface(first_);
    ASSERT_NE(row, nullptr);
    ASSERT_NE(row->actionInterface(), nullptr);
    EXPECT_TRUE(row->actionInterface()->actionNames().contains(QStringLiteral("削除")));
    row->actionInterface()->doAction(QStringLiteral("削除"));
    EXPECT_TRUE(first_->committing());
    EXPECT_FALSE(row->actionInterface()->actionNames().contains(QStringLiteral("削除")));
    settle(LibrarySwipeDelete::kDragOutMs);
    EXPECT_EQ(deletes_.value("a"), 1);

    QAccessibleInterface* capsule = QAccessible::queryAccessibleInterface(first_->capsule());
    ASSERT_NE(capsule, nullptr);
    EXPECT_EQ(capsule->role(), QAccessible::Button);
    EXPECT_EQ(capsule->text(QAccessible::Name), QStringLiteral("削除"));
}
