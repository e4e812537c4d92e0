/*
 * Feeds hand-written JSON to the readers of the study coach's replies, sources and actions, and
 * compares what they keep, drop or refuse. The three readers differ in strictness. A reply whose
 * known fields have the wrong type falls back to being shown as plain text, a source with a
 * missing or mistyped key throws FormatError, and an unreadable action list simply comes out
 * empty. Expected JSON is compared as text, so the order in which keys are written matters too.
 */
#include "coach/CoachActions.h"
#include "coach/CoachSource.h"
#include "coach/StudyCoachReply.h"
#include "model/FormatError.h"

#include "account/ServiceJson.h"

#include <boost/json.hpp>
#include <gtest/gtest.h>

using notes::CoachActions;
using notes::CoachSource;
using notes::StudyCoachQuestion;
using notes::StudyCoachReply;

namespace {

// Throws when the text is not valid JSON or its top level is not an object, so a mistyped literal
// in a test shows up as a failure at once.
boost::json::object object(const char* text) { return boost::json::parse(text).as_object(); }
QString json(const boost::json::value& value) { return notes::servicejson::encodeText(value); }

}  // namespace

// Each row gives the raw content and what must come out of it. When the content is not a JSON
// object, or a field that is read has the wrong type, the content itself becomes the text and the
// citations and questions stay empty. A numeric "text" therefore does not fall through to a valid
// "answer". Valid replies are narrowed instead: from "P1", "P2", 3, "P1" only a single "P1"
// remains.
TEST(StudyCoachReply, ParsesAnswers) {
    // A figure is recognised by its keys and handed on as JSON in the text field, with only the
    // surrounding fence removed, so that it can still be parsed later.
    const QString fencedScene = QStringLiteral("```json\n{\"scene\":{\"w\":1},\"title\":\"t\"}\n```");
    const struct {
        const char* name;
        QString content;
        QString text;
        QStringList citations;
        int questions;
    } cases[] = {
        {"fenced json", QStringLiteral("```json\n{\"text\":\"答え\"}\n```"), QStringLiteral("答え"), {}, 0},
        {"plain fence", QStringLiteral("```\n{\"text\":\"a\"}```"), QStringLiteral("a"), {}, 0},
        {"json line", QStringLiteral("json\n{\"answer\":\"b\"}"), QStringLiteral("b"), {}, 0},
        {"not json stays as received", QStringLiteral("  ただの文 $x^2$ \n"), QStringLiteral("  ただの文 $x^2$ \n"), {}, 0},
        {"a list is not an answer", QStringLiteral("[1,2]"), QStringLiteral("[1,2]"), {}, 0},
        {"scene kept whole without fences", fencedScene, QStringLiteral("{\"scene\":{\"w\":1},\"title\":\"t\"}"), {}, 0},
        {"figure items", QStringLiteral("{\"items\":[],\"text\":\"x\"}"), QStringLiteral("{\"items\":[],\"text\":\"x\"}"), {}, 0},
        {"text before answer", QStringLiteral("{\"text\":\"t\",\"answer\":\"a\"}"), QStringLiteral("t"), {}, 0},
        {"neither text nor answer", QStringLiteral("{\"citations\":[]}"), QString(), {}, 0},
        {"P1 once", QStringLiteral("{\"text\":\"t\",\"citations\":[\"P1\",\"P2\",3,\"P1\"]}"), QStringLiteral("t"),
         {QStringLiteral("P1")}, 0},
        {"questions a map", QStringLiteral("{\"text\":\"t\",\"questions\":{}}"),
         QStringLiteral("{\"text\":\"t\",\"questions\":{}}"), {}, 0},
        {"citations a text", QStringLiteral("{\"text\":\"t\",\"citations\":\"P1\"}"),
         QStringLiteral("{\"text\":\"t\",\"citations\":\"P1\"}"), {}, 0},
        {"numeric text", QStringLiteral("{\"text\":5,\"answer\":\"a\"}"), QStringLiteral("{\"text\":5,\"answer\":\"a\"}"), {}, 0},
        {"numeric explanation", QStringLiteral("{\"text\":\"t\",\"questions\":[{\"question\":\"q\",\"answer\":\"a\",\"explanation\":1}]}"),
         QStringLiteral("{\"text\":\"t\",\"questions\":[{\"question\":\"q\",\"answer\":\"a\",\"explanation\":1}]}"), {}, 0},
        {"explanation of a dropped entry is not read",
         QStringLiteral("{\"text\":\"t\",\"questions\":[{\"question\":\" \",\"answer\":\"a\",\"explanation\":1}]}"),
         QStringLiteral("t"), {}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const StudyCoachReply reply = StudyCoachReply::parse(c.content);
        EXPECT_EQ(reply.text, c.text);
        EXPECT_EQ(reply.citations, c.citations);
        EXPECT_EQ(reply.questions.size(), c.questions);
        EXPECT_TRUE(reply.actions.isEmpty());
    }
}

TEST(StudyCoachReply, KeepsAtMostFiveWellFormedQuestionsOfTheFirstFive) {
    boost::json::array six;
    // Each question starts with a space. The expectations below keep that space, so trimming may
    // decide whether a question is blank but must not alter what is stored.
    for (int i = 1; i <= 6; ++i)
        six.emplace_back(object(("{\"question\":\" q" + std::to_string(i) + "\",\"answer\":\"a\"}").c_str()));
    boost::json::object answer;
    answer["text"] = "t";
    answer["questions"] = six;
    StudyCoachReply reply = StudyCoachReply::parse(json(answer));
    // The sixth entry is cut off although it is well formed.
    ASSERT_EQ(reply.questions.size(), 5);
    EXPECT_EQ(reply.questions[0], (StudyCoachQuestion{QStringLiteral(" q1"), QStringLiteral("a"), QString()}));
    EXPECT_EQ(reply.questions[4].question, QStringLiteral(" q5"));

    // A blank first question leaves four of the first five; a non-map entry is skipped.
    six[0].as_object()["question"] = "  ";
    six[1] = "not a map";
    six[2].as_object()["explanation"] = "なぜなら";
    answer["questions"] = six;
    reply = StudyCoachReply::parse(json(answer));
    // The limit applies to the raw list before bad entries are dropped. Entries 1 and 2 fall out,
    // 3 to 5 remain, and entry 6 does not move up; filtering first would give four.
    ASSERT_EQ(reply.questions.size(), 3);
    // This is the third entry of the list, now at index 0 because the two before it were dropped.
    EXPECT_EQ(reply.questions[0].explanation, QStringLiteral("なぜなら"));
    EXPECT_EQ(reply.questions[2].question, QStringLiteral(" q5"));
}

// Comparing the whole string proves that an empty action list leaves no "actions" key behind,
// while a missing explanation is still written as an empty text.
TEST(StudyCoachReply, WritesActionsOnlyWhenThereAreSome) {
    StudyCoachReply reply;
    reply.text = QStringLiteral("t");
    reply.citations = {QStringLiteral("P1")};
    reply.questions = {{QStringLiteral("q"), QStringLiteral("a"), QString()}};
    EXPECT_EQ(json(reply.toJson()),
              QStringLiteral("{\"text\":\"t\",\"citations\":[\"P1\"],\"questions\":[{\"question\":\"q\",\"answer\":\"a\",\"explanation\":\"\"}]}"));
    reply.actions = {object("{\"type\":\"timer\"}")};
    EXPECT_TRUE(reply.toJson().contains("actions"));
}

// All four keys are required, even when their value is an empty text as here. The broken rows lack
// "text", carry a number as "noteId", and have null as "label".
TEST(CoachSource, RoundTripsAndRefusesMissingOrMistypedKeys) {
    const CoachSource source{QStringLiteral("n1"), QStringLiteral("p1"), QStringLiteral("数学 · 2ページ"), QString()};
    EXPECT_EQ(json(source.toJson()), QStringLiteral("{\"noteId\":\"n1\",\"pageId\":\"p1\",\"label\":\"数学 · 2ページ\",\"text\":\"\"}"));
    EXPECT_EQ(CoachSource::fromJson(source.toJson()), source);
    for (const char* broken : {"{\"noteId\":\"n\",\"pageId\":\"p\",\"label\":\"l\"}",
                               "{\"noteId\":1,\"pageId\":\"p\",\"label\":\"l\",\"text\":\"\"}",
                               "{\"noteId\":\"n\",\"pageId\":\"p\",\"label\":null,\"text\":\"\"}"}) {
        SCOPED_TRACE(broken);
        EXPECT_THROW(CoachSource::fromJson(object(broken)), notes::FormatError);
    }
}

TEST(CoachActionsReading, ReadsTheListOrTheFirstBlock) {
    // Joins the action types with commas. An action without a text type would show as "?", which
    // keeps it apart from an empty list.
    const auto types = [](const boost::json::object& message) {
        QStringList names;
        for (const boost::json::object& action : CoachActions::fromMessage(message))
            names << notes::servicejson::textMember(action, "type").value_or(QStringLiteral("?"));
        return names.join(',');
    };
    // A list under "actions" wins over a block in the content, and its non-object entries are
    // dropped while unknown types such as "x" stay. When "actions" is not a list, the first marked
    // block is read and later ones are ignored. The block must hold a list or an object with an
    // "actions" list: a lone action object, text that is not JSON or a missing end marker gives
    // nothing.
    const struct {
        const char* message;
        const char* types;
    } cases[] = {
        {R"({"actions":[{"type":"timer"},3,{"type":"x"}],"content":"[[CORVELLE_ACTIONS]][{\"type\":\"study_plan\"}][[/CORVELLE_ACTIONS]]"})",
         "timer,x"},
        {R"({"actions":"no","content":"前文\n[[CORVELLE_ACTIONS]]\n{\"actions\":[{\"type\":\"plan_proposal\"}]}\n[[/CORVELLE_ACTIONS]] [[CORVELLE_ACTIONS]][{\"type\":\"timer\"}][[/CORVELLE_ACTIONS]]"})",
         "plan_proposal"},
        {R"({"content":"[[CORVELLE_ACTIONS]]{\"type\":\"timer\"}[[/CORVELLE_ACTIONS]]"})", ""},
        {R"({"content":"[[CORVELLE_ACTIONS]]not json[[/CORVELLE_ACTIONS]]"})", ""},
        {R"({"content":"[[CORVELLE_ACTIONS]][{\"type\":\"timer\"}]"})", ""},
        {R"({"content":7})", ""},
        {R"({})", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(types(object(c.message)), QString::fromUtf8(c.types));
    }
}

// An empty label stands for a kind that has no button text here. Both plan kinds share one label,
// and fromMessage keeps unknown kinds, so callers can meet the empty case.
TEST(CoachActionsReading, LabelsKnownKindsOnly) {
    const struct {
        const char* type;
        const char* label;
    } cases[] = {{"plan_proposal", "AIの計画を採用"}, {"study_plan", "AIの計画を採用"}, {"timer", "タイマーをスタート"},
                 {"flashcard_deck", "単語帳に登録"}, {"quiz", ""}, {"", ""}};
    for (const auto& c : cases) {
        boost::json::object action;
        action["type"] = c.type;
        EXPECT_EQ(CoachActions::label(action), QString::fromUtf8(c.label)) << c.type;
    }
    // A type that is not a text counts as unknown and does not throw.
    EXPECT_EQ(CoachActions::label(object("{\"type\":1}")), QString());
}
