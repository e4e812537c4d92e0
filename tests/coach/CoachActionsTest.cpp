/*
 * Runs coach actions against a test server that plays the study-cycle service, from the JSON of a
 * card to the request bodies sent and the sentence shown to the user. The fixture's handler and
 * the tests share the saved tasks and the counters that pick which save fails and which answer is
 * held back. Held answers let a test change the account, destroy the runner or look at the buttons
 * while a request is still open. The later tests put the runner and the cards on top of the same
 * executor.
 */
#include "CoachFixture.h"

#include "account/CorvelleSession.h"
#include "account/ServiceHttpClient.h"
#include "coach/CoachActionCards.h"
#include "coach/CoachActionRunner.h"
#include "coach/CoachActions.h"

#include <QAbstractButton>

using namespace coach_testing;
using notes::CoachActionRunner;
using notes::CoachActions;

namespace {

// Every action posts to this one path; the "action" field of the body tells the operations apart.
const QString kCycle = QStringLiteral("/api/study-cycle.php");

// The text must hold a JSON object: parse throws on malformed text and as_object throws on any
// other kind of value.
boost::json::object object(const char* text) { return boost::json::parse(text).as_object(); }

// The items differ on purpose: category ids as number and string, a fractional duration, a missing
// category name, a numeric material id, and spaces around the title. In whole minutes they come to
// 1800, 1200 and 2700 seconds.
const char* const kThreeItems = R"({"type":"study_plan","title":" 数学の復習 ","items":[
    {"category_id":7,"category":"数学","minutes":30,"material_kind":"book","material_id":"b1","material":"青チャート"},
    {"category_id":"8","category":"英語","minutes":20.9},
    {"category_id":9,"minutes":45,"material_id":12}]})";

}  // namespace

// The study-cycle service: it keeps the saved tasks and hands them back with the plan;
// the n-th "save_task" can be made to fail.
class Actions : public CoachTest {
protected:
    // Signs in as u1, the owner the executor is built for, and clears the request log last, so
    // that counts in the tests start at zero.
    void SetUp() override {
        CoachTest::SetUp();
        signIn("access-1", "refresh-1", "u1", "一郎");
        server.route(kCycle, [this](const HttpRequestRecord& request) {
            const boost::json::object body = bodyOf(request);
            // The reply carries the tasks as they stand when the request arrives, so a second run
            // sees what the first one saved.
            if (body.at("action") == "plan") {
                boost::json::object reply;
                reply["tasks"] = tasks;
                HttpResponse plan = HttpResponse::json(200, json(reply));
                // Counts the request and holds its answer if it is the chosen one. With
                // holdRequest at 0 nothing is held, because the count is at least 1 by the time it
                // is compared.
                plan.hold = ++requestsSeen == holdRequest;
                return plan;
            }
            if (body.at("action") == "save_task") {
                // A failing save returns early: it stores no task and is not counted in
                // requestsSeen. failingSave at 0 matches nothing, since saves is raised before the
                // comparison.
                if (++saves == failingSave)
                    return HttpResponse::json(422, "{\"message\":\"保存に失敗しました。\"}");
                // The request body itself becomes the stored task, so later plans are matched
                // against exactly the fields the client sent. This happens even when the answer is
                // then held.
                tasks.emplace_back(body);
            }
            HttpResponse ok = HttpResponse::json(200, "{\"ok\":true}");
            ok.hold = ++requestsSeen == holdRequest;
            return ok;
        });
        server.clearRequests();
    }

    // Without a study day the plan is anchored to the current day, 2025-01-05 in these tests. A
    // completed action reads "<success>" here; tests that check its sentence use resultOf instead.
    QString run(const char* action, std::optional<QString> studyDay = std::nullopt) {
        return formatMessageOf(executor->execute(object(action), std::move(studyDay)));
    }
    // Bodies of the requests to the endpoint since the last clearRequests, oldest first.
    QList<boost::json::object> sent() const {
        QList<boost::json::object> bodies;
        for (const HttpRequestRecord& request : server.requests(kCycle))
            bodies << bodyOf(request);
        return bodies;
    }
    // Only the "action" of each body, which is enough to check the order and number of calls.
    QStringList sentActions() const {
        QStringList actions;
        for (const boost::json::object& body : sent())
            actions << QString::fromStdString(std::string(body.at("action").as_string()));
        return actions;
    }

