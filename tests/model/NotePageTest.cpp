/*
 * Checks the notebook page model: reading it from JSON with defaults, limits and errors, writing
 * it back, and copying it. Many cases go through readPage(), which parses a literal and builds a
 * page; others build pages directly, because the constructor numbers items and repairs layers but
 * does not clamp sizes. The stacking number z and the layer id link strokes and text boxes to the
 * page, and the rules for editing, visibility and flags are checked on top of that.
 */
#include "model/NotePage.h"
#include "model/PageFlags.h"

#include "ModelTestSupport.h"

using namespace notes;
using namespace model_test;

namespace {

// Parsing and page building both happen here, so a FormatError from either one reaches the caller.
std::shared_ptr<NotePage> readPage(const char* json) {
    return NotePage::fromJson(object(json));
}

// The default z of 0 stands for an item without a number yet; a test that needs a fixed stacking
// order passes another value.
InkPtr stroke(qint64 z = 0, QString layer = "base") {
    return std::make_shared<Ink>(QList<QPointF>{{1, 1}}, 0xFF000000, 2, InkOptions{.z = z, .layerId = layer});
}

NoteTextPtr textBox(qint64 z = 0, QString layer = "base") {
    return std::make_shared<NoteText>("t", 0xFF000000, 0, 0, NoteTextOptions{.z = z, .layerId = layer});
}

// Keeps the page's layer order, so a comparison checks the order as well as the ids.
std::vector<std::string> layerIds(const NotePage& page) {
    std::vector<std::string> ids;
    for (const DrawingLayer& layer : page.drawingLayers)
        ids.push_back(layer.id.toStdString());
    return ids;
}

}  // namespace

// The "ink" list is the one key that a page must have. A missing id is replaced by a generated
// one, so the test can only check that it is not empty.
TEST(NotePageJson, PageWithOnlyInkReadsWithDefaults) {
    const auto page = readPage(R"({"ink":[]})");
    EXPECT_EQ(page->width, 800);
    EXPECT_EQ(page->height, 1132);
    EXPECT_EQ(page->paper, "grid");
    EXPECT_EQ(page->ruleSpacing, 32);
    EXPECT_EQ(page->ruleWidth, 0.8);
    EXPECT_EQ(page->ruleColor, 0xFFE2E8E3u);
    EXPECT_FALSE(page->id.isEmpty());
    ASSERT_EQ(page->drawingLayers.size(), 1);
    EXPECT_EQ(page->drawingLayers[0], (DrawingLayer{"base", QStringLiteral("レイヤー1"), true, false}));
    EXPECT_EQ(page->activeLayerId, "base");
    EXPECT_FALSE(page->image || page->pdfPage || page->bookmarkColor);
    EXPECT_FALSE(page->whiteboard || page->bookmark);
}

// The two pages go past opposite ends of each range: 300 to 2400 for both sides, 8 to 120 for the
// rule spacing and 0.2 to 4 for the rule width. A width of 5000 becomes 2400 when read but stays
// 5000 when given to the constructor.
TEST(NotePageJson, ClampsOnReadingButNotInTheConstructor) {
    const auto page = readPage(R"({"ink":[],"width":5000,"height":100,"ruleSpacing":2,"ruleWidth":9})");
    EXPECT_EQ(page->width, 2400);
    EXPECT_EQ(page->height, 300);
    EXPECT_EQ(page->ruleSpacing, 8);
    EXPECT_EQ(page->ruleWidth, 4);
    const auto low = readPage(R"({"ink":[],"width":10,"height":3000,"ruleSpacing":200,"ruleWidth":0})");
    EXPECT_EQ(low->width, 300);
    EXPECT_EQ(low->height, 2400);
    EXPECT_EQ(low->ruleSpacing, 120);
    EXPECT_EQ(low->ruleWidth, 0.2);
    EXPECT_EQ(NotePage({.width = 5000}).width, 5000);
}

TEST(NotePageLayers, MissingLayersAreAddedInOrderOfFirstUse) {
    const auto page = readPage(
        R"({"ink":[{"p":[],"c":1,"w":1,"layerId":"x"},{"p":[],"c":1,"w":1,"layerId":"y"}],)"
        R"("texts":[{"text":"","x":0,"y":0,"color":1,"layerId":"y"}],"drawingLayers":[]})");
    // Texts are searched before ink. The text uses "y", so "y" comes right after "base", and "x"
    // follows from the first stroke, although the ink list names "x" first.
    EXPECT_EQ(layerIds(*page), (std::vector<std::string>{"base", "y", "x"}));
    EXPECT_EQ(page->drawingLayers[2], (DrawingLayer{"x", QStringLiteral("レイヤー"), true, false}));
}

