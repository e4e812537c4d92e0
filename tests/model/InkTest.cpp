/*
 * Covers a pen stroke: its JSON form, the revision counter that tells when it changed, its
 * blending with the paper, and copying. A stroke can be written in two ways, as a tree through
 * toJson and directly through writeJson, and the two must give the same text. Reading is stricter
 * than for drafting aids, since a wrong type in a typed field raises FormatError, while missing or
 * null optional keys take defaults. The point, pressure and nib lists raise the stroke's revision
 * themselves when they are edited.
 */
#include "model/Ink.h"

#include "ModelTestSupport.h"

#include <cmath>
#include <limits>

using namespace notes;
using namespace model_test;

namespace {

// Goes through the same object parser as the other model tests, so number kinds (integer or
// floating) reach Ink::fromJson as they stand in the text.
InkPtr readInk(const char* json) {
    return Ink::fromJson(object(json));
}

// The stroke's text as the notebook writer writes it, straight from the stroke.
std::string streamed(const Ink& ink) {
    jsonfield::TextWriter out;
    ink.writeJson(out);
    return out.take().toStdString();
}

}  // namespace

TEST(InkJson, WritesEveryKeyInOrderWhenAllOptionalValuesAreSet) {
    Ink ink({{1, 2}, {3, 4}}, 0xFF102030, 2.5,
            {.z = 7,
             .layerId = "L",
             .penStyle = "pen",
             .smooth = true,
             .linePattern = "wave:30",
             .pressures = {1.0, 0.5},
             .nibs = {{0.1, 0.2}, {0.3, 0.4}},
             .marker = true,
             .cover = true,
             .stickyId = "s",
             .clips = {GeometryClip({{0, 0}, {1, 0}, {1, 1}}, true)},
             .audioId = "a",
             .audioMs = 1500,
             .commentId = "c",
             .liveId = "live"});
    const auto json = ink.toJson();
    // The key order is part of the stored form and does not follow the order of the options: the
    // link fields come first, and the points, colour and width sit in the middle.
    EXPECT_EQ(keys(json),
              (std::vector<std::string>{"liveId", "commentId", "audioId", "audioMs", "stickyId", "clips",
                                        "z", "layerId", "p", "c", "w", "m", "penStyle", "smooth",
                                        "linePattern", "pressures", "nibs", "cover"}));
    // The colour is written as an unsigned decimal, so 0xFF102030 becomes 4279246896. The marker
    // flag is stored under "m".
    EXPECT_EQ(text(json),
              R"({"liveId":"live","commentId":"c","audioId":"a","audioMs":1500,"stickyId":"s",)"
              R"("clips":[{"exclude":true,"points":[[0.0,0.0],[1.0,0.0],[1.0,1.0]]}],"z":7,"layerId":"L",)"
              R"("p":[[1.0,2.0],[3.0,4.0]],"c":4279246896,"w":2.5,"m":true,"penStyle":"pen","smooth":true,)"
              R"("linePattern":"wave:30","pressures":[1.0,0.5],"nibs":[[0.1,0.2],[0.3,0.4]],"cover":true})");
}

TEST(InkJson, LeavesOutEmptyOptionalsButAlwaysWritesPressures) {
    // Links, clips and nibs vanish when empty, but an empty pressure list is still written as [].
    // A reader can therefore count on that key in text from this writer.
    Ink ink({{1, 2}}, 4278190080u, 3);
    EXPECT_EQ(text(ink.toJson()),
              R"({"z":0,"layerId":"base","p":[[1.0,2.0]],"c":4278190080,"w":3.0,"m":false,)"
              R"("penStyle":"ballpoint","smooth":false,"linePattern":"solid","pressures":[],"cover":false})");
}