    // The order of these members matters: session points at http and executor at session, and
    // members are destroyed in reverse, so each goes before what it points at.
    notes::ServiceHttpClient http;
    notes::CorvelleSession session{&http};
    std::unique_ptr<CoachActions> executor =
        std::make_unique<CoachActions>(QStringLiteral("u1"), &session, notes::NotesStudy::instance());
    // State of the service, kept between runs within one test; a test that loops over cases resets
    // what it needs.
    boost::json::array tasks;
    int saves = 0;
    int failingSave = 0;
    // The request (counted from 1) whose answer waits for releaseHeld.
    int requestsSeen = 0;
    int holdRequest = 0;

    // Runs an action whose `holdRequest`-th request is answered only after another account
    // signed in.
    QString runSwitchingAccounts(const char* action, int hold) {
        // Counting restarts so that hold is relative to this run and not to the requests of
        // earlier ones.
        requestsSeen = 0;
        holdRequest = hold;
        const QFuture<QString> running = executor->execute(object(action), {});
        // The switch must fall between request and answer, so wait until the server really holds
        // the answer before signing in as u2.
        EXPECT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
        signIn("access-2", "refresh-2", "u2", "二郎");
        server.releaseHeld();
        const QString result = formatMessageOf(running);
        // Stop holding and return to u1, so that the next call starts from the executor's own
        // account.
        holdRequest = 0;
        signIn("access-1", "refresh-1", "u1", "一郎");
        return result;
    }
};

TEST_F(Actions, APlanSavesTheMissingTasksInOrder) {
    // The service already holds the first item.
    boost::json::object held = object(R"({"reason":"数学の復習","scheduled_date":"2025-01-05","category_id":"7",
        "material_kind":"book","material_id":"b1","planned_duration_seconds":"1800"})");
    // The stored task has its category and seconds as strings, "7" and "1800", while the item has
    // the number 7 and 30 minutes. They must still match, or the first item would be saved twice.
    tasks.emplace_back(held);
    EXPECT_EQ(run(kThreeItems), QStringLiteral("<success>"));
    // One plan request to learn what exists, then one save for each of the two items without a
    // task.
    ASSERT_EQ(sentActions(), (QStringList{"plan", "save_task", "save_task"}));
    EXPECT_EQ(json(sent()[0]), QByteArray(R"({"action":"plan","plan_type":"daily","anchor_date":"2025-01-05","today":"2025-01-05"})"));
    // Comparing the serialized text fixes the order of the keys as well as the values. The title
    // is trimmed into the reason, the id "8" stays a string, and 20.9 minutes become 20 × 60 =
    // 1200 seconds, not 1254.
    EXPECT_EQ(json(sent()[1]),
              QByteArray(R"({"action":"save_task","today":"2025-01-05","plan_type":"daily","anchor_date":"2025-01-05",)"
                         R"("scheduled_date":"2025-01-05","category_id":"8","subject":"英語","material_kind":"",)"
                         R"("material_id":"","material_name":"","reason":"数学の復習","planned_duration_seconds":1200,)"
                         R"("priority":"normal","status":"pending","source":"ai"})"));
    // Ids given as numbers are passed on as numbers; 45 minutes are 2700 seconds.
    EXPECT_EQ(sent()[2].at("category_id"), 9);
    EXPECT_EQ(sent()[2].at("material_id"), 12);
    EXPECT_EQ(sent()[2].at("planned_duration_seconds"), 2700);

    // Applied again, every item finds its task.
    server.clearRequests();
    // The tasks now include the two saved ones, so a plan request is enough. Passing the study day
    // explicitly gives the same anchor as leaving it out.
    EXPECT_EQ(formatMessageOf(executor->execute(object(kThreeItems), QStringLiteral("2025-01-05"))), QStringLiteral("<success>"));
    EXPECT_EQ(sentActions(), QStringList{"plan"});
    EXPECT_EQ(resultOf(executor->execute(object(kThreeItems), {})), QStringLiteral("今日の計画をCorvelleに反映しました。"));
}