TEST(NotePageLayers, ActiveLayerRepair) {
    const auto page = readPage(
        R"({"ink":[],"activeLayerId":"zzz","drawingLayers":[{"id":"a","name":"A","visible":false},)"
        R"({"id":"b","name":"B","locked":true},{"id":"c","name":"C"}]})");
    // The unknown active id is replaced by the first layer that can be drawn on: "a" is hidden and
    // "b" is locked, so "c" is chosen.
    EXPECT_EQ(page->activeLayerId, "c");
    const auto hidden = readPage(
        R"({"ink":[],"activeLayerId":"zzz","drawingLayers":[{"id":"a","name":"A","visible":false},)"
        R"({"id":"b","name":"B","visible":false},{"id":"c","name":"C","visible":false}]})");
    // When every layer is hidden there is nothing better to pick, so the first layer becomes the
    // active one.
    EXPECT_EQ(hidden->activeLayerId, "a");
}

TEST(NotePageLayers, LayerJsonReadsVisibleAndLockedLiterally) {
    struct Case {
        const char* json;
        bool visible;
        bool locked;
    };
    // Only a literal false hides a layer and only a literal true locks it. Other values such as 0,
    // null, 1 or "true" leave the defaults, visible and unlocked, and raise no error.
    for (const Case& c : {Case{R"({"id":"a","name":"A"})", true, false},
                          Case{R"({"id":"a","name":"A","visible":false,"locked":true})", false, true},
                          Case{R"({"id":"a","name":"A","visible":0,"locked":"true"})", true, false},
                          Case{R"({"id":"a","name":"A","visible":null,"locked":1})", true, false}}) {
        SCOPED_TRACE(c.json);
        const DrawingLayer layer = DrawingLayer::fromJson(object(c.json));
        EXPECT_EQ(layer.visible, c.visible);
        EXPECT_EQ(layer.locked, c.locked);
    }
    EXPECT_EQ(text(DrawingLayer{"a", "A"}.toJson()), R"({"id":"a","name":"A","visible":true,"locked":false})");
    // The id is stricter than the two flags: a missing id or one of the wrong type makes the read
    // fail.
    EXPECT_THROW(DrawingLayer::fromJson(object(R"({"name":"A"})")), FormatError);
    EXPECT_THROW(DrawingLayer::fromJson(object(R"({"id":1,"name":"A"})")), FormatError);
}

TEST(NotePageConstruction, NumbersItemsOnlyWhenAllHaveZZero) {
    // All five items have z 0, so the constructor numbers them, texts first and then strokes: 1
    // and 2 for the texts, 3 to 5 for the ink. Strokes therefore end up above the text boxes.
    NotePage page({.ink = {stroke(), stroke(), stroke()}, .texts = {textBox(), textBox()}});
    EXPECT_EQ(page.texts[0]->z(), 1);
    EXPECT_EQ(page.texts[1]->z(), 2);
    EXPECT_EQ(page.ink[0]->z(), 3);
    EXPECT_EQ(page.ink[1]->z(), 4);
    EXPECT_EQ(page.ink[2]->z(), 5);

    // A single item with its own z, here 7, turns the numbering off for the whole page, and the
    // zeros stay as they are.
    NotePage kept({.ink = {stroke(), stroke(7), stroke()}, .texts = {textBox(), textBox()}});
    EXPECT_EQ(kept.texts[0]->z(), 0);
    EXPECT_EQ(kept.ink[1]->z(), 7);
    EXPECT_EQ(kept.ink[2]->z(), 0);
}

