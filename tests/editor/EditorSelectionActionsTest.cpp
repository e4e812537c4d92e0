// The selection's actions on their own: the clipboard (copy, paste, duplicate) and the
// restyling of selected strokes and objects (covers, width, pattern, the colour preview),
// over a page with a counting view of the editor.

#include "editor/EditorSelection.h"
#include "model/Ids.h"

#include <boost/json/array.hpp>
#include <boost/json/parse.hpp>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Takes the points and options by value and moves them into the new Ink, so a test's braced lists
// are handed over without a second copy. Opaque black and a width of 3 are the starting values the
// colour and width checks compare with.
InkPtr stroke(QList<QPointF> points, InkOptions options = {}, double width = 3) {
    return std::make_shared<Ink>(std::move(points), 0xFF000000, width, std::move(options));
}

// Overwrites the width and height of whatever options come in, so each object here is 50 by 50.
// The expected positions rely on it: an object at x = 400 has its right edge at 450.
NoteTextPtr object(double x, double y, NoteTextOptions options = {}) {
    options.width = 50;
    options.height = 50;
    return std::make_shared<NoteText>(QStringLiteral("テキスト"), 0xFF000000, x, y, options);
}

// The selection reaches its page through a set of callbacks, so it can run here without a real
// editor. The callbacks count undo steps, saves and paste starts, which lets a test check that a
// refused action left no trace as well as that an accepted one worked.
class ActionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The page starts with "top" as the active layer. Tests whose objects carry no layer id
        // and must be editable switch the active layer to "base" first.
        page = std::make_shared<NotePage>(NotePageOptions{
            .drawingLayers = {DrawingLayer{"base", QStringLiteral("レイヤー1")}, DrawingLayer{"top", QStringLiteral("上")}},
            .activeLayerId = QStringLiteral("top")});
        EditorSelectionView view;
        // Reads the member at each call, so the selection sees whatever a test has put on the page
        // since SetUp.
        view.page = [this] { return page; };
        // The view has to run the change it is given, at once; a view that merely counted would
        // leave the page untouched and the checks after each action would fail.
        view.change = [this](const std::function<void()>& change) {
            ++changes;
            change();
        };
        // Copies the page at the moment of the call. The copy holds the old state only if the
        // action asks for its checkpoint before it edits.
        view.checkpoint = [this] {
            ++checkpoints;
            snapshot = page->copy();
        };
        // For actions that have already altered the page when they take their undo step: they hand
        // in the page as it was. Without one the present page is copied, as in the plain
        // checkpoint, and both raise the same counter.
        view.checkpointSnapshot = [this](NotePagePtr given) {
            ++checkpoints;
            snapshot = given ? given : page->copy();
        };
        view.beginPaste = [this] { ++pasteBegins; };
        // An empty value means no limit, which is how the tests that never set `room` can paste
        // freely.
        view.mediaRoom = [this]() -> std::optional<qint64> { return room; };
        // A pattern that no stroke in these tests is given, so an answer of `fine` can be
        // recognised as the pen's and not a stroke's.
        view.penLinePattern = [] { return LineStyle{.mode = LineMode::fine}; };
        view.persist = [this] { ++persists; };
        // The callbacks capture `this`. That holds because the selection is a member of the same
        // fixture and cannot outlive the counters and page they point to.
        selection.setView(std::move(view));
    }

    // The objects of the page after the first `from`.
    QList<NoteTextPtr> textsFrom(qsizetype from) const { return page->texts.mid(from); }
    // The list is new but its pointers are the page's own, so the checks look at the strokes that
    // were really added.
    QList<InkPtr> inkFrom(qsizetype from) const { return page->ink.mid(from); }

    NotePagePtr page;
    // The page as the latest checkpoint recorded it, that is, what an undo would return to.
    NotePagePtr snapshot;
    EditorSelection selection;
    // Bytes left for media. Left unset unless a test gives it a number.
    std::optional<qint64> room;
    int changes = 0;
    int checkpoints = 0;
    int persists = 0;
    int pasteBegins = 0;
};

}  // namespace