TEST_F(Actions, AFailedSaveTellsHowFarThePlanGotAndAReRunSavesTheRest) {
    // One of the three items is already stored, so a failure at save 1 leaves 1 of 3 confirmed and
    // a failure at save 2 leaves 2 of 3; that is why failing doubles as the expected count.
    for (const int failing : {1, 2}) {
        SCOPED_TRACE(failing);
        // Seconds as the floating-point 1800.0 must match too. Tasks and the save counter are
        // reset because the first round leaves three tasks behind.
        tasks = boost::json::array{object(R"({"reason":"数学の復習","scheduled_date":"2025-01-05","category_id":7,
            "material_kind":"book","material_id":"b1","planned_duration_seconds":1800.0})")};
        saves = 0;
        failingSave = failing;
        EXPECT_EQ(run(kThreeItems), QStringLiteral("%1/3件の登録を確認しました。Corvelleの計画を確認し、再試行してください。保存に失敗しました。")
                                        .arg(failing));
        failingSave = 0;
        server.clearRequests();
        EXPECT_EQ(run(kThreeItems), QStringLiteral("<success>"));
        // The second run saves only what is missing: both items if the first save failed, one if
        // the second did. Either way three tasks remain, none doubled.
        EXPECT_EQ(sentActions().count(QStringLiteral("save_task")), failing == 1 ? 2 : 1);
        EXPECT_EQ(tasks.size(), 3u);
    }
}

TEST_F(Actions, EqualItemsNeedATaskEach) {
    // Two identical items with one matching task stored: a task can satisfy only one item, so the
    // second item still needs a save.
    const char* twice = R"({"type":"study_plan","items":[{"category_id":1,"minutes":10},{"category_id":1,"minutes":10}]})";
    // The items carry no title, so the default reason has to match this text. The task has no
    // material fields, which must count as equal to the item's missing ones; 10 minutes are 600
    // seconds.
    tasks.emplace_back(object(R"({"reason":"今日の学習プラン","scheduled_date":"2025-01-05","category_id":1,"planned_duration_seconds":600})"));
    EXPECT_EQ(run(twice), QStringLiteral("<success>"));
    EXPECT_EQ(sentActions(), (QStringList{"plan", "save_task"}));
    EXPECT_EQ(sent()[1].at("reason"), "今日の学習プラン");
}