TEST(InkJson, ReadsDefaultsForMissingAndNullKeys) {
    // The second text gives null for the optional keys that are not booleans, and must read
    // exactly like the first, which leaves them out.
    for (const char* json : {R"({"p":[],"c":4278190080,"w":2})",
                             R"({"p":[],"c":4278190080,"w":2,"z":null,"layerId":null,"penStyle":null,)"
                             R"("linePattern":null,"pressures":null,"nibs":null,"clips":null,"liveId":null,)"
                             R"("commentId":null,"audioId":null,"audioMs":null,"stickyId":null})"}) {
        SCOPED_TRACE(json);
        const InkPtr ink = readInk(json);
        EXPECT_EQ(ink->z(), 0);
        EXPECT_EQ(ink->layerId(), "base");
        EXPECT_EQ(ink->penStyle(), "ballpoint");
        EXPECT_EQ(ink->linePattern(), "solid");
        EXPECT_FALSE(ink->smooth());
        EXPECT_FALSE(ink->marker());
        EXPECT_FALSE(ink->cover());
        EXPECT_FALSE(ink->revealed());
        EXPECT_TRUE(ink->pressures.isEmpty());
        EXPECT_TRUE(ink->nibs.isEmpty());
        EXPECT_TRUE(ink->clips().isEmpty());
        // Joined with or, so a single link that holds a value is enough to fail.
        EXPECT_FALSE(ink->stickyId() || ink->commentId || ink->audioId() || ink->audioMs() || ink->liveId());
        EXPECT_EQ(ink->revision(), 0);
    }
}

// The pen kind is read from the stored name once; a name of no kind paints as a round
// tip and is written back as it was read.
TEST(InkJson, ReadsThePenKindFromItsNameAndKeepsAnUnknownName) {
    // The last row shows what counts as no kind: an unknown name, a known name in other letter
    // case, and the empty name.
    const struct {
        const char* name;
        PenKind kind;
    } cases[] = {{"pen", PenKind::pen},           {"ballpoint", PenKind::ballpoint}, {"fountain", PenKind::fountain},
                 {"brush", PenKind::brush},       {"pencil", PenKind::pencil},       {"crayon", PenKind::crayon},
                 {"permanent", PenKind::permanent}, {"marker", PenKind::marker},     {"cover", PenKind::cover},
                 {"fineliner", PenKind::fineliner}, {"felt", PenKind::felt},         {"calligraphy", PenKind::calligraphy},
                 {"quill", PenKind::other},       {"Pen", PenKind::other},           {"", PenKind::other}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = std::string(R"({"p":[],"c":4278190080,"w":2,"penStyle":")") + c.name + "\"}";
        const InkPtr ink = readInk(json.c_str());
        EXPECT_EQ(ink->penKind(), c.kind);
        EXPECT_EQ(ink->penStyle(), QString::fromLatin1(c.name));
        // The copy must arrive at the same kind, not only the same name.
        EXPECT_EQ(ink->copy()->penKind(), c.kind);
        EXPECT_NE(streamed(*ink).find(std::string(R"("penStyle":")") + c.name + "\""), std::string::npos);
        // The kind "other" stands for many names, so only the named kinds can be turned back into
        // their text.
        if (c.kind != PenKind::other) {
            EXPECT_EQ(penKindName(c.kind), QString::fromLatin1(c.name));
        }
    }
}

// The line style is read from the stored pattern name once.
TEST(InkJson, ReadsTheLineStyleFromItsPatternName) {
    // Wave lengths are held between 8 and 100, so 300 becomes 100 and 2 becomes 8. Spaces around
    // the number are accepted, and text that is no number gives the default 24. Anything starting
    // with "wave" is a wave, as "wavelet" shows, while names that match nothing, including "Solid"
    // with a capital, are drawn as dashes.
    const struct {
        const char* name;
        LineMode mode;
        double waveLength;
    } cases[] = {{"solid", LineMode::solid, 24},        {"fine", LineMode::fine, 24},
                 {"coarse", LineMode::coarse, 24},      {"dotted", LineMode::dashes, 24},
                 {"", LineMode::dashes, 24},            {"Solid", LineMode::dashes, 24},
                 {"wave", LineMode::wave, 24},          {"wave:40", LineMode::wave, 40},
                 {"wave: 300 ", LineMode::wave, 100},   {"wave:2", LineMode::wave, 8},
                 {"wave:abc", LineMode::wave, 24},      {"wavelet", LineMode::wave, 24},
                 {"outline:solid", LineMode::outline, 24}, {"outline:wave:30", LineMode::outline, 24}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string json = std::string(R"({"p":[],"c":4278190080,"w":2,"linePattern":")") + c.name + "\"}";
        const InkPtr ink = readInk(json.c_str());
        // An outline keeps what follows "outline:" as it was stored.
        const QString outline = c.mode == LineMode::outline ? QString::fromLatin1(c.name).mid(8) : QString();
        // The prefix "outline:" is 8 characters long, so "outline:wave:30" keeps "wave:30". The
        // inner pattern is not evaluated here, and the wave length stays at 24.
        EXPECT_EQ(ink->lineStyle(), (LineStyle{.mode = c.mode, .waveLength = c.waveLength, .outline = outline}));
        EXPECT_EQ(ink->linePattern(), QString::fromLatin1(c.name));
        // Comparing whole line styles also covers the wave length and the outline text of the
        // copy.
        EXPECT_EQ(ink->copy()->lineStyle(), ink->lineStyle());
    }
}