// Pastes one map two times and checks that the sets share nothing with each other or with the
// sources: ids, groups, links between stroke and note, and stacking all have to be made anew for
// each paste.
TEST_F(ActionsTest, PastingTwiceGivesTwoIndependentSets) {
    const NoteTextPtr note = object(100, 100, {.id = QStringLiteral("note"), .z = 4, .locked = true, .sticky = true});
    const NoteTextPtr a = object(300, 100, {.id = QStringLiteral("a"), .z = 9, .groupId = QStringLiteral("g")});
    const NoteTextPtr b = object(400, 100, {.id = QStringLiteral("b"), .z = 2, .groupId = QStringLiteral("g")});
    const NoteTextPtr loose = object(500, 100, {.id = QStringLiteral("c"), .z = 1});
    const InkPtr onNote = stroke({{120, 120}, {130, 130}},
                                 {.z = 5, .stickyId = QStringLiteral("note"), .audioId = QStringLiteral("rec"),
                                  .audioMs = 1500, .commentId = QStringLiteral("ink:1")});
    // Its note id belongs to no object on the page, so the paste has no new note to attach the
    // copy to.
    const InkPtr orphan = stroke({{700, 700}}, {.z = 7, .stickyId = QStringLiteral("gone")});
    page->texts = {note, a, b, loose};
    page->ink = {onNote, orphan};
    selection.select({0, 1}, {note, a, b, loose});
    selection.setSelectionRect(QRectF(100, 100, 600, 600));
    // Taken once, before the loop, so both rounds paste the same data even though the page and the
    // selection have changed by the second. The map's x is the left edge of the selection
    // rectangle, the origin from which pasted positions are shifted.
    const SelectionMap map = *selection.selectionMap();
    EXPECT_EQ(map.at("kind").as_string(), "selection");
    EXPECT_EQ(map.at("x").as_double(), 100);

    // Declared outside the loop so that the second round is also compared with the ids and groups
    // of the first.
    QSet<QString> pastedIds;
    QSet<QString> pastedGroups;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        const qsizetype texts = page->texts.size();
        const qsizetype ink = page->ink.size();
        // Must be read before the paste, which uses up these numbers: six items take `top` to `top
        // + 5`, and the second round starts above them.
        const qint64 top = page->nextZ();
        // The map's corner (100, 100) goes to (150, 160), so each item moves by (50, 60). The note
        // lands at (150, 160) and the stroke's first point goes from (120, 120) to (170, 180).
        ASSERT_EQ(selection.pasteCopiedSelection(map, QPointF(150, 160)), EditorSelection::PasteResult::pasted);
        const QList<NoteTextPtr> newTexts = textsFrom(texts);
        const QList<InkPtr> newInk = inkFrom(ink);
        ASSERT_EQ(newTexts.size(), 4);
        ASSERT_EQ(newInk.size(), 2);
        // Items on top, in the old stacking order: c(1), b(2), note(4), onNote(5), orphan(7), a(9).
        QList<qint64> zs;
        for (const NoteTextPtr& t : newTexts)
            zs.append(t->z());
        // Strokes and objects share one stacking sequence. The gap between `top + 2` and `top + 5`
        // is where the two strokes sit, between the note and a.
        EXPECT_EQ(zs, (QList<qint64>{top, top + 1, top + 2, top + 5}));
        EXPECT_EQ(newInk[0]->z(), top + 3);
        EXPECT_EQ(newInk[1]->z(), top + 4);
        for (const NoteTextPtr& t : newTexts) {
            // The sources name no layer; the pasted objects get the page's active one.
            EXPECT_EQ(t->layerId(), QStringLiteral("top"));
            // Just the note was locked. Its copy comes out unlocked, so it can be moved right
            // after the paste.
            EXPECT_FALSE(t->locked);
            EXPECT_FALSE(pastedIds.contains(t->id())) << "fresh ids";
            EXPECT_FALSE(QStringList({"note", "a", "b", "c"}).contains(t->id()));
            pastedIds.insert(t->id());
        }
        // The new objects are appended in stacking order, not in the order they had on the page:
        // c, b, note, a. That is why the note is found at 2, a at 3 and b at 1.
        const NoteTextPtr newNote = newTexts[2];
        const NoteTextPtr newA = newTexts[3];
        const NoteTextPtr newB = newTexts[1];
        EXPECT_EQ(newNote->x, 150);
        EXPECT_EQ(newNote->y, 160);
        // One shared new group; the loose object stays without one.
        ASSERT_TRUE(newA->groupId && newB->groupId);
        EXPECT_EQ(*newA->groupId, *newB->groupId);
        EXPECT_NE(*newA->groupId, QStringLiteral("g"));
        // Members of one paste share a group, but two pastes must not, or selecting one set
        // through its group would take the other along.
        EXPECT_FALSE(pastedGroups.contains(*newA->groupId));
        pastedGroups.insert(*newA->groupId);
        EXPECT_FALSE(newTexts[0]->groupId);
        // The stroke follows the pasted note; the one whose note was not pasted is loose.
        EXPECT_EQ(newInk[0]->stickyId(), std::optional<QString>(newNote->id()));
        // A kept id would tie the stroke to a note that was not pasted.
        EXPECT_FALSE(newInk[1]->stickyId());
        EXPECT_FALSE(newInk[0]->commentId) << "comment links are dropped";
        // The recording and the time within it survive, unlike the comment link: 1500 ms still
        // refers to the same audio.
        EXPECT_EQ(newInk[0]->audioId(), std::optional<QString>(QStringLiteral("rec")));
        EXPECT_EQ(newInk[0]->audioMs(), std::optional<qint64>(1500));
        EXPECT_EQ(newInk[0]->points[0], QPointF(170, 180));
        // The pasted items are the selection.
        EXPECT_EQ(selection.selectedTexts().size(), 4);
        // Strokes are selected by their index in `page->ink`, objects by pointer. The two new
        // strokes stand right after the `ink` strokes that were there before.
        EXPECT_EQ(selection.selectedInks(), (QSet<int>{int(ink), int(ink) + 1}));
        // The frame is fitted to the pasted items; the 600 by 600 rectangle set for the copy is
        // not carried over.
        EXPECT_EQ(selection.selectionRect(), selection.selectedBounds());
        EXPECT_EQ(selection.selectionAngle(), 0);
    }
    // One undo step, one save and one paste start for each round, however many items it brought
    // in.
    EXPECT_EQ(checkpoints, 2);
    EXPECT_EQ(persists, 2);
    EXPECT_EQ(pasteBegins, 2);
    // The sources stay as they were.
    EXPECT_TRUE(note->locked);
    EXPECT_EQ(onNote->commentId, std::optional<QString>(QStringLiteral("ink:1")));
}

