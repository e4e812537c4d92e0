/*
 * Checks how a text item is read from JSON, written back and measured under clips. The JSON tests
 * hand a literal to readText, which parses it and calls NoteText::fromJson, then compare fields or
 * the text that toJson gives; bad input has to end in a FormatError. The geometry tests build
 * items, clips and boxes directly and compare the bounds and centre that remain. No state passes
 * from one test to the next.
 */
#include "model/NoteText.h"

#include "ModelTestSupport.h"

#include <cmath>
#include <numbers>

using namespace notes;
using namespace model_test;

namespace {

NoteTextPtr readText(const char* json) {
    return NoteText::fromJson(object(json));
}

bool isDigits(const QString& text) {
    // Without this check the loop would run zero times for an empty id and report it as digits.
    if (text.isEmpty())
        return false;
    for (QChar c : text) {
        if (!c.isDigit())
            return false;
    }
    return true;
}

}  // namespace

TEST(NoteTextJson, MinimalObjectReadsWithDefaults) {
    const NoteTextPtr item = readText(R"({"text":"","x":40,"y":60,"color":4278190080})");
    EXPECT_EQ(item->width, 760);
    // The height follows from y: 1072 lies below the upper limit of 1100 that the next test
    // reaches. The width of 760 is already at its upper limit.
    EXPECT_EQ(item->height, 1072);
    EXPECT_EQ(item->layerId(), "base");
    EXPECT_EQ(item->fontSize, 26);
    EXPECT_EQ(item->strokeWidth, 3);
    EXPECT_EQ(item->paperColor, 0xFFFFE887u);
    EXPECT_EQ(item->z(), 0);
    // The input has no id, so reading makes one; its value is not known beforehand and only its
    // form is checked.
    EXPECT_TRUE(isDigits(item->id()));
    EXPECT_FALSE(item->shape || item->chart || item->photo || item->fontFamily || item->mathSource);
    EXPECT_FALSE(item->sticky || item->bold || item->locked || item->filled || item->documentBody);
    EXPECT_EQ(item->selection.start, -1);
    EXPECT_EQ(item->selection.end, -1);
}

TEST(NoteTextJson, DefaultSizeDependsOnPositionWithinClamps) {
    struct Case {
        const char* json;
        double width;
        double height;
    };
    // The first position is far enough right and down to reach the lower limits 80 and 50, the
    // second lies left of and above the origin and reaches the upper limits 760 and 1100. The
    // third gives its own size, which is kept although 5000 and 3 lie outside those limits.
    for (const Case& c : {Case{R"({"text":"","x":760,"y":1120,"color":1})", 80, 50},
                          Case{R"({"text":"","x":-100,"y":-100,"color":1})", 760, 1100},
                          Case{R"({"text":"","x":0,"y":0,"color":1,"width":5000,"height":3})", 5000, 3}}) {
        SCOPED_TRACE(c.json);
        const NoteTextPtr item = readText(c.json);
        EXPECT_EQ(item->width, c.width);
        EXPECT_EQ(item->height, c.height);
    }
}

TEST(NoteTextJson, ClampsStrokeWidthOnReadingOnly) {
    struct Case {
        const char* value;
        double expected;
    };
    // The range is 1 to 20: 0 and 0.5 rise to 1, 25 and 40 fall to 20, and 7.5 passes unchanged. A
    // null counts as absent and gives the default 3.
    for (const Case& c : {Case{"0", 1}, Case{"0.5", 1}, Case{"25", 20}, Case{"40", 20}, Case{"7.5", 7.5},
                          Case{"null", 3}}) {
        SCOPED_TRACE(c.value);
        const std::string json =
            std::string(R"({"text":"","x":0,"y":0,"color":1,"strokeWidth":)") + c.value + "}";
        EXPECT_EQ(readText(json.c_str())->strokeWidth, c.expected);
    }
    // The constructor keeps the value it is given, so only the way through JSON limits it.
    EXPECT_EQ(NoteText("", 1, 0, 0, {.strokeWidth = 25}).strokeWidth, 25);
}