TEST(NotePageJson, WritesKeysInOrderAndOptionalListsOnlyWhenPresent) {
    const auto plain = readPage(R"({"id":"p","ink":[]})");
    // No "comments" or "draftingAids" key appears, because these lists are written only when they
    // have entries; "ink" and "texts" are written even when empty. Real numbers keep a decimal
    // part, as in 32.0.
    EXPECT_EQ(text(plain->toJson()),
              R"({"id":"p","paper":"grid","ruleSpacing":32.0,"ruleWidth":0.8,"ruleColor":4293060835,)"
              R"("whiteboard":false,"width":800.0,"height":1132.0,"image":null,"pdfPage":null,"ink":[],"texts":[],)"
              R"("bookmark":false,"bookmarkColor":null,"memo":"","searchText":"","searchFingerprint":"",)"
              R"("drawingLayers":[{"id":"base","name":"レイヤー1","visible":true,"locked":false}],"activeLayerId":"base"})");

    // This text has to be exactly what the writer produces, with the same key order and number
    // forms such as 900.0, because it is compared as a string after one read and one write. A new
    // key in the page format has to be added here at the place where it is written.
    const char* full =
        R"({"id":"p","paper":"dots","ruleSpacing":20.0,"ruleWidth":1.0,"ruleColor":1,"whiteboard":true,)"
        R"("width":900.0,"height":700.0,"image":"aW1n","pdfPage":3,)"
        R"("ink":[{"z":2,"layerId":"base","p":[[1.0,2.0]],"c":1,"w":1.0,"m":false,"penStyle":"pen","smooth":true,"linePattern":"solid","pressures":[0.5],"cover":false}],)"
        R"("texts":[{"id":"o","z":1,"layerId":"base","shape":null,"chart":null,"locked":false,"filled":false,"strokeWidth":3.0,"text":"x","x":0.0,"y":0.0,"color":1,"width":10.0,"height":10.0,"angle":0.0,"textQuarterTurns":0,"fontSize":26.0,"fontFamily":null,"bold":false,"sticky":false,"paperColor":4294961287,"photo":"cGhvdG8=","styles":{}}],)"
        R"("bookmark":true,"bookmarkColor":4278190335,"memo":"m",)"
        R"("comments":[{"id":"c","width":260.0,"height":180.0,"targets":["text:o"],"text":"hi","color":1,"dx":0.0,"dy":0.0}],)"
        R"("searchText":"s","searchFingerprint":"f",)"
        R"("drawingLayers":[{"id":"base","name":"L","visible":true,"locked":false}],"activeLayerId":"base",)"
        R"("draftingAids":[{"id":1,"kind":"ruler","x":400.0,"y":566.0,"length":180.0,"angle":0.0,"sweep":1.5707963267948966}]})";
    const auto page = readPage(full);
    EXPECT_EQ(text(page->toJson()), full);
    // The first argument leaves out the ink and the second the images. Leaving out images also
    // clears the photos inside text boxes; the keys stay and hold null, or an empty list for the
    // ink.
    const auto withoutImages = page->toJson(false, true);
    EXPECT_EQ(text(withoutImages.at("image")), "null");
    EXPECT_EQ(text(withoutImages.at("texts").as_array()[0].as_object().at("photo")), "null");
    EXPECT_EQ(text(page->toJson(true, false).at("ink")), "[]");
}

TEST(NotePageJson, BookmarkColorIsTakenOnlyAsInteger) {
    // A colour of the wrong type is dropped here without an error, while a fractional "ruleColor"
    // makes the whole page fail. Negative integers are kept as they are.
    EXPECT_FALSE(readPage(R"({"ink":[],"bookmarkColor":"red"})")->bookmarkColor);
    EXPECT_FALSE(readPage(R"({"ink":[],"bookmarkColor":1.5})")->bookmarkColor);
    EXPECT_EQ(readPage(R"({"ink":[],"bookmarkColor":-3})")->bookmarkColor, -3);
}

TEST(NotePageJson, SkipsDraftingAidsThatAreNotObjects) {
    // The number and the string are passed over and the object between them is kept. An object
    // with a field of the wrong type, such as a string id, still makes the read fail.
    const auto page = readPage(R"({"ink":[],"draftingAids":[1,{"kind":"compass"},"x"]})");
    ASSERT_EQ(page->draftingAids.size(), 1);
    EXPECT_EQ(page->draftingAids[0].kind, "compass");
}

