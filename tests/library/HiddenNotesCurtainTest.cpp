// The curtain over a page, on a gate of the test's own with an authenticator the test
// answers by hand.

#include "library/HiddenNotesCurtain.h"
#include "library/HiddenNotesLockCard.h"

#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesActionButton.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace notes;
using testing_support::drainPostedEvents;
using testing_support::waitUntil;

namespace {

// Member order carries the lifetimes: prompts is built before the gate whose authenticator writes
// into it, and the curtain, declared after the gate, is destroyed before the gate it was given.
class HiddenNotesCurtainTest : public testing::Test {
protected:
    HiddenNotesCurtainTest() {
        NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
        page = new QLineEdit();
        page->setObjectName(QStringLiteral("page"));
        curtain = std::make_unique<HiddenNotesCurtain>(page, gate);
        curtain->resize(800, 600);
        curtain->show();
        // The first test checks hasFocus(), and Qt gives keyboard focus only inside the active
        // window, so the constructor waits for activation before a test body starts.
        curtain->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(curtain.get()));
        drainPostedEvents();
    }

    // Every request leaves one unanswered promise in prompts. The vector's size therefore counts
    // the requests, and a test answers the latest with finishWith(prompts.back(), ...).
    HiddenNotesAccess::Authenticate authenticator() {
        return [this] {
            auto prompt = engine::startedPromise<bool>();
            prompts.push_back(prompt);
            return prompt->future();
        };
    }

    // Rebuilds wait for the end of a frame: let them land.
    void settle() { drainPostedEvents(); }

    std::vector<std::shared_ptr<QPromise<bool>>> prompts;
    HiddenNotesAccess gate{authenticator()};
    QLineEdit* page;
    std::unique_ptr<HiddenNotesCurtain> curtain;
    // Serves purely as an identity: its address is the key passed to protect() and release().
    QObject screen;
};

TEST_F(HiddenNotesCurtainTest, ShowsThePageUnchangedUntilAProtectedScreenIsLocked) {
    EXPECT_FALSE(curtain->covering());
    EXPECT_TRUE(page->isEnabled());
    QTest::mouseClick(page, Qt::LeftButton);
    EXPECT_TRUE(page->hasFocus());

    // Protection starts only after the click has focused the page, so the later hasFocus() check
    // proves that the focus was taken away.
    gate.protect(&screen);
    settle();
    EXPECT_TRUE(curtain->covering());
    EXPECT_FALSE(page->isEnabled());
    EXPECT_FALSE(page->hasFocus());
    EXPECT_EQ(curtain->layer()->geometry(), curtain->rect());

    HiddenNotesLockCard* card = curtain->card();
    EXPECT_LE(card->width(), HiddenNotesLockCard::kMaxWidth);
    EXPECT_EQ(card->geometry().center().x(), curtain->rect().center().x());
    EXPECT_EQ(card->title()->text(), QStringLiteral("非表示"));
    EXPECT_EQ(card->message()->text(), QStringLiteral("ノートを表示するには、生体認証が必要です。"));
    EXPECT_EQ(card->unlockButton()->text(), QStringLiteral("認証して開く"));
    EXPECT_TRUE(card->unlockButton()->hasLeadingIcon());
    EXPECT_EQ(card->closeButton()->text(), QStringLiteral("閉じる"));
    EXPECT_FALSE(card->error()->isVisible());
    EXPECT_FALSE(card->progress()->isVisible());

    // A click anywhere lands on the layer, never on the page.
    QWidget* hit = curtain->childAt(QPoint(10, 10));
    ASSERT_NE(hit, nullptr);
    // The topmost widget near the corner may be the layer itself or one of its children; both keep
    // the click off the page.
    EXPECT_TRUE(hit == curtain->layer() || curtain->layer()->isAncestorOf(hit));
}

TEST_F(HiddenNotesCurtainTest, TheButtonUnlocksOnceAndTheCurtainLifts) {
    gate.protect(&screen);
    settle();
    NotesActionButton* unlock = curtain->card()->unlockButton();
    QTest::mouseClick(unlock, Qt::LeftButton);
    settle();
    // An ASSERT, because prompts.back() on an empty vector is undefined behaviour.
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(unlock->text(), QStringLiteral("認証中…"));
    EXPECT_FALSE(unlock->isEnabled());
    EXPECT_FALSE(curtain->card()->closeButton()->isEnabled());

    // A second tap while the prompt is open does nothing.
    QTest::mouseClick(unlock, Qt::LeftButton);
    // Runs posted work first, so a second request that arrived late would be counted too.
    settle();
    EXPECT_EQ(prompts.size(), 1u);

    engine::finishWith(prompts.back(), true);
    ASSERT_TRUE(waitUntil([&] { return !curtain->covering(); }));
    EXPECT_TRUE(page->isEnabled());
}

TEST_F(HiddenNotesCurtainTest, AFailedUnlockShowsItsReasonBelowTheButtons) {
    gate.protect(&screen);
    settle();
    QTest::mouseClick(curtain->card()->unlockButton(), Qt::LeftButton);
    // The promise finishes normally with false, which is a refused authentication and not an
    // exception; that is the case in which kNotPassed is expected.
    engine::finishWith(prompts.back(), false);
    ASSERT_TRUE(waitUntil([&] { return curtain->card()->error()->isVisible(); }));
    HiddenNotesLockCard* card = curtain->card();
    EXPECT_EQ(card->error()->text(), HiddenNotesAccess::kNotPassed);
    // QRect::bottom() is top + height - 1. A button at top 100 with height 40 has bottom 139, so
    // an error line starting at 140 passes and one starting beside the button fails.
    EXPECT_GE(card->error()->geometry().top(), card->closeButton()->geometry().bottom());
    EXPECT_LE(card->error()->geometry().bottom(), card->height());
    EXPECT_TRUE(card->unlockButton()->isEnabled());
    EXPECT_EQ(card->unlockButton()->text(), QStringLiteral("認証して開く"));
}

TEST_F(HiddenNotesCurtainTest, CloseSavesTheScreensAndLiftsTheCurtain) {
    // The close button runs this callback. It releases the screen itself, which is why the count
    // falls to 0 and the curtain lifts without any prompt being answered.
    gate.protect(&screen, [this] {
        gate.release(&screen);
        return engine::readyFuture(true);
    });
    settle();
    QTest::mouseClick(curtain->card()->closeButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !curtain->covering(); }));
    EXPECT_EQ(gate.protectedCount(), 0);
    EXPECT_TRUE(page->isEnabled());
}

}  // namespace