TEST_F(Actions, RefusesPlansWithoutUsableItemsBeforeSending) {
    const QString refused = QStringLiteral("計画の教科・時間を確認してください。");
    // One bad item refuses the whole plan, as in the case where a valid item precedes one of 0
    // minutes. Half a minute is refused like zero, and minutes given as a string are refused
    // although a category id may be a string.
    for (const char* plan : {
             R"({"type":"study_plan","items":[]})",
             R"({"type":"study_plan"})",
             R"({"type":"study_plan","items":["text only"]})",
             R"({"type":"study_plan","items":[{"category_id":1,"minutes":30},{"category_id":2,"minutes":0}]})",
             R"({"type":"study_plan","items":[{"category_id":1,"minutes":0.5}]})",
             R"({"type":"study_plan","items":[{"category_id":1,"minutes":"30"}]})",
             R"({"type":"study_plan","items":[{"category_id":"","minutes":30}]})",
             R"({"type":"study_plan","items":[{"minutes":30}]})",
             R"({"type":"study_plan","items":[{"category_id":1,"minutes":-5}]})",
         }) {
        SCOPED_TRACE(plan);
        EXPECT_EQ(run(plan), refused);
    }
    // The check comes before the first request, so a refused plan cannot be left half saved.
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(Actions, StudyDayMustBeAFullDate) {
    const char* plan = R"({"type":"study_plan","items":[{"category_id":1,"minutes":10}]})";
    // "2025-1-5" is not a full date and falls back to the current day. Only the last case differs
    // from that day, so it shows that a valid study day is really used.
    for (const auto& [day, expected] : {std::pair{"2025-1-5", "2025-01-05"}, std::pair{"2025-01-05\n", "2025-01-05"},
                                        std::pair{"2024-12-31", "2024-12-31"}}) {
        SCOPED_TRACE(day);
        server.clearRequests();
        ASSERT_EQ(run(plan, QString::fromUtf8(day)), QStringLiteral("<success>"));
        EXPECT_EQ(sent()[0].at("anchor_date"), expected);
        // The study day moves the anchor only; "today" stays the current day.
        EXPECT_EQ(sent()[0].at("today"), "2025-01-05");
    }
}

TEST_F(Actions, FlashcardDecks) {
    // Two refusals: cards that are missing, blank or fewer than announced, and a deck without a
    // usable name or category. The first case announces 3 cards in source_count but holds 2.
    const QString short_ = QStringLiteral("単語帳の内容に不足があります。全件そろえてから登録してください。");
    const QString naming = QStringLiteral("単語帳名・教科を確認してください。");
    const struct {
        const char* deck;
        QString result;
    } cases[] = {
        {R"({"type":"flashcard_deck","deck_name":"英単語","category_id":3,"cards":[{"front":"a","back":"b"},{"front":"c","back":"d"}],"metadata":{"source_count":3}})", short_},
        {R"({"type":"flashcard_deck","deck_name":"英単語","category_id":3,"cards":[{"front":"a","back":"b"}],"metadata":{"complete":false}})", short_},
        {R"({"type":"flashcard_deck","deck_name":"英単語","category_id":3,"cards":[{"front":"a","back":"  "}]})", short_},
        {R"({"type":"flashcard_deck","deck_name":"英単語","category_id":3,"cards":[]})", short_},
        {R"({"type":"flashcard_deck","deck_name":"  ","category_id":3,"cards":[{"front":"a","back":"b"}]})", naming},
        {R"({"type":"flashcard_deck","deck_name":"英単語","cards":[{"front":"a","back":"b"}]})", naming},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.deck);
        EXPECT_EQ(run(c.deck), c.result);
    }
    // None of the refused decks may reach the service.
    EXPECT_EQ(server.requestCount(), 0);

    // A complete deck: source_count 2 agrees with the two cards.
    EXPECT_EQ(resultOf(executor->execute(
                  object(R"({"type":"flashcard_deck","deck_name":"英単語","category_id":3,"category":"英語",
                            "cards":[{"front":" apple ","back":"りんご"},{"front":2,"back":"に"}],"metadata":{"source_count":2}})"),
                  {})),
              QStringLiteral("単語帳をCorvelleに登録しました。"));
    // Card texts are trimmed and the number 2 is sent as the string "2"; metadata is only checked,
    // not sent. value(0) gives an empty object if nothing was sent, so the comparison fails
    // instead of indexing an empty list.
    EXPECT_EQ(json(sent().value(0)),
              QByteArray(R"({"action":"create_flashcard_deck","today":"2025-01-05","deck_name":"英単語","category_id":3,)"
                         R"("subject":"英語","cards":[{"front":"apple","back":"りんご"},{"front":"2","back":"に"}]})"));
}