TEST(NotePageJson, FailsOnMissingInkAndWrongTypes) {
    // Apart from the first entries, which break "ink" itself, each text has a valid ink list and
    // one fault elsewhere, so the error can only come from that field. The trace names the text
    // that failed to throw.
    for (const char* json : {
             R"({})",
             R"({"ink":{}})",
             R"({"ink":null})",
             R"({"ink":[1]})",
             R"({"ink":[],"paper":3})",
             R"({"ink":[],"memo":3})",
             R"({"ink":[],"id":3})",
             R"({"ink":[],"ruleColor":1.5})",
             R"({"ink":[],"pdfPage":1.5})",
             R"({"ink":[],"width":"800"})",
             R"({"ink":[],"texts":[1]})",
             R"({"ink":[],"texts":{}})",
             R"({"ink":[],"comments":[1]})",
             R"({"ink":[],"drawingLayers":[1]})",
             R"({"ink":[],"drawingLayers":[{"name":"x"}]})",
             R"({"ink":[],"drawingLayers":{}})",
             R"({"ink":[],"image":"*"})",
             R"({"ink":[],"image":1})",
             R"({"ink":[],"activeLayerId":1})",
             R"({"ink":[],"searchText":1})",
             R"({"ink":[{"p":[],"c":1}]})",
             R"({"ink":[],"texts":[{"x":0,"y":0,"color":1}]})",
             R"({"ink":[],"comments":[{"anchor":[1,"a"]}]})",
             R"({"ink":[],"draftingAids":[{"id":"1"}]})",
         }) {
        SCOPED_TRACE(json);
        EXPECT_THROW(readPage(json), FormatError);
    }
}

TEST(NotePageFlags, PageMatchesFlag) {
    NotePage unflagged;
    NotePage flagged({.bookmark = true});
    NotePage red({.bookmark = true, .bookmarkColor = 0xFFFF0000});
    struct Case {
        std::optional<qint64> flag;
        bool unflagged, flagged, red;
    };
    // No flag matches every page, -1 any bookmarked page and 0 only pages without a bookmark. Any
    // other value is a colour that must be equal; a bookmark without its own colour counts as
    // 0xFFC49B30, so "flagged" matches that value and "red" does not.
    for (const Case& c : {Case{std::nullopt, true, true, true}, Case{-1, false, true, true}, Case{0, true, false, false},
                          Case{0xFFC49B30, false, true, false}, Case{0xFFFF0000, false, false, true},
                          Case{0xFF00FF00, false, false, false}}) {
        // The -99 only labels the case without a flag in the failure message; it is not passed to
        // the function.
        SCOPED_TRACE(c.flag.value_or(-99));
        EXPECT_EQ(pageMatchesFlag(unflagged, c.flag), c.unflagged);
        EXPECT_EQ(pageMatchesFlag(flagged, c.flag), c.flagged);
        EXPECT_EQ(pageMatchesFlag(red, c.flag), c.red);
    }
}

TEST(NotePageLayers, EditAndVisibilityRules) {
    // The items have z values from 1 to 5, so the constructor does not renumber them. Layer "b" is
    // hidden, and "c" is used by a stroke but not listed in the layers.
    auto locked = std::make_shared<NoteText>("t", 1, 0, 0, NoteTextOptions{.z = 1, .locked = true});
    auto free = textBox(2);
    auto other = textBox(3, "b");
    auto line = stroke(4);
    auto lost = stroke(5, "c");
    NotePage page({.ink = {line, lost},
                   .texts = {locked, free, other},
                   .drawingLayers = {{"base", "A"}, {"b", "B", false, false}}});
    EXPECT_TRUE(page.canWrite());
    // The text box is locked itself, so it cannot be edited although its layer is open; the other
    // items on "base" can.
    EXPECT_FALSE(page.canEdit(*locked));
    EXPECT_TRUE(page.canEdit(*free));
    EXPECT_TRUE(page.canEdit(*line));
    EXPECT_FALSE(page.canEdit(*other));
    EXPECT_TRUE(page.isVisible(*line));
    EXPECT_FALSE(page.isVisible(*other));
    EXPECT_TRUE(page.isVisible(*lost));  // the constructor added layer "c"

    // The layers are changed directly on the page. Locking or hiding the active layer is each
    // enough to stop writing, so the lock is taken off again before the layer is hidden, to test
    // one cause at a time.
    page.drawingLayers[0].locked = true;
    EXPECT_FALSE(page.canWrite());
    EXPECT_FALSE(page.canEdit(*line));
    page.drawingLayers[0].locked = false;
    page.drawingLayers[0].visible = false;
    EXPECT_FALSE(page.canWrite());
    page.activeLayerId = "nowhere";
    // Layer repair happens while a page is built, not when a field is assigned later, so an
    // unknown active id is reported as a logic error.
    EXPECT_THROW(page.activeLayer(), std::logic_error);
}