TEST(InkJson, BooleansAreTrueOnlyForTheLiteralTrue) {
    struct Case {
        const char* value;
        bool expected;
    };
    // Each value is put into three flags at once. Text, numbers, null and lists read as false
    // without an error, unlike the wrong types in other fields.
    for (const Case& c : {Case{"true", true}, Case{"false", false}, Case{"\"true\"", false},
                          Case{"1", false}, Case{"null", false}, Case{"[]", false}}) {
        SCOPED_TRACE(c.value);
        const std::string json = std::string(R"({"p":[],"c":1,"w":1,"m":)") + c.value +
                                 R"(,"smooth":)" + c.value + R"(,"cover":)" + c.value + "}";
        const InkPtr ink = readInk(json.c_str());
        EXPECT_EQ(ink->marker(), c.expected);
        EXPECT_EQ(ink->smooth(), c.expected);
        EXPECT_EQ(ink->cover(), c.expected);
    }
}

TEST(InkJson, ReadsNumbersOfEitherFormAndPointsWithExtraEntries) {
    // Whole numbers are accepted where floating ones are stored, exponents work (-3e2 is -300),
    // and entries after the second one of a point are ignored.
    const InkPtr ink = readInk(R"({"p":[[1,2.5,99],[-3e2,4]],"c":255,"w":4,"pressures":[1,0.25],"nibs":[[0,1]]})");
    ASSERT_EQ(ink->points.size(), 2);
    EXPECT_EQ(ink->points[0], QPointF(1, 2.5));
    EXPECT_EQ(ink->points[1], QPointF(-300, 4));
    EXPECT_EQ(ink->pressures.items(), (QList<double>{1, 0.25}));
    EXPECT_EQ(ink->nibs[0], QPointF(0, 1));
    EXPECT_EQ(ink->width(), 4);
    EXPECT_EQ(ink->color(), 255u);
}

TEST(InkJson, SkipsClipElementsThatAreNotObjects) {
    // Elements that are not objects are dropped, so one clip of three remains. A points list that
    // holds a bare number fails instead.
    const InkPtr ink = readInk(R"({"p":[],"c":1,"w":1,"clips":[3,{"exclude":true,"points":[[0,0],[1,1],[0,1]]},"x"]})");
    ASSERT_EQ(ink->clips().size(), 1);
    EXPECT_TRUE(ink->clips()[0].exclude());
}