TEST_F(Actions, PlanProposals) {
    // An empty id is refused locally, while a numeric id is accepted and sent as a number.
    EXPECT_EQ(run(R"({"type":"plan_proposal","proposal_id":""})"), QStringLiteral("計画案を確認できませんでした。"));
    EXPECT_EQ(server.requestCount(), 0);
    EXPECT_EQ(resultOf(executor->execute(object(R"({"type":"plan_proposal","proposal_id":42})"), {})),
              QStringLiteral("AIの計画をCorvelleに反映しました。"));
    EXPECT_EQ(json(sent().value(0)), QByteArray(R"({"action":"apply_proposal","proposal_id":42,"today":"2025-01-05"})"));
}

TEST_F(Actions, OwnerChecks) {
    const char* proposal = R"({"type":"plan_proposal","proposal_id":"p"})";
    // An executor without an owner refuses even though the session is signed in.
    CoachActions signedOut(std::nullopt, &session, notes::NotesStudy::instance());
    EXPECT_EQ(formatMessageOf(signedOut.execute(object(proposal), {})),
              QStringLiteral("Corvelleにログインすると、この提案を実行できます。"));

    // Another account signed in mid-flight: during the request, and inside the plan's loop.
    EXPECT_EQ(runSwitchingAccounts(proposal, 1), QStringLiteral("アカウントが変更されました。開き直してください。"));
    // Request 1 is the plan and request 2 the first save, so the account changes inside the loop;
    // the next line changes it while the plan itself is awaited.
    EXPECT_EQ(runSwitchingAccounts(kThreeItems, 2), QStringLiteral("アカウントが変更されました。開き直してください。"));
    EXPECT_EQ(runSwitchingAccounts(kThreeItems, 1), QStringLiteral("アカウントが変更されました。開き直してください。"));
    signIn("access-2", "refresh-2", "u2", "二郎");
    server.clearRequests();
    // The executor still belongs to u1 while u2 is signed in from the start, so it refuses without
    // sending anything.
    EXPECT_EQ(run(proposal), QStringLiteral("アカウントが変更されました。開き直してください。"));
    EXPECT_EQ(server.requestCount(), 0);
}

TEST_F(Actions, TheRunnerRunsOneActionAtATimeAndKeepsTheAppliedSet) {
    HttpResponse held = HttpResponse::json(200, "{\"ok\":true}");
    // This fixed answer is used in place of the fixture's handler, so holdRequest plays no part
    // here.
    held.hold = true;
    server.route(kCycle, held);
    CoachActionRunner runner({object(R"({"type":"plan_proposal","proposal_id":"p1"})"),
                              object(R"({"type":"plan_proposal","proposal_id":""})")},
                             executor.get(), std::nullopt);
    runner.run(0);
    EXPECT_EQ(runner.running(), 0);
    EXPECT_FALSE(runner.enabled(1));
    runner.run(1);  // ignored while the first runs
    // Wait for the request to arrive before releasing; a release with nothing held would leave the
    // action running.
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    server.releaseHeld();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !runner.running(); }));
    // Only a successful action enters the applied set, and that keeps its button disabled.
    EXPECT_EQ(runner.done(), QSet<int>{0});
    EXPECT_EQ(runner.resultText(), QStringLiteral("AIの計画をCorvelleに反映しました。"));
    EXPECT_FALSE(runner.enabled(0));

    runner.run(0);  // applied: nothing happens
    EXPECT_FALSE(runner.running());
    runner.run(1);
    ASSERT_TRUE(testing_support::waitUntil([&] { return !runner.running(); }));
    EXPECT_EQ(runner.resultText(), QStringLiteral("計画案を確認できませんでした。"));
    // A refused action stays enabled, so it can be tried again.
    EXPECT_TRUE(runner.enabled(1));
    // One request in total: the ignored run, the repeat of an applied action and the refused
    // proposal sent nothing.
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(Actions, AResultAfterTheCardsAreGoneIsDropped) {
    HttpResponse held = HttpResponse::json(200, "{\"ok\":true}");
    held.hold = true;
    server.route(kCycle, held);
    auto runner = std::make_unique<CoachActionRunner>(
        QList<boost::json::object>{object(R"({"type":"plan_proposal","proposal_id":"p1"})")}, executor.get(), std::nullopt);
    int changes = 0;
    QObject::connect(runner.get(), &CoachActionRunner::changed, [&] { ++changes; });
    runner->run(0);
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    runner.reset();
    server.releaseHeld();
    testing_support::drainPostedEvents();
    // The single change is the start of the run. The answer arrives after the runner is gone and
    // must not signal again; the executor belongs to the fixture and outlives it.
    EXPECT_EQ(changes, 1);
}