TEST(NoteTextJson, WritesKeysInOrderWithEveryOptionalValue) {
    // Values with a default differ from it here, so a key that got lost on the way would show in
    // the round trip below.
    NoteTextOptions options{.id = "42",
                            .z = 3,
                            .layerId = "L",
                            .shape = "star",
                            .chart = JsonMap(object(R"({"kind":"bar","title":"t","rows":[]})")),
                            .locked = true,
                            .groupId = "g",
                            .stickyId = "s",
                            .clips = {GeometryClip({{0, 0}, {0.5, 0}, {0.5, 1}}, false)},
                            .mathSource = "x^2",
                            .coachReference = TextPairs{{"noteId", "n"}, {"pageId", "p"}},
                            .audioId = "a",
                            .audioMs = 12,
                            .filled = true,
                            .strokeWidth = 4,
                            .width = 200,
                            .height = 100,
                            .angle = 0.5,
                            .textQuarterTurns = 1,
                            .fontSize = 30,
                            .fontFamily = "Serif",
                            .bold = true,
                            .documentBody = true,
                            .sticky = true,
                            .paperColor = 0xFF00FF00,
                            .photo = QByteArray("png")};
    // The styles have to be set before options is moved into the item. Positions 0 and 5 are the
    // first and last characters of "Hello!".
    options.styles[0].set(u"bold", true);
    options.styles[5].set(u"size", 20.0);
    NoteText item("Hello!", 0xFF000000, 10, 20, std::move(options));
    const auto json = item.toJson();
    EXPECT_EQ(keys(json),
              (std::vector<std::string>{"id", "z", "layerId", "shape", "chart", "locked", "groupId",
                                        "stickyId", "clips", "mathSource", "coachReference", "audioId",
                                        "audioMs", "filled", "strokeWidth", "text", "x", "y", "color",
                                        "width", "height", "angle", "textQuarterTurns", "fontSize",
                                        "fontFamily", "bold", "documentBody", "sticky", "paperColor",
                                        "photo", "styles"}));
    EXPECT_EQ(text(json.at("photo")), R"("cG5n")");
    EXPECT_EQ(text(json.at("styles")), R"({"0":{"bold":true},"5":{"size":20.0}})");
    // With false the photo's key stays in place and only its bytes are left out.
    EXPECT_EQ(text(item.toJson(false).at("photo")), "null");
    // Read back and written again: the same text.
    EXPECT_EQ(text(NoteText::fromJson(json)->toJson()), text(json));
}

TEST(NoteTextJson, WritesUnsetNullablesAsNullAndLeavesOutDocumentBody) {
    // Unset values are written in two ways: shape, chart, fontFamily and photo appear as null,
    // while groupId, clips, audioId, documentBody and similar keys are absent. The size of 300 by
    // 150 is the constructor's default; fromJson derives its own from the position.
    NoteText item("a", 1, 0, 0, {.id = "1"});
    EXPECT_EQ(text(item.toJson()),
              R"({"id":"1","z":0,"layerId":"base","shape":null,"chart":null,"locked":false,"filled":false,)"
              R"("strokeWidth":3.0,"text":"a","x":0.0,"y":0.0,"color":1,"width":300.0,"height":150.0,)"
              R"("angle":0.0,"textQuarterTurns":0,"fontSize":26.0,"fontFamily":null,"bold":false,)"
              R"("sticky":false,"paperColor":4294961287,"photo":null,"styles":{}})");
}

TEST(NoteTextJson, StyleKeysAreDecimalPositions) {
    const NoteTextPtr item =
        readText(R"({"text":"abcdef","x":0,"y":0,"color":1,"styles":{"5":{"bold":true},"0":{"size":3}}})");
    ASSERT_EQ(item->styles.size(), 2);
    // Entries keep the order in which they were read, 5 before 0, and writing repeats it; nothing
    // sorts them by position.
    EXPECT_EQ(item->styles.entries()[0].index, 5);
    EXPECT_EQ(item->styles.entries()[1].index, 0);
    EXPECT_EQ(text(item->toJson().at("styles")), R"({"5":{"bold":true},"0":{"size":3}})");
    // A key has to be a whole number that fits an integer, which rules out letters, an empty key,
    // a fraction and twenty nines. The last three cases have a valid key or none, but a value of
    // the wrong type or a size beyond the range of a double.
    for (const char* json : {R"({"text":"","x":0,"y":0,"color":1,"styles":{"a":{}}})",
                             R"({"text":"","x":0,"y":0,"color":1,"styles":{"":{}}})",
                             R"({"text":"","x":0,"y":0,"color":1,"styles":{"1.5":{}}})",
                             R"({"text":"","x":0,"y":0,"color":1,"styles":{"99999999999999999999":{}}})",
                             R"({"text":"","x":0,"y":0,"color":1,"styles":{"1":true}})",
                             R"({"text":"","x":0,"y":0,"color":1,"styles":{"1":{"size":1e999}}})",
                             R"({"text":"","x":0,"y":0,"color":1,"styles":[]})"}) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readText(json), FormatError);
    }
}

