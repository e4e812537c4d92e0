/*
 * Checks who wins a contest for one pointer, and in which order the members hear of it. The
 * members join from leaf to root and write each outcome into a shared log. A contest then goes
 * from joining through close to a decision by acceptance, rejection, sweep or cancel, and tests
 * step through that by hand.
 */
#include "corvelle_ui/gestures/GestureArena.h"

#include <QStringList>
#include <gtest/gtest.h>

using namespace series;

namespace {

struct Member : ArenaMember {
    Member(QString n, QStringList* l) : name(std::move(n)), log(l) {}
    void acceptGesture(qint64) override { *log << name + QStringLiteral(" wins"); }
    void rejectGesture(qint64) override { *log << name + QStringLiteral(" loses"); }
    QString name;
    QStringList* log;
};

class GestureArenaTest : public ::testing::Test {
protected:
    // One arena instance serves all tests, and they use the same pointer number, so a contest left
    // undecided would reach into the next test.
    GestureArena& arena = GestureArena::instance();
    // Declared before the members, which keep its address, so that it is destroyed after them.
    QStringList log;
    Member leaf{QStringLiteral("leaf"), &log};
    Member mid{QStringLiteral("mid"), &log};
    Member root{QStringLiteral("root"), &log};
    const qint64 p = 424242;

    void join(std::initializer_list<Member*> members) {
        for (Member* m : members) arena.add(p, m);
    }
};

TEST_F(GestureArenaTest, LoneMemberWinsWhenTheArenaCloses) {
    join({&leaf});
    EXPECT_TRUE(log.isEmpty());
    arena.close(p);
    EXPECT_EQ(log, QStringList{QStringLiteral("leaf wins")});
    EXPECT_FALSE(arena.hasArena(p));
}

TEST_F(GestureArenaTest, AcceptWhileOpenWinsAtClose) {
    join({&leaf, &mid, &root});
    arena.resolve(p, &mid, GestureDisposition::Accepted);
    EXPECT_TRUE(log.isEmpty());
    arena.close(p);
    // The early accept is remembered until close; then the losers are told in joining order, and
    // the winner last.
    EXPECT_EQ(log, (QStringList{QStringLiteral("leaf loses"), QStringLiteral("root loses"),
                                QStringLiteral("mid wins")}));
}

TEST_F(GestureArenaTest, RejectionsLeaveTheLastMemberTheWinner) {
    join({&leaf, &mid});
    arena.close(p);
    EXPECT_TRUE(log.isEmpty());
    // After close, a rejection takes effect at once, and the one member that remains wins without
    // having accepted.
    arena.resolve(p, &leaf, GestureDisposition::Rejected);
    EXPECT_EQ(log, (QStringList{QStringLiteral("leaf loses"), QStringLiteral("mid wins")}));
}

TEST_F(GestureArenaTest, MemberLeftAloneDuringAnEventWinsAfterIt) {
    join({&leaf, &mid});
    arena.close(p);
    // Between beginEvent() and endEvent() a win by being left alone is put off, though the
    // rejection itself is still delivered immediately.
    arena.beginEvent();
    arena.resolve(p, &leaf, GestureDisposition::Rejected);
    EXPECT_EQ(log, QStringList{QStringLiteral("leaf loses")}) << "mid still sees the event";
    arena.endEvent();
    EXPECT_EQ(log, (QStringList{QStringLiteral("leaf loses"), QStringLiteral("mid wins")}));
}

TEST_F(GestureArenaTest, SweepGivesTheLeafTheWin) {
    join({&leaf, &mid, &root});
    arena.close(p);
    arena.sweep(p);
    // With no claim made, the first to join wins. Here the winner is told first, the reverse of a
    // win by acceptance.
    EXPECT_EQ(log, (QStringList{QStringLiteral("leaf wins"), QStringLiteral("mid loses"),
                                QStringLiteral("root loses")}));
}

TEST_F(GestureArenaTest, HoldDefersTheSweepUntilRelease) {
    join({&leaf, &mid});
    arena.close(p);
    arena.hold(p);
    arena.sweep(p);
    EXPECT_TRUE(log.isEmpty());
    // A hold stops only the sweep. This rejection still decides the contest, so the later release
    // has nothing left to do.
    arena.resolve(p, &leaf, GestureDisposition::Rejected);
    EXPECT_EQ(log, (QStringList{QStringLiteral("leaf loses"), QStringLiteral("mid wins")}));
    log.clear();
    arena.release(p);
    EXPECT_TRUE(log.isEmpty());
}

TEST_F(GestureArenaTest, ReleaseRunsThePendingSweep) {
    join({&leaf, &mid});
    arena.close(p);
    arena.hold(p);
    arena.sweep(p);
    // The sweep asked for during the hold was remembered, and runs now without a second call.
    arena.release(p);
    EXPECT_EQ(log, (QStringList{QStringLiteral("leaf wins"), QStringLiteral("mid loses")}));
}

TEST_F(GestureArenaTest, CancelRejectsEveryoneAndLateJoinsAreRefused) {
    join({&leaf, &mid});
    arena.close(p);
    EXPECT_FALSE(arena.add(p, &root)) << "the arena closed after the down";
    arena.cancel(p);
    EXPECT_EQ(log, (QStringList{QStringLiteral("leaf loses"), QStringLiteral("mid loses")}));
}

TEST_F(GestureArenaTest, ADestroyedMemberLeavesQuietly) {
    auto* gone = new Member(QStringLiteral("gone"), &log);
    join({gone, &mid});
    // Deleting a joined member takes it out of the arena without a loss being logged, which leaves
    // mid alone to win at close.
    delete gone;
    arena.close(p);
    EXPECT_EQ(log, QStringList{QStringLiteral("mid wins")});
}

}  // namespace