// The cards of an answer: only kinds with a label, their detail lines, the button while an
// action runs (all others disabled) and once applied, the sentence under the cards.
TEST_F(Actions, TheCardsShowTheirDetailsAndRunOneActionAtATime) {
    const QList<boost::json::object> actions{
        object(R"({"type":"flashcard_deck","title":"英単語","deck_name":"英単語","category_id":3,"cards":[{"front":"a","back":"b"},{"front":"c","back":"d"}],"metadata":{"complete":true,"source_count":2}})"),
        object(R"({"type":"unknown"})"),
        object(R"({"type":"plan_proposal","proposal_id":"p1","title":"一週間の計画"})"),
        object(R"({"type":"timer","category":"数学","material":"青チャート","minutes":30.0,"category_id":7})")};
    notes::CoachActionCards cards(actions, executor.get(), QStringLiteral("2025-01-05"));
    ASSERT_TRUE(cards.hasCards());
    // Buttons are addressed by position in the action list, not among the visible cards, so the
    // unknown kind leaves a gap at 1.
    EXPECT_FALSE(cards.button(1));
    EXPECT_EQ(cards.findChildren<QWidget*>(QStringLiteral("coach-action-card")).size(), 3);
    EXPECT_EQ(notes::CoachActionCards::detailLines(actions[0]), QStringList{QStringLiteral("英単語 · 2枚")});
    EXPECT_EQ(notes::CoachActionCards::detailLines(actions[3]), QStringList{QStringLiteral("数学 · 青チャート 30分")});
    // Details show the minutes as given, 20.9, although saving uses whole minutes. Missing names
    // leave their separators in place.
    EXPECT_EQ(notes::CoachActionCards::detailLines(object(kThreeItems)),
              (QStringList{QStringLiteral("数学 · 青チャート 30分"), QStringLiteral("英語 ·  20.9分"), QStringLiteral(" ·  45分")}));
    EXPECT_EQ(cards.button(2)->text(), QStringLiteral("AIの計画を採用"));
    EXPECT_EQ(cards.button(3)->text(), QStringLiteral("タイマーをスタート"));

    requestsSeen = 0;
    holdRequest = 1;
    cards.button(2)->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    // The running action's own button is disabled along with the others.
    for (int index : {0, 2, 3})
        EXPECT_FALSE(cards.button(index)->isEnabled()) << index;
    server.releaseHeld();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !cards.runner()->running(); }, 20000));
    EXPECT_EQ(cards.button(2)->text(), notes::CoachActionCards::kApplied);
    EXPECT_FALSE(cards.button(2)->isEnabled());
    EXPECT_TRUE(cards.button(0)->isEnabled());
    EXPECT_EQ(cards.resultText(), QStringLiteral("AIの計画をCorvelleに反映しました。"));
    holdRequest = 0;

    // A failure that is not the service's sentence.
    server.route(kCycle, [](const HttpRequestRecord&) {
        HttpResponse dropped = HttpResponse::json(200, "{}");
        // The connection is cut, so there is no sentence from the service to show. The test asks
        // only for some text, and for the button to return to its label, ready for another try.
        dropped.dropConnection = true;
        return dropped;
    });
    cards.button(0)->click();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !cards.runner()->running(); }, 30000));
    EXPECT_EQ(cards.button(0)->text(), QStringLiteral("単語帳に登録"));
    EXPECT_TRUE(cards.button(0)->isEnabled());
    EXPECT_FALSE(cards.resultText().isEmpty());
}
