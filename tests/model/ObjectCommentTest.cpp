/*
 * Pins how ObjectComment is read from JSON, written back and judged empty. The read cases parse a
 * JSON literal through readComment and look at the public fields; the write cases build a comment
 * in code and compare the text or key order that toJson gives. Malformed input has three outcomes
 * that must stay apart: a value left unset, a list entry skipped, or a FormatError for the whole
 * comment.
 */
#include "model/ObjectComment.h"

#include "ModelTestSupport.h"

using namespace notes;
using namespace model_test;

namespace {

ObjectCommentPtr readComment(const char* json) {
    return ObjectComment::fromJson(object(json));
}

}  // namespace

TEST(ObjectCommentJson, EmptyMapReadsWithDefaults) {
    const ObjectCommentPtr comment = readComment("{}");
    // The JSON carries no id, yet the comment must still end up with a non-empty one.
    EXPECT_FALSE(comment->id().isEmpty());
    EXPECT_EQ(comment->width, 260);
    EXPECT_EQ(comment->height, 180);
    EXPECT_EQ(comment->color, 0xFF3E5D83u);
    EXPECT_EQ(comment->offset, QPointF(0, 0));
    EXPECT_TRUE(comment->text.isEmpty());
    EXPECT_TRUE(comment->targets.isEmpty() && comment->images.isEmpty() && comment->drawing.isEmpty());
    EXPECT_FALSE(comment->anchor || comment->cardPosition);
    EXPECT_TRUE(comment->isEmpty());
}

TEST(ObjectCommentJson, AnchorAndCardPositionRules) {
    struct Case {
        const char* json;
        std::optional<QPointF> anchor;
        std::optional<QPointF> card;
    };
    // A point needs exactly two numbers. A wrong length or a non-list leaves either field unset
    // without an error, but a non-number inside a pair differs: [12,"a"] leaves cardPosition
    // unset, while for anchor it throws (see FailsOnWrongTypes). 1e400 is beyond the range of a
    // double, so it gives no position either.
    for (const Case& c : {Case{R"({"anchor":[12,34]})", QPointF(12, 34), std::nullopt},
                          Case{R"({"anchor":[12]})", std::nullopt, std::nullopt},
                          Case{R"({"anchor":[1,2,3]})", std::nullopt, std::nullopt},
                          Case{R"({"anchor":"x"})", std::nullopt, std::nullopt},
                          Case{R"({"cardPosition":[5.5,6]})", std::nullopt, QPointF(5.5, 6)},
                          Case{R"({"cardPosition":[12,"a"]})", std::nullopt, std::nullopt},
                          Case{R"({"cardPosition":[1,2,3]})", std::nullopt, std::nullopt},
                          Case{R"({"cardPosition":[1,1e400]})", std::nullopt, std::nullopt}}) {
        SCOPED_TRACE(c.json);
        const ObjectCommentPtr comment = readComment(c.json);
        EXPECT_EQ(comment->anchor, c.anchor);
        EXPECT_EQ(comment->cardPosition, c.card);
    }
}

TEST(ObjectCommentJson, SkipsNonTextTargetsAndImages) {
    // The 3 is dropped and its neighbours keep their order; one bad entry does not reject the
    // list.
    const ObjectCommentPtr comment = readComment(R"({"targets":["text:1",3,"ink:2"],"images":[7]})");
    EXPECT_EQ(comment->targets, (QStringList{"text:1", "ink:2"}));
    EXPECT_TRUE(comment->images.isEmpty());
}

TEST(ObjectCommentJson, FailsOnWrongTypes) {
    // A number inside drawing throws, unlike a number inside targets or images, which is skipped.
    for (const char* json : {R"({"anchor":[12,"a"]})", R"({"id":1})", R"({"text":3})", R"({"color":1.5})",
                             R"({"color":"red"})", R"({"width":"1"})", R"({"height":true})", R"({"dx":"1"})",
                             R"({"dy":[]})", R"({"images":{}})", R"({"targets":"a"})", R"({"drawing":{}})",
                             R"({"drawing":[1]})", R"({"drawing":[{"p":[]}]})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readComment(json), FormatError);
    }
}

TEST(ObjectCommentJson, WritesOnlyTheAlwaysWrittenKeysForAPlainComment) {
    ObjectComment comment(std::nullopt, {"text:1"}, "hi", {.id = "9"});
    // The whole string is compared, so key order and number form count too: sizes and offsets are
    // written as doubles, the color as an unsigned integer (0xFF3E5D83 is 4282277251). The unset
    // points and the empty images and drawing leave no key behind.
    EXPECT_EQ(text(comment.toJson()),
              R"({"id":"9","width":260.0,"height":180.0,"targets":["text:1"],"text":"hi","color":4282277251,"dx":0.0,"dy":0.0})");
}

TEST(ObjectCommentJson, WritesEveryKeyInOrderAndReadsItBack) {
    ObjectComment comment(QPointF(1, 2), {"ink:5"}, "note",
                          {.id = "c1",
                           .width = 300,
                           .height = 200,
                           .images = {"aW1n"},
                           .drawing = {std::make_shared<Ink>(QList<QPointF>{{0.1, 0.2}}, 1, 0.01)},
                           .cardPosition = QPointF(3, 4),
                           .color = 0xFF000001,
                           .offset = QPointF(-5, 6)});
    const auto json = comment.toJson();
    EXPECT_EQ(keys(json), (std::vector<std::string>{"id", "width", "height", "images", "drawing", "anchor",
                                                     "cardPosition", "targets", "text", "color", "dx", "dy"}));
    // Comparing the second writing with the first covers the fields without needing equality on
    // comments or strokes.
    EXPECT_EQ(text(ObjectComment::fromJson(json)->toJson()), text(json));
}

TEST(ObjectCommentTest, IsEmptyTrimsUnicodeWhitespace) {
    // U+FEFF is not whitespace by Unicode's definition, so QString::trimmed() alone would leave it
    // and the comment would count as filled.
    ObjectComment spaces(std::nullopt, {}, QString::fromUtf8(" \u3000\t\n\uFEFF"));
    EXPECT_TRUE(spaces.isEmpty());
    // A stroke counts as content even when it has no points.
    ObjectComment drawing(std::nullopt, {}, " ", {.drawing = {std::make_shared<Ink>(QList<QPointF>{}, 1, 1)}});
    EXPECT_FALSE(drawing.isEmpty());
    ObjectComment image(std::nullopt, {}, "", {.images = {"x"}});
    EXPECT_FALSE(image.isEmpty());
    ObjectComment text(std::nullopt, {}, " a ");
    EXPECT_FALSE(text.isEmpty());
}