// One call does two things: it puts the selection on the clipboard and places a duplicate 24 to
// the right and 24 down. The duplicate becomes the selection, so repeated calls walk across the
// page: 100, 124, 148.
TEST_F(ActionsTest, CopyDuplicatesBesideAndCopiesAgain) {
    const NoteTextPtr box = object(100, 100);
    page->texts = {box};
    page->ink = {stroke({{120, 200}, {180, 200}})};
    selection.select({0}, {box});
    // `copySelection` needs a rectangle, and the test supplies it here by fitting it to the
    // selected items.
    selection.setSelectionRect(selection.selectedBounds());
    const QRectF first = *selection.selectionRect();
    selection.copySelection();
    ASSERT_EQ(page->texts.size(), 2);
    ASSERT_EQ(page->ink.size(), 2);
    EXPECT_EQ(page->texts[1]->x, 124);
    EXPECT_EQ(page->ink[1]->points[0], QPointF(144, 224));
    EXPECT_EQ(*selection.selectionRect(), first.translated(24, 24));
    // Asked of the class, not of this selection object, so the copied map does not depend on which
    // selection made it.
    ASSERT_TRUE(EditorSelection::copiedSelection());
    EXPECT_EQ(EditorSelection::copiedSelection()->at("texts").as_array().size(), 1u);

    selection.copySelection();
    ASSERT_EQ(page->texts.size(), 3);
    EXPECT_EQ(page->texts[2]->x, 148) << "the duplicate of the duplicate";
    EXPECT_EQ(page->texts[0]->x, 100) << "the source stays";
    EXPECT_EQ(checkpoints, 2);

    // Without a rectangle nothing happens.
    selection.clear();
    // Clearing took the rectangle away as well as the items, so the call returns without adding a
    // third duplicate.
    selection.copySelection();
    EXPECT_EQ(page->texts.size(), 3);
}