TEST(NotePageCopy, IsIndependentWithNewStrokes) {
    auto source = readPage(
        R"({"id":"p","image":"aW1n","ink":[{"liveId":"L","commentId":"c","audioId":"a","audioMs":5,"stickyId":"s",)"
        R"("clips":[{"exclude":true,"points":[[0,0],[1,1],[0,1]]}],"z":4,"layerId":"b","p":[[1,2],[3,4]],"c":1,)"
        R"("w":2,"m":true,"penStyle":"pen","smooth":true,"linePattern":"fine","pressures":[1,2],"nibs":[[0,1],[1,0]],"cover":true}],)"
        R"("texts":[{"text":"x","x":0,"y":0,"color":1,"z":1,"photo":"cGhvdG8=","chart":{"kind":"bar","rows":[[1]]}}],)"
        R"("comments":[{"id":"c","text":"old","drawing":[{"p":[[0.5,0.5]],"c":1,"w":0.1}]}],)"
        R"("drawingLayers":[{"id":"base","name":"A"},{"id":"b","name":"B"}]})");
    // The source is changed after reading, so the copy has to take over the current state, with
    // three points instead of the two in the JSON.
    source->ink[0]->setRevealed(true);
    source->ink[0]->points.add({9, 9});
    const auto copy = source->copy();

    ASSERT_EQ(copy->ink.size(), 1);
    const Ink& a = *source->ink[0];
    const Ink& b = *copy->ink[0];
    // The copy holds new stroke objects that start at revision 0 and drop the live id; the points,
    // links to comment and audio, style, z and layer are carried over.
    EXPECT_NE(&a, &b);
    EXPECT_EQ(b.revision(), 0);
    EXPECT_FALSE(b.liveId().has_value());
    EXPECT_EQ(b.points.items(), a.points.items());
    EXPECT_EQ(b.pressures.items(), a.pressures.items());
    EXPECT_EQ(b.nibs.items(), a.nibs.items());
    EXPECT_EQ(b.clips(), a.clips());
    EXPECT_TRUE(b.revealed());
    EXPECT_EQ(b.commentId, a.commentId);
    EXPECT_EQ(b.audioMs(), 5);
    EXPECT_EQ(b.stickyId(), a.stickyId());
    EXPECT_EQ(b.z(), 4);
    EXPECT_EQ(b.layerId(), "b");
    EXPECT_TRUE(b.marker() && b.cover() && b.smooth());
    EXPECT_EQ(copy->image, source->image);
    EXPECT_EQ(copy->texts[0]->photo, QByteArray("photo"));
    EXPECT_NE(copy->texts[0].get(), source->texts[0].get());
    EXPECT_NE(copy->comments[0].get(), source->comments[0].get());
    EXPECT_NE(copy->comments[0]->drawing[0].get(), source->comments[0]->drawing[0].get());

    // Each change goes to the copy and is then looked up in the source. A list, comment, layer or
    // chart shared by both pages would show the new value there.
    copy->ink[0]->points.set(0, {100, 100});
    copy->comments[0]->text = "new";
    copy->drawingLayers[1].name = "renamed";
    copy->texts[0]->chart->set(u"kind", QStringLiteral("pie"));
    EXPECT_EQ(source->ink[0]->points[0], QPointF(1, 2));
    EXPECT_EQ(source->comments[0]->text, "old");
    EXPECT_EQ(source->drawingLayers[1].name, "B");
    EXPECT_EQ(source->texts[0]->chart->textValue(u"kind"), "bar");
}

TEST(NotePageCopy, NumbersObjectsWhenTheyAllHaveZZero) {
    // The stroke's z of 5 keeps the constructor from numbering, so both texts still have 0 in the
    // source. copy() looks at the texts alone and gives them 1 and 2, while the stroke keeps its
    // 5.
    NotePage source({.ink = {stroke(5)}, .texts = {textBox(0), textBox(0)}});
    const auto copy = source.copy();
    EXPECT_EQ(copy->texts[0]->z(), 1);
    EXPECT_EQ(copy->texts[1]->z(), 2);
    EXPECT_EQ(copy->ink[0]->z(), 5);
}
