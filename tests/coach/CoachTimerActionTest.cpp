/*
 * Runs timer proposals, written as JSON, through CoachActions and checks what reaches the study
 * timer and its room service. The fixture signs in the same user that the executor is built for. A
 * proposal goes through execute, which gives the outcome as text, or through sentence, which gives
 * the message of a success.
 */
#include "StudyFixture.h"

#include "account/CorvelleSession.h"
#include "account/ServiceHttpClient.h"
#include "coach/CoachActions.h"

using namespace study_testing;
using notes::CoachActions;

namespace {

// Malformed JSON or a value that is not an object throws here, so a slip in a test's text fails
// that test at once.
boost::json::object action(const char* text) { return boost::json::parse(text).as_object(); }

}  // namespace

// Timer proposals over the study timer and its study-room service.
class CoachTimer : public StudyTest {
protected:
    void SetUp() override {
        StudyTest::SetUp();
        signIn("u1");
    }
    QString execute(const char* timer) { return outcomeOf(executor.execute(action(timer), std::nullopt)); }
    // The result is read after the outcome is known to be a success, because QFuture::result()
    // throws the stored exception of a failed run.
    QString sentence(const char* timer) {
        QFuture<QString> running = executor.execute(action(timer), std::nullopt);
        if (outcomeOf(running) != QStringLiteral("<success>"))
            return QStringLiteral("<failed>");
        return running.result();
    }

    // Each member takes a pointer to the one before it, and members are destroyed in reverse, so
    // this order must stay.
    notes::ServiceHttpClient http;
    notes::CorvelleSession session{&http};
    CoachActions executor{QStringLiteral("u1"), &session, study()};
};

TEST_F(CoachTimer, RefusesMinutesOutsideADay) {
    // The bounds are 1 and 24 x 60 = 1440 minutes. 0.9 has no whole minute, and a number written
    // as text or a blank category is refused like an absent one.
    for (const char* timer : {R"({"type":"timer","category_id":1,"minutes":0})",
                              R"({"type":"timer","category_id":1,"minutes":1441})",
                              R"({"type":"timer","category_id":1,"minutes":0.9})",
                              R"({"type":"timer","category_id":1,"minutes":"30"})",
                              R"({"type":"timer","category_id":"","minutes":30})",
                              R"({"type":"timer","category_id":1})"}) {
        SCOPED_TRACE(timer);
        EXPECT_EQ(execute(timer), QStringLiteral("タイマーの教科・時間を確認してください。"));
    }
    // The refusal comes before any request, so neither the service nor the local timer has
    // changed.
    EXPECT_TRUE(room.received.isEmpty());
    EXPECT_FALSE(study()->hasUnfinishedTimer());
}

// Fractions are cut and not rounded: 2.9 minutes become 2, which is 120 seconds.
TEST_F(CoachTimer, StartsWholeMinutesWithTheProposedMaterial) {
    const QString started = sentence(R"({"type":"timer","title":"数学","category_id":1,"category":"数学","minutes":2.9,
                                         "material_id":5,"material_kind":"book","material":"青チャート"})");
    EXPECT_NE(started, QStringLiteral("<failed>"));
    EXPECT_FALSE(started.isEmpty());
    ASSERT_TRUE(study()->hasUnfinishedTimer());
    EXPECT_EQ(study()->activeSession().at("timer_target_seconds").to_number<qint64>(), 120);
    // The service may have received other actions too, so the start request is picked out by its
    // action.
    boost::json::object start;
    for (const boost::json::object& body : room.received) {
        if (text(body.at("action")) == QLatin1String("start_session"))
            start = body;
    }
    // at() below throws on an absent key, so an empty object has to end the test here.
    ASSERT_FALSE(start.empty());
    EXPECT_EQ(json(start.at("timer")), QByteArray("{\"mode\":\"timer\",\"timer_target_seconds\":120}"));
    EXPECT_EQ(text(start.at("material_kind")), QStringLiteral("book"));
    EXPECT_EQ(text(start.at("material_title")), QStringLiteral("青チャート"));

    // A second proposal meets the running session.
    EXPECT_EQ(execute(R"({"type":"timer","category_id":1,"minutes":1440})"),
              QStringLiteral("計測中のタイマーを終了してから開始してください。"));
}

// The upper bound itself is accepted: 1440 minutes are 86400 seconds.
TEST_F(CoachTimer, AcceptsAWholeDay) {
    EXPECT_EQ(execute(R"({"type":"timer","category_id":1,"minutes":1440})"), QStringLiteral("<success>"));
    EXPECT_EQ(study()->activeSession().at("timer_target_seconds").to_number<qint64>(), 1440 * 60);
}