// A paste is all or nothing: the whole map is checked before the page, the undo history or the
// save is touched.
TEST_F(ActionsTest, ABrokenOrOversizedMapChangesNothing) {
    // The texts are valid JSON, so a refusal comes from what the map holds and not from the
    // parser.
    const auto parsed = [](const char* text) { return boost::json::parse(text).as_object(); };
    // In order: ink that is no list, a stroke that is no object, a stroke without points, an
    // object without x, a map without x, an x that is text, and an unreadable photo. The last case
    // has a good stroke before the bad photo, which would show up on the page if items were added
    // as they are read.
    const char* cases[] = {
        R"({"kind":"selection","x":0,"y":0,"ink":{},"texts":[]})",
        R"({"kind":"selection","x":0,"y":0,"ink":[1],"texts":[]})",
        R"({"kind":"selection","x":0,"y":0,"ink":[{"c":1,"w":2}],"texts":[]})",
        R"({"kind":"selection","x":0,"y":0,"ink":[],"texts":[{"text":"a","y":0,"color":1}]})",
        R"({"kind":"selection","y":0,"ink":[],"texts":[]})",
        R"({"kind":"selection","x":"a","y":0,"ink":[],"texts":[]})",
        R"({"kind":"selection","x":0,"y":0,"ink":[{"p":[[1,1]],"c":1,"w":2}],"texts":[{"text":"a","x":0,"y":0,"color":1,"photo":"%%%"}]})",
    };
    // One stroke is on the page from the start, so the later count of 1 shows both that nothing
    // was added and that nothing was lost.
    page->ink = {stroke({{1, 1}})};
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(selection.pasteCopiedSelection(parsed(text), QPointF(10, 10)), EditorSelection::PasteResult::malformed);
    }
    // Photos the notebook has no room for.
    room = 3;
    // Eight base64 characters, two of them padding, carry four bytes, one more than the room of 3.
    // This has its own result, apart from `malformed`, because the map itself is in order.
    EXPECT_EQ(selection.pasteCopiedSelection(
                  parsed(R"({"kind":"selection","x":0,"y":0,"ink":[],"texts":[{"text":"","x":0,"y":0,"color":1,"photo":"AAAAAA=="}]})"),
                  QPointF(10, 10)),
              EditorSelection::PasteResult::mediaLimit);
    // Covers all the refusals above: neither an undo step nor a save was made for them.
    EXPECT_EQ(checkpoints, 0);
    EXPECT_EQ(persists, 0);
    EXPECT_EQ(page->ink.size(), 1);
    EXPECT_TRUE(page->texts.isEmpty());
    // A map with room, and one without lists, paste.
    room = 4;
    // The same photo again with room for exactly its four bytes: the limit itself is still
    // allowed.
    EXPECT_EQ(selection.pasteCopiedSelection(
                  parsed(R"({"kind":"selection","x":0,"y":0,"ink":[],"texts":[{"text":"","x":0,"y":0,"color":1,"photo":"AAAAAA=="}]})"),
                  QPointF(10, 10)),
              EditorSelection::PasteResult::pasted);
    // Missing lists count as empty ones, while a list of the wrong kind, as in the first case, is
    // an error.
    EXPECT_EQ(selection.pasteCopiedSelection(parsed(R"({"kind":"selection","x":0,"y":0})"), QPointF(10, 10)),
              EditorSelection::PasteResult::pasted);
}

