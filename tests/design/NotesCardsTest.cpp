#include "corvelle_notes/design/NotesCards.h"

#include <gtest/gtest.h>

#include <string>

using notes::NotesCards;

namespace {

// Every test starts and ends with an empty slot.
class NotesCardsTest : public ::testing::Test {
protected:
    void SetUp() override { NotesCards::release(NotesCards::holder()); }
    void TearDown() override { NotesCards::release(NotesCards::holder()); }

    int first = 0, second = 0, third = 0;
    std::string log;
};

TEST_F(NotesCardsTest, SameHolderTwiceRunsNoCloseAction) {
    NotesCards::claim(&first, [this] { log += "first closed;"; });
    NotesCards::claim(&first, [this] { log += "first closed again;"; });
    EXPECT_EQ(log, "");
    EXPECT_TRUE(NotesCards::holds(&first));
}

TEST_F(NotesCardsTest, SecondHolderClosesTheFirstOnceAndTheFirstsReleaseLeavesTheSecond) {
    NotesCards::claim(&first, [this] {
        log += "first closed;";
        // The previous card closes after the new one owns the slot; its own release on
        // closing must not take the slot from the new card.
        EXPECT_TRUE(NotesCards::holds(&second));
        NotesCards::release(&first);
    });
    NotesCards::claim(&second, [this] { log += "second closed;"; });
    EXPECT_EQ(log, "first closed;");
    EXPECT_TRUE(NotesCards::holds(&second));

    NotesCards::release(&first);
    EXPECT_TRUE(NotesCards::holds(&second));
    EXPECT_EQ(NotesCards::holder(), &second);

    // The second's close action was kept: a third card closes it, once.
    NotesCards::claim(&third, nullptr);
    EXPECT_EQ(log, "first closed;second closed;");
    NotesCards::claim(&first, nullptr);
    EXPECT_EQ(log, "first closed;second closed;") << "a holder without a close action closes nothing";
}

TEST_F(NotesCardsTest, ReleaseByTheHolderEmptiesTheSlotSoTheNextClaimClosesNothing) {
    NotesCards::claim(&first, [this] { log += "first closed;"; });
    NotesCards::release(&first);
    EXPECT_EQ(NotesCards::holder(), nullptr);
    EXPECT_FALSE(NotesCards::holds(&first));
    NotesCards::claim(&second, [this] { log += "second closed;"; });
    EXPECT_EQ(log, "") << "a released card is not closed again";
}

TEST_F(NotesCardsTest, ACloseActionThatOpensAnotherCardHandsTheSlotOnAgain) {
    NotesCards::claim(&first, [this] {
        log += "first closed;";
        NotesCards::claim(&third, [this] { log += "third closed;"; });
    });
    NotesCards::claim(&second, [this] { log += "second closed;"; });
    EXPECT_EQ(log, "first closed;second closed;");
    EXPECT_TRUE(NotesCards::holds(&third));
}

}  // namespace