TEST(NoteTextJson, FailsOnMissingRequiredKeysAndWrongTypes) {
    // The first four cases each lack one required key. The others keep those keys and spoil a
    // single value, so optional members fail on a wrong type too instead of falling back to a
    // default.
    for (const char* json : {
             R"({"x":0,"y":0,"color":1})",
             R"({"text":"","y":0,"color":1})",
             R"({"text":"","x":0,"color":1})",
             R"({"text":"","x":0,"y":0})",
             R"({"text":5,"x":0,"y":0,"color":1})",
             R"({"text":"","x":0,"y":0,"color":1.5})",
             R"({"text":"","x":0,"y":0,"color":1,"z":1.5})",
             R"({"text":"","x":0,"y":0,"color":1,"textQuarterTurns":1.5})",
             R"({"text":"","x":0,"y":0,"color":1,"paperColor":1.5})",
             R"({"text":"","x":0,"y":0,"color":1,"audioMs":1.5})",
             R"({"text":"","x":0,"y":0,"color":1,"chart":[]})",
             R"({"text":"","x":0,"y":0,"color":1,"chart":{"rows":[1e400]}})",
             R"({"text":"","x":0,"y":0,"color":1,"coachReference":"n"})",
             R"({"text":"","x":0,"y":0,"color":1,"photo":"not base64!"})",
             R"({"text":"","x":0,"y":0,"color":1,"photo":12})",
             R"({"text":"","x":0,"y":0,"color":1,"id":12})",
             R"({"text":"","x":0,"y":0,"color":1,"fontFamily":false})",
             R"({"text":"","x":0,"y":0,"color":1,"clips":[{"points":[[0]]}]})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readText(json), FormatError);
    }
}

TEST(NoteTextJson, CoachReferenceLeavesOutEntriesThatAreNotText) {
    // The number under pageId is dropped, not converted to text, while the unfamiliar key extra
    // stays because its value is text.
    const NoteTextPtr item = readText(
        R"({"text":"","x":0,"y":0,"color":1,"coachReference":{"noteId":"n","pageId":7,"extra":"e"}})");
    ASSERT_TRUE(item->coachReference);
    EXPECT_EQ(item->coachReference->size(), 2);
    EXPECT_EQ(item->coachReferenceValue(u"noteId"), "n");
    EXPECT_FALSE(item->coachReferenceValue(u"pageId"));
    EXPECT_EQ(text(item->toJson().at("coachReference")), R"({"noteId":"n","extra":"e"})");
}

TEST(NoteTextJson, ReadsPhotoBase64WithAndWithoutPadding) {
    EXPECT_EQ(readText(R"({"text":"","x":0,"y":0,"color":1,"photo":"cG5n"})")->photo, QByteArray("png"));
    EXPECT_EQ(readText(R"({"text":"","x":0,"y":0,"color":1,"photo":"YQ=="})")->photo, QByteArray("a"));
    EXPECT_EQ(readText(R"({"text":"","x":0,"y":0,"color":1,"photo":"YQ"})")->photo, QByteArray("a"));
    EXPECT_EQ(readText(R"({"text":"","x":0,"y":0,"color":1,"photo":""})")->photo, QByteArray(""));
    // One character carries six bits, too few for a byte. "YQ=" has one of the two padding signs
    // it needs, and "Y=Q=" has padding in the middle.
    EXPECT_THROW(readText(R"({"text":"","x":0,"y":0,"color":1,"photo":"Y"})"), FormatError);
    EXPECT_THROW(readText(R"({"text":"","x":0,"y":0,"color":1,"photo":"YQ="})"), FormatError);
    EXPECT_THROW(readText(R"({"text":"","x":0,"y":0,"color":1,"photo":"Y=Q="})"), FormatError);
}

TEST(NoteTextJson, ChartIsCopiedIntoANewMap) {
    const auto source = object(R"({"text":"","x":0,"y":0,"color":1,"chart":{"kind":"pie","rows":[[1,2]]}})");
    const NoteTextPtr item = NoteText::fromJson(source);
    ASSERT_TRUE(item->chart);
    item->chart->set(u"kind", QStringLiteral("bar"));
    EXPECT_EQ(text(source.at("chart")), R"({"kind":"pie","rows":[[1,2]]})");
    EXPECT_EQ(text(item->toJson().at("chart")), R"({"kind":"bar","rows":[[1,2]]})");
}

TEST(NoteTextGeometry, VisibleBoundsAndCenterFollowTheClips) {
    NoteText item("", 1, 0, 0, {.width = 200, .height = 100});
    EXPECT_EQ(item.visibleLocalBounds(), QRectF(0, 0, 200, 100));
    // Clip corners are fractions of the item's size: 0.5 of the width 200 keeps the left 100.
    item.clips = {GeometryClip({{0, 0}, {0.5, 0}, {0.5, 1}, {0, 1}}, false)};
    EXPECT_EQ(item.visibleLocalBounds(), QRectF(0, 0, 100, 100));
    EXPECT_EQ(item.visibleCenter(), QPointF(50, 50));
    // The turn goes around the centre of the whole item, (100, 50), not of the visible part. The
    // visible centre lies 50 to the left of it; a quarter turn moves that offset from (-50, 0) to
    // (0, -50), which gives (100, 0).
    item.angle = std::numbers::pi / 2;
    const QPointF turned = item.visibleCenter();
    EXPECT_NEAR(turned.x(), 100, 1e-9);
    EXPECT_NEAR(turned.y(), 0, 1e-9);

    // The excluded square reaches past the item on all sides, so nothing stays visible and the
    // bounds are the default empty rectangle.
    item.clips = {GeometryClip({{-1, -1}, {2, -1}, {2, 2}, {-1, 2}}, true)};
    EXPECT_EQ(item.visibleLocalBounds(), QRectF());
}

TEST(NoteTextGeometry, ClippedBoundsCombineKeepAndExcludeClips) {
    const QRectF box(0, 0, 100, 100);
    // Here the corners are in the units of the box, not fractions. keepLeft leaves x from 0 to 60
    // and cutTop removes y up to 30, which leaves 60 by 70 in either order.
    const GeometryClip keepLeft({{0, 0}, {60, 0}, {60, 100}, {0, 100}}, false);
    const GeometryClip cutTop({{-10, -10}, {110, -10}, {110, 30}, {-10, 30}}, true);
    const GeometryClip triangle({{0, 0}, {100, 0}, {0, 100}}, false);
    EXPECT_EQ(clippedBounds(box, {keepLeft, cutTop}), QRectF(0, 30, 60, 70));
    EXPECT_EQ(clippedBounds(box, {cutTop, keepLeft}), QRectF(0, 30, 60, 70));
    // A triangle whose hypotenuse crosses the kept half: the corner of the result is
    // where the edges cross.
    const QRectF crossed = clippedBounds(box, {triangle, GeometryClip({{50, 0}, {100, 0}, {100, 100}, {50, 100}}, false)});
    // The slanted edge is x + y = 100, so it meets x = 50 at y = 50. The corners left are (50, 0),
    // (100, 0) and (50, 50).
    EXPECT_NEAR(crossed.left(), 50, 1e-9);
    EXPECT_NEAR(crossed.top(), 0, 1e-9);
    EXPECT_NEAR(crossed.right(), 100, 1e-9);
    EXPECT_NEAR(crossed.bottom(), 50, 1e-9);
    // A keep clip without corners leaves nothing; an exclude clip without corners
    // removes nothing.
    EXPECT_EQ(clippedBounds(box, {GeometryClip({}, false)}), QRectF());
    EXPECT_EQ(clippedBounds(box, {GeometryClip({}, true)}), box);
    // A ring (exclude a middle square): the bounds stay the whole box.
    EXPECT_EQ(clippedBounds(box, {GeometryClip({{20, 20}, {80, 20}, {80, 80}, {20, 80}}, true)}), box);
}