// A stroke that merely crosses a sticky note is first cut at the note's edge, and the piece inside
// goes with the duplicate.
TEST_F(ActionsTest, DuplicatingAStickyNoteTakesTheInnerPieces) {
    page->activeLayerId = QStringLiteral("base");
    const NoteTextPtr note = object(100, 100, {.id = QStringLiteral("n"), .z = 1, .sticky = true});
    // The note covers x from 100 to 150, so this stroke from 50 to 130 is cut at 100: one piece
    // stays outside and one lies on the note.
    const InkPtr crossing = stroke({{50, 125}, {130, 125}}, {.z = 2});
    page->texts = {note};
    page->ink = {crossing};
    // The page object is altered in place by the duplication, so the comparison needs a copy made
    // beforehand.
    const NotePagePtr before = page->copy();
    selection.duplicateObject(note);
    ASSERT_EQ(checkpoints, 1);
    EXPECT_EQ(snapshot->ink.size(), before->ink.size()) << "undo returns to the page before the cut";
    // Cut pieces carry clips. A recorded stroke without any shows that the snapshot was made
    // before the cut and not between the cut and the duplication.
    EXPECT_TRUE(snapshot->ink[0]->clips().isEmpty());
    ASSERT_EQ(page->texts.size(), 2);
    const NoteTextPtr copy = page->texts[1];
    EXPECT_EQ(copy->x, 124);
    EXPECT_TRUE(copy->isStickyNote());
    // The original's two pieces and the duplicate of the inner one, attached to the copy.
    ASSERT_EQ(page->ink.size(), 3);
    EXPECT_EQ(page->ink[2]->stickyId(), std::optional<QString>(copy->id()));
    EXPECT_FALSE(page->ink[2]->clips().isEmpty());
    EXPECT_EQ(selection.selectedTexts(), QSet<NoteTextPtr>{copy});
    // The pieces of the original stay unselected; just the duplicate at index 2 joins the copied
    // note, so a drag that follows moves the copy alone.
    EXPECT_EQ(selection.selectedInks(), QSet<int>{2});
}

// The covers of a selection are set to one common state instead of each being flipped. They are
// shown if fewer are shown than hidden, and hidden otherwise.
TEST_F(ActionsTest, CoversShowWhenFewerAreShown) {
    struct Case {
        QList<bool> shown;
        bool expected;
    };
    // One of three shown: 1 < 2, so all are shown. Two of four is a tie, which hides them. Three
    // of three hides, and none of one shows.
    for (const Case& c : {Case{{true, false, false}, true}, Case{{true, true, false, false}, false},
                          Case{{true, true, true}, false}, Case{{false}, true}}) {
        SCOPED_TRACE(c.shown.size());
        page->ink.clear();
        QSet<int> all;
        for (const bool shown : c.shown) {
            // The index is taken before the append, so it is the place the new stroke is about to
            // get.
            all.insert(int(page->ink.size()));
            page->ink.append(stroke({{1, 1}}, {.cover = true, .revealed = shown}));
        }
        all.insert(int(page->ink.size()));
        page->ink.append(stroke({{1, 1}}));  // not a cover: left alone
        selection.select(all, {});
        ASSERT_TRUE(selection.toggleSelectedCovers());
        for (qsizetype i = 0; i < c.shown.size(); ++i)
            EXPECT_EQ(page->ink[i]->revealed(), c.expected);
    }
    page->ink = {stroke({{1, 1}})};
    selection.select({0}, {});
    // The cases above have left their own undo steps in the counter, so the check is for no
    // change, not for zero.
    const int before = checkpoints;
    // With no cover among the selected strokes the call reports false and takes no undo step.
    EXPECT_FALSE(selection.toggleSelectedCovers());
    EXPECT_EQ(checkpoints, before);
}