TEST(InkJson, FailsOnMissingRequiredKeysAndWrongTypes) {
    // Each text has one fault and is otherwise complete, so the exception can only come from that
    // fault. Keep new cases like this: a second fault would hide whether the first is still
    // caught.
    for (const char* json : {
             R"({"c":1,"w":1})",                              // no points
             R"({"p":[],"w":1})",                             // no colour
             R"({"p":[],"c":1})",                             // no width
             R"({"p":[],"c":4278190080.0,"w":1})",            // colour with a fraction
             R"({"p":[],"c":"red","w":1})",
             R"({"p":[],"c":18446744073709551615,"w":1})",    // beyond 64 bits
             R"({"p":[],"c":1,"w":"2"})",
             R"({"p":[],"c":1,"w":1,"z":2.5})",
             R"({"p":[],"c":1,"w":1,"audioMs":1.5})",
             R"({"p":[],"c":1,"w":1,"layerId":3})",
             R"({"p":[],"c":1,"w":1,"penStyle":false})",
             R"({"p":{},"c":1,"w":1})",
             R"({"p":[3],"c":1,"w":1})",                      // element cannot be indexed
             R"({"p":[[1]],"c":1,"w":1})",                    // second entry missing
             R"({"p":[[1,"2"]],"c":1,"w":1})",
             R"({"p":[[1,1e400]],"c":1,"w":1})",              // overflows to infinity
             R"({"p":[],"c":1,"w":1,"pressures":[1,"a"]})",
             R"({"p":[],"c":1,"w":1,"pressures":{}})",
             R"({"p":[],"c":1,"w":1,"nibs":[[1]]})",
             R"({"p":[],"c":1,"w":1,"clips":{}})",
             R"({"p":[],"c":1,"w":1,"clips":[{"points":[["a",1]]}]})",
             R"({"p":[],"c":1,"w":1,"clips":[{"points":3}]})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readInk(json), FormatError);
    }
}

TEST(InkJson, MasksColoursToThirtyTwoBits) {
    // Only the low 32 bits count. -16777216 is 0xFFFFFFFFFF000000 as a signed 64-bit value, which
    // leaves 0xFF000000, opaque black; 4294967296 is 2 to the power of 32 and leaves 0.
    EXPECT_EQ(readInk(R"({"p":[],"c":-16777216,"w":1})")->color(), 0xFF000000u);
    EXPECT_EQ(readInk(R"({"p":[],"c":4294967296,"w":1})")->color(), 0u);
}

TEST(InkJson, RoundTripGivesTheSameText) {
    // The texts list their keys in the writer's order, since the comparison is exact. The second
    // one holds the awkward values: the smallest 64-bit integer, negative zero, the smallest
    // positive double, a pressure above 1 that is not clamped, text outside ASCII and an unknown
    // pen style.
    for (const char* json : {
             R"({"z":0,"layerId":"base","p":[],"c":4278190080,"w":3.0,"m":false,"penStyle":"ballpoint","smooth":false,"linePattern":"solid","pressures":[],"cover":false})",
             R"({"liveId":"l","commentId":"7","audioId":"a","audioMs":-5,"stickyId":"s","clips":[{"exclude":false,"points":[]}],"z":-9223372036854775808,"layerId":"レイヤー","p":[[0.1,1e+300],[-0.0,5e-324]],"c":0,"w":0.30000000000000004,"m":true,"penStyle":"unknown-pen","smooth":true,"linePattern":"outline:x","pressures":[2.5,0.2],"nibs":[[1.0,2.0]],"cover":true})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_EQ(text(readInk(json)->toJson()), json);
        // The direct writer has to meet the same text, so neither path may round or reorder on its
        // own.
        EXPECT_EQ(streamed(*readInk(json)), json);
    }
}

TEST(InkJson, WritingStraightFromTheStrokeGivesTheTreeText) {
    // The strokes are chosen for the places where the two writers could drift apart: an empty
    // point list, optional keys left out, characters that need escaping, exponents, and each
    // optional key present, including a clip without points.
    const QList<InkPtr> strokes = {
        std::make_shared<Ink>(QList<QPointF>{}, 0u, 0.0),
        std::make_shared<Ink>(QList<QPointF>{{1, 2}}, 4278190080u, 3),
        std::make_shared<Ink>(QList<QPointF>{{0.1, -7.25}, {1e-7, 12345678.9}}, 0xFF102030, 2.5,
                              InkOptions{.z = -3,
                                         .layerId = "層\"\n",
                                         .penStyle = "brush",
                                         .linePattern = "dash",
                                         .pressures = {0.0, 1.0},
                                         .stickyId = "s"}),
        std::make_shared<Ink>(QList<QPointF>{{1, 2}, {3, 4}}, 0xFF102030, 2.5,
                              InkOptions{.z = 7,
                                         .layerId = "L",
                                         .penStyle = "pen",
                                         .smooth = true,
                                         .linePattern = "wave:30",
                                         .pressures = {1.0, 0.5},
                                         .nibs = {{0.1, 0.2}, {0.3, 0.4}},
                                         .marker = true,
                                         .cover = true,
                                         .stickyId = "s",
                                         .clips = {GeometryClip({{0, 0}, {1, 0}, {1, 1}}, true),
                                                   GeometryClip(QList<QPointF>{}, false)},
                                         .audioId = "a",
                                         .audioMs = 1500,
                                         .commentId = "c",
                                         .liveId = "live"}),
    };
    for (const InkPtr& ink : strokes) {
        // The tree's text serves as the expected value. A key added to one writer alone makes this
        // test fail once a stroke here uses it.
        const std::string tree = text(ink->toJson());
        SCOPED_TRACE(tree);
        EXPECT_EQ(streamed(*ink), tree);
    }
}

TEST(InkJson, WritingANonFiniteNumberFails) {
    const double infinity = std::numeric_limits<double>::infinity();
    // JSON has no form for infinity or NaN, so writing has to stop. Each stroke carries one such
    // number, in the points, the width, the pressures and the nibs in turn.
    const QList<InkPtr> strokes = {
        std::make_shared<Ink>(QList<QPointF>{{1, infinity}}, 0u, 1.0),
        std::make_shared<Ink>(QList<QPointF>{{1, 2}}, 0u, std::nan("")),
        std::make_shared<Ink>(QList<QPointF>{{1, 2}}, 0u, 1.0, InkOptions{.pressures = {-infinity}}),
        std::make_shared<Ink>(QList<QPointF>{{1, 2}}, 0u, 1.0, InkOptions{.nibs = {{std::nan(""), 0}}}),
    };
    for (const InkPtr& ink : strokes) {
        // The tree may hold the value without complaint; the check spans building and writing, so
        // either step may throw.
        EXPECT_THROW(text(ink->toJson()), FormatError);
        EXPECT_THROW(streamed(*ink), FormatError);
    }
}

TEST(InkRevision, NewAndReadStrokesStartAtZero) {
    // Filling the lists during construction or reading does not count as a change.
    Ink ink({{0, 0}}, 1, 1);
    EXPECT_EQ(ink.revision(), 0);
    EXPECT_EQ(readInk(R"({"p":[[0,0]],"c":1,"w":1})")->revision(), 0);
}

TEST(InkRevision, ListOperationsRaiseOnlyOnRealChanges) {
    using Op = std::function<void(Ink&)>;
    // Holds an edit and the revision expected after it on a fresh stroke.
    struct Case {
        const char* name;
        Op op;
        qint64 expected;
    };
    const QPointF a(1, 1), b(2, 2), c(3, 3);
    // The counter goes up once per call that changes something, not once per element: adding two
    // points gives 1. Writes of an equal value and empty ranges give 0, but replaceRange does not
    // compare contents, so even an identical replacement gives 1. Two opposite edits give 2,
    // because the counter does not go back. The comment id is a plain field and leaves the counter
    // alone.
    const std::vector<Case> cases = {
        {"write equal point", [&](Ink& i) { i.points.set(0, a); }, 0},
        {"write other point", [&](Ink& i) { i.points.set(0, c); }, 1},
        {"length unchanged", [](Ink& i) { i.points.setLength(2); }, 0},
        {"length shorter", [](Ink& i) { i.points.setLength(1); }, 1},
        {"add", [&](Ink& i) { i.points.add(a); }, 1},
        {"addAll empty", [](Ink& i) { i.points.addAll({}); }, 0},
        {"addAll two", [&](Ink& i) { i.points.addAll({a, b}); }, 1},
        {"insert", [&](Ink& i) { i.points.insert(1, c); }, 1},
        {"removeAt", [](Ink& i) { i.points.removeAt(0); }, 1},
        {"removeLast", [](Ink& i) { i.points.removeLast(); }, 1},
        {"removeRange empty", [](Ink& i) { i.points.removeRange(1, 1); }, 0},
        {"removeRange", [](Ink& i) { i.points.removeRange(0, 1); }, 1},
        {"replaceRange identical", [&](Ink& i) { i.points.replaceRange(0, 2, {a, b}); }, 1},
        {"clear", [](Ink& i) { i.points.clear(); }, 1},
        {"clear empty nibs", [](Ink& i) { i.nibs.clear(); }, 0},
        {"pressure write", [](Ink& i) { i.pressures.set(0, 0.5); }, 1},
        {"pressure equal write", [](Ink& i) { i.pressures.set(0, 1.0); }, 0},
        {"smooth same", [](Ink& i) { i.setSmooth(false); }, 0},
        {"smooth toggled", [](Ink& i) { i.setSmooth(true); }, 1},
        {"revealed twice", [](Ink& i) { i.setRevealed(true); i.setRevealed(false); }, 2},
        // The paint order and the clipped look follow z, the sticky link and the clips.
        {"z", [](Ink& i) { i.setZ(9); }, 1},
        {"z unchanged", [](Ink& i) { i.setZ(0); }, 0},
        {"sticky link", [](Ink& i) { i.setStickyId("n"); }, 1},
        {"sticky link unchanged", [](Ink& i) { i.setStickyId(std::nullopt); }, 0},
        {"sticky link set and cleared", [](Ink& i) { i.setStickyId("n"); i.setStickyId(std::nullopt); }, 2},
        {"clips", [](Ink& i) { i.setClips({GeometryClip({{0, 0}}, false)}); }, 1},
        {"clips unchanged", [](Ink& i) { i.setClips({}); }, 0},
        {"comment id", [](Ink& i) { i.commentId = "c"; }, 0},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // A new stroke for each case keeps the counts independent. The cases rely on this start:
        // points a and b, two pressures of 1.0, no nibs, z 0 and smooth off.
        Ink ink({a, b}, 1, 1, {.pressures = {1.0, 1.0}});
        testCase.op(ink);
        EXPECT_EQ(ink.revision(), testCase.expected);
    }
}

TEST(InkRevision, RangeErrorsLeaveListAndRevisionUnchanged) {
    // With one point, index 1 is already past the end, and a range may neither run backwards nor
    // end at 2. setLength can only shorten, so a length of 3 is refused as well.
    Ink ink({{1, 1}}, 1, 1);
    EXPECT_THROW(ink.points.set(1, {0, 0}), std::out_of_range);
    EXPECT_THROW(ink.points.removeAt(-1), std::out_of_range);
    EXPECT_THROW(ink.points.removeRange(1, 0), std::out_of_range);
    EXPECT_THROW(ink.points.replaceRange(0, 2, {}), std::out_of_range);
    EXPECT_THROW(ink.points.setLength(3), std::out_of_range);
    // The nib list is empty, so both removing the last element and reading the first are range
    // errors.
    EXPECT_THROW(ink.nibs.removeLast(), std::out_of_range);
    EXPECT_THROW((void)ink.nibs[0], std::out_of_range);
    // A refused call must fail before it touches the list or the counter.
    EXPECT_EQ(ink.points.size(), 1);
    EXPECT_EQ(ink.revision(), 0);
}

TEST(InkRevision, RemovedElementsAreReturned) {
    Ink ink({{1, 1}, {2, 2}, {3, 3}}, 1, 1);
    // Taking out the middle point moves (3, 3) to index 1, where removeLast then finds it.
    EXPECT_EQ(ink.points.removeAt(1), QPointF(2, 2));
    EXPECT_EQ(ink.points.removeLast(), QPointF(3, 3));
    EXPECT_EQ(ink.points.items(), (QList<QPointF>{{1, 1}}));
}

TEST(InkPaper, BlendingFollowsMarkerAndPermanentAlpha) {
    // Pairs a pen style, a colour and the marker flag with the expected blending and opacity.
    struct Case {
        const char* penStyle;
        quint32 color;
        bool marker;
        bool blends;
        double opacity;
    };
    // A marker blends at a fixed 0.28 whatever its pen style or colour alpha. Otherwise the
    // opacity is the alpha over 255, so 0xFE gives 254/255, and only the permanent pen blends, and
    // only below full alpha: the half-transparent pen stroke has opacity 128/255 but does not
    // blend.
    for (const Case& c : {Case{"permanent", 0xFF000000, false, false, 1.0},
                          Case{"permanent", 0xFE000000, false, true, 254.0 / 255},
                          Case{"pen", 0x80000000, false, false, 128.0 / 255},
                          Case{"pen", 0xFF000000, true, true, 0.28},
                          Case{"permanent", 0x40000000, true, true, 0.28}}) {
        SCOPED_TRACE(c.penStyle);
        Ink ink({}, c.color, 1, {.penStyle = c.penStyle, .marker = c.marker});
        EXPECT_EQ(ink.blendsWithPaper(), c.blends);
        EXPECT_DOUBLE_EQ(ink.paperBlendOpacity(), c.opacity);
    }
}

TEST(InkConstruction, CopiesTheGivenLists) {
    QList<QPointF> points{{1, 1}};
    // Changes must not pass in either direction: the caller's later edit leaves the stroke at (1,
    // 1), and the stroke's added point leaves the caller's list at one element.
    Ink ink(points, 1, 1);
    points[0] = QPointF(5, 5);
    ink.points.add({2, 2});
    EXPECT_EQ(points.size(), 1);
    EXPECT_EQ(ink.points[0], QPointF(1, 1));
}

TEST(InkCopy, CarriesEverythingButWhatItsOptionsLeaveOut) {
    const QList<GeometryClip> clips{GeometryClip({{0, 0}, {1, 0}, {1, 1}}, true)};
    // Nearly every option differs from its default, so a field forgotten in the copy shows up
    // below.
    const Ink source({{1, 1}, {2, 2}}, 0x80FF0000, 3,
                     {.z = 7, .layerId = "top", .penStyle = "pen", .smooth = true, .linePattern = "fine",
                      .pressures = {0.5, 0.6}, .nibs = {{0, 1}}, .marker = true, .cover = true, .revealed = true,
                      .stickyId = "s", .clips = clips, .audioId = "a", .audioMs = 5, .commentId = "c", .liveId = "l"});
    // Lists only what the copy options can alter; the remaining fields are compared with the
    // source for each case.
    struct Case {
        const char* name;
        InkCopyOptions options;
        QList<QPointF> points;
        QList<double> pressures;
        QList<QPointF> nibs;
        std::optional<QString> commentId;
        std::optional<QString> liveId;
    };
    // A list left unset in the options is taken from the source, while one set to an empty list
    // makes the copy's list empty, as the cut piece needs. By default the comment id is carried
    // over and the live id is dropped; keepCommentId and keepLiveId change that.
    const Case cases[] = {
        {"undo state or page copy", {}, {{1, 1}, {2, 2}}, {0.5, 0.6}, {{0, 1}}, "c", std::nullopt},
        {"piece of a cut", {.points = QList<QPointF>{{3, 3}}, .pressures = QList<double>{}, .nibs = QList<QPointF>{}, .keepCommentId = false},
         {{3, 3}}, {}, {}, std::nullopt, std::nullopt},
        {"moved in its page", {.points = QList<QPointF>{{4, 4}, {5, 5}}, .keepLiveId = true},
         {{4, 4}, {5, 5}}, {0.5, 0.6}, {{0, 1}}, "c", "l"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const InkPtr copy = source.copy(c.options);
        EXPECT_EQ(copy->points.items(), c.points);
        EXPECT_EQ(copy->pressures.items(), c.pressures);
        EXPECT_EQ(copy->nibs.items(), c.nibs);
        EXPECT_EQ(copy->commentId, c.commentId);
        EXPECT_EQ(copy->liveId(), c.liveId);
        // The copy counts its own changes from 0 and does not continue the source's counter.
        EXPECT_EQ(copy->revision(), 0);
        EXPECT_EQ(copy->color(), 0x80FF0000u);
        EXPECT_EQ(copy->width(), 3);
        EXPECT_EQ(copy->z(), 7);
        EXPECT_EQ(copy->layerId(), "top");
        EXPECT_EQ(copy->penStyle(), "pen");
        EXPECT_EQ(copy->linePattern(), "fine");
        // The revealed flag is carried over too, along with the three drawing flags.
        EXPECT_TRUE(copy->smooth() && copy->marker() && copy->cover() && copy->revealed());
        EXPECT_EQ(copy->stickyId(), "s");
        EXPECT_EQ(copy->clips(), clips);
        EXPECT_EQ(copy->audioId(), "a");
        EXPECT_EQ(copy->audioMs(), 5);
    }
}