// Width and pattern go to strokes and shapes that may be written: those on the active layer and
// not locked. The rest stay selected but are left as they are.
TEST_F(ActionsTest, WidthAndPatternOfWritableStrokesAndShapes) {
    const NoteTextPtr shape = object(300, 300, {.layerId = QStringLiteral("top"), .shape = QStringLiteral("rect"), .strokeWidth = 3});
    const NoteTextPtr lockedShape =
        object(400, 300, {.layerId = QStringLiteral("top"), .shape = QStringLiteral("rect"), .locked = true, .strokeWidth = 7});
    page->texts = {shape, lockedShape};
    page->ink = {stroke({{10, 10}, {20, 20}}, {.layerId = QStringLiteral("top"), .cover = true, .revealed = true}, 5),
                 stroke({{30, 30}}, {.layerId = QStringLiteral("base")}, 9)};
    // Index 7 has no stroke behind it, the page has two. The selection accepts such indices, so
    // each action has to filter them out itself.
    selection.select({0, 1, 7}, {shape, lockedShape});
    selection.setSelectionRect(selection.selectedBounds());
    EXPECT_EQ(selection.widthSelectionInk(), QList<int>{0}) << "the other layer's stroke and a stale index stay out";
    EXPECT_EQ(selection.widthSelectionShapes(), QList<NoteTextPtr>{shape});
    // The 5 is the writable stroke's. Neither the shape's 3 nor the 9 and 7 of the items that are
    // left out decide it.
    EXPECT_EQ(selection.selectedStrokeWidth(), 5);

    // Held to tell replacement from editing. A stroke is replaced by a new Ink at the same index,
    // while the shape is changed in place, so its old pointer shows the new width.
    const InkPtr old = page->ink[0];
    const QRectF before = *selection.selectionRect();
    selection.setSelectionStrokeWidth(12);
    EXPECT_EQ(page->ink[0]->width(), 12);
    EXPECT_NE(page->ink[0], old) << "rebuilt";
    EXPECT_TRUE(page->ink[0]->revealed()) << "keeps being shown";
    EXPECT_EQ(page->ink[1]->width(), 9);
    EXPECT_EQ(shape->strokeWidth, 12);
    EXPECT_EQ(lockedShape->strokeWidth, 7);
    EXPECT_TRUE(selection.selectionRect()->contains(before)) << "wider lines widen the frame";
    // Setting the width takes no undo step and saves nothing by itself, unlike the pattern change
    // below, which does both.
    EXPECT_EQ(checkpoints, 0);
    EXPECT_EQ(persists, 0);

    // A fractional length shows that the stored text keeps the decimals and reads back as an equal
    // LineStyle.
    const LineStyle wave{.mode = LineMode::wave, .waveLength = 37.5};
    EXPECT_TRUE(selection.changeLinePattern(wave));
    EXPECT_EQ(page->ink[0]->linePattern(), QStringLiteral("wave:37.5"));
    EXPECT_EQ(selection.selectedLinePattern(), wave);
    EXPECT_EQ(checkpoints, 1);
    EXPECT_EQ(persists, 1);

    // Only strokes of a locked active layer: the pen's pattern is the answer, nothing changes.
    page->drawingLayers[1].locked = true;
    EXPECT_FALSE(selection.hasWidthSelection());
    EXPECT_FALSE(selection.changeLinePattern(LineStyle{.mode = LineMode::solid}));
    EXPECT_EQ(page->ink[0]->linePattern(), QStringLiteral("wave:37.5"));
    EXPECT_EQ(selection.selectedLinePattern(), LineStyle{.mode = LineMode::fine});
}

// A preview runs from `beginRecolor`, which records the colours, through any number of
// `previewColor` calls to an end. `restoreColors` puts the recorded state back and `dropRecolor`
// closes the preview; `abandonRecolor` does both.
TEST_F(ActionsTest, ColourPreviewRestoresAndSkipsWhatMayNotChange) {
    StyleMap styles;
    // A run of text with a colour of its own. The preview has to replace that too, or this part
    // would keep its old colour inside a recoloured note.
    styles.insert(0, JsonMap(boost::json::parse(R"({"color":1,"bold":true})").as_object()));
    const NoteTextPtr sticky =
        object(0, 0, {.layerId = QStringLiteral("top"), .sticky = true, .paperColor = 0xFFFFE887, .styles = styles});
    const NoteTextPtr otherLayer = object(100, 0, {.layerId = QStringLiteral("base")});
    page->texts = {sticky, otherLayer};
    page->ink = {stroke({{1, 1}}, {.layerId = QStringLiteral("top")}), stroke({{2, 2}}, {.layerId = QStringLiteral("base")})};
    selection.select({0, 1}, {sticky, otherLayer});
    // The preview swaps in a new stroke, so the old pointer is kept to check later that the very
    // same object returns.
    const InkPtr original = page->ink[0];

    const auto start = selection.beginRecolor();
    ASSERT_TRUE(start);
    EXPECT_EQ(start->color, 0xFF000000u);
    // A second start would record the preview colours as the originals, and the real ones could
    // not be restored.
    EXPECT_FALSE(selection.beginRecolor()) << "one preview at a time";
    selection.previewColor(0xFFFF0000);
    EXPECT_EQ(page->ink[0]->color(), 0xFFFF0000u);
    EXPECT_EQ(page->ink[1]->color(), 0xFF000000u) << "another layer's stroke";
    EXPECT_EQ(sticky->color, 0xFFFF0000u);
    EXPECT_EQ(sticky->paperColor, 0xFFFFE887u) << "the text colour, not the paper";
    EXPECT_EQ(sticky->styles.find(0)->integerValue(u"color"), std::optional<qint64>(0xFFFF0000));
    EXPECT_EQ(otherLayer->color, 0xFF000000u);

    selection.restoreColors();
    EXPECT_EQ(page->ink[0], original) << "the recorded stroke itself";
    EXPECT_EQ(sticky->color, 0xFF000000u);
    // The whole style map is compared, so the run's own colour 1 and its bold are both back.
    EXPECT_EQ(sticky->styles, styles);
    selection.dropRecolor();
    EXPECT_FALSE(selection.recoloring());

    // Nothing that may change: no preview.
    page->drawingLayers[1].visible = false;
    // The stroke is on the layer that has just been hidden. Nothing is left to recolour, so no
    // preview opens and a later start is not blocked.
    selection.select({0}, {});
    EXPECT_FALSE(selection.beginRecolor());
    // One object of its own is recoloured without the layer tests.
    const auto single = selection.beginRecolor(otherLayer);
    ASSERT_TRUE(single);
    selection.previewColor(0xFF00FF00);
    EXPECT_EQ(otherLayer->color, 0xFF00FF00u);
    selection.abandonRecolor();
    EXPECT_EQ(otherLayer->color, 0xFF000000u);
    EXPECT_FALSE(selection.recoloring());
}

// Locked objects, objects of other layers and strokes neither move nor count towards the edges
// that the rest are aligned to.
TEST_F(ActionsTest, ArrangingMovesOnlyEditableObjects) {
    // The three objects that should move name no layer and are editable with "base" active, while
    // the one on "top" is not.
    page->activeLayerId = QStringLiteral("base");
    struct Case {
        QString value;
        QList<double> xs;  // of a, b, c after the change (locked and other-layer objects stay)
        QList<double> ys;
    };
    // Each object is 50 wide and high. For spaceX the span from 100 to 450 less 150 of widths
    // leaves 200, two gaps of 100, so b goes to 250. For spaceY 450 less 150 leaves 300, two gaps
    // of 150, so b goes to 300. The outer two stay put.
    const QList<Case> cases{
        {QStringLiteral("left"), {100, 100, 100}, {100, 250, 500}},
        {QStringLiteral("right"), {400, 400, 400}, {100, 250, 500}},
        {QStringLiteral("top"), {100, 200, 400}, {100, 100, 100}},
        {QStringLiteral("spaceX"), {100, 250, 400}, {100, 250, 500}},
        {QStringLiteral("spaceY"), {100, 200, 400}, {100, 300, 500}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value.toStdString());
        // Built anew for each case because arranging changes the objects in place; the next case
        // would otherwise start from the last result.
        const NoteTextPtr a = object(100, 100);
        const NoteTextPtr b = object(200, 250);
        const NoteTextPtr c3 = object(400, 500);
        // Each bystander lies beyond an edge of the other three: this one at 600 would pull
        // "right" outwards, `other` at x = 10 would pull "left", and the stroke at y = 40 would
        // pull "top".
        const NoteTextPtr locked = object(600, 700, {.locked = true});
        const NoteTextPtr other = object(10, 900, {.layerId = QStringLiteral("top")});
        const InkPtr ink = stroke({{700, 40}, {720, 60}});
        page->texts = {a, b, c3, locked, other};
        page->ink = {ink};
        selection.select({0}, {a, b, c3, locked, other});
        checkpoints = persists = 0;
        ASSERT_TRUE(selection.organiseObjects(c.value));
        EXPECT_EQ((QList<double>{a->x, b->x, c3->x}), c.xs);
        EXPECT_EQ((QList<double>{a->y, b->y, c3->y}), c.ys);
        EXPECT_EQ(QPointF(locked->x, locked->y), QPointF(600, 700));
        EXPECT_EQ(QPointF(other->x, other->y), QPointF(10, 900));
        EXPECT_EQ(page->ink[0]->points[0], QPointF(700, 40)) << "strokes take no part";
        EXPECT_EQ(checkpoints, 1);
        EXPECT_EQ(persists, 1);
        // The test set no rectangle, so this one was made by the arranging itself.
        EXPECT_TRUE(selection.selectionRect().has_value());
    }
    // Two objects keep their gaps: spreading needs three.
    const NoteTextPtr a = object(100, 100);
    const NoteTextPtr b = object(300, 100);
    page->texts = {a, b};
    page->ink.clear();
    selection.select({}, {a, b});
    selection.organiseObjects(QStringLiteral("spaceX"));
    EXPECT_EQ(QPointF(b->x, b->y), QPointF(300, 100));
    // Unknown values and selections without objects change nothing.
    checkpoints = 0;
    // An unknown value is refused before the undo step, even though two movable objects are
    // selected.
    EXPECT_FALSE(selection.organiseObjects(QStringLiteral("stamp")));
    selection.select({}, {});
    EXPECT_FALSE(selection.organiseObjects(QStringLiteral("left")));
    EXPECT_EQ(checkpoints, 0);
}

// A group is nothing more than an id its members share, so the actions work by comparing and
// rewriting `groupId`.
TEST_F(ActionsTest, GroupingUngroupingAndLocking) {
    page->activeLayerId = QStringLiteral("base");
    const NoteTextPtr a = object(100, 100, {.groupId = QStringLiteral("g")});
    const NoteTextPtr b = object(200, 100, {.groupId = QStringLiteral("g")});
    const NoteTextPtr c = object(300, 100, {.groupId = QStringLiteral("h")});
    const NoteTextPtr d = object(400, 100);
    page->texts = {a, b, c, d};

    // Ungrouping one member dissolves its whole group, selected or not.
    selection.select({}, {a});
    ASSERT_TRUE(selection.organiseObjects(QStringLiteral("ungroup")));
    EXPECT_FALSE(a->groupId || b->groupId);
    // The group of an object outside the ungrouped one must not be touched.
    EXPECT_EQ(c->groupId, std::optional<QString>(QStringLiteral("h")));

    selection.select({}, {c, d});
    // Grouping gives both a fresh id instead of reusing c's "h"; otherwise other members of the
    // old group would be drawn into the new one.
    ASSERT_TRUE(selection.organiseObjects(QStringLiteral("group")));
    ASSERT_TRUE(d->groupId.has_value());
    EXPECT_EQ(c->groupId, d->groupId);
    EXPECT_NE(*d->groupId, QStringLiteral("h"));

    // The menu opened on one member takes the whole group.
    selection.clear();
    ASSERT_TRUE(selection.selectObjectForMenu(c));
    EXPECT_EQ(selection.selectedTexts(), (QSet<NoteTextPtr>{c, d}));
    EXPECT_TRUE(selection.selectionRect().has_value());
    EXPECT_TRUE(selection.writingSelection().has_value());

    ASSERT_TRUE(selection.organiseObjects(QStringLiteral("lock")));
    EXPECT_TRUE(c->locked && d->locked);
    EXPECT_FALSE(selection.hasItems()) << "locking ends the selection";
    EXPECT_FALSE(selection.selectionRect().has_value());
    // A null object is refused, so a menu opened on no object needs no check of its own.
    EXPECT_FALSE(selection.selectObjectForMenu(nullptr));
}
