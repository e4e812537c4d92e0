/*
 * Checks how ink and shapes follow a sticky note: which ones join it, what happens to those that
 * straddle its edge, and how the joined ones move with it. Joining is recorded as the note's id on
 * the stroke or shape. attachStickyInk sets it for one new stroke, prepareStickyMove settles it
 * for a whole page and cuts what straddles, and transformStickyInk moves what carries it; the
 * transform tests set the id by hand. Pages hold shared pointers, so a test can keep its own
 * pointer and see whether an object was changed in place or replaced.
 */
#include "ink/StickyInk.h"
#include "model/NotePage.h"

#include <QList>
#include <QSet>
#include <boost/json.hpp>
#include <cmath>
#include <gtest/gtest.h>
#include <memory>
#include <numbers>

using notes::GeometryClip;
using notes::Ink;
using notes::InkPtr;
using notes::NotePage;
using notes::NoteText;
using notes::NoteTextPtr;

namespace {

// The sticky flag is what separates this from shape() below; without it the object neither
// contains points nor takes ink along.
NoteTextPtr note(const QString& id, double x, double y, double w, double h, qint64 z, QString layer = "base") {
    return std::make_shared<NoteText>(QString(), 0xFF000000, x, y,
                                      notes::NoteTextOptions{.id = id, .z = z, .layerId = layer, .width = w,
                                                             .height = h, .sticky = true});
}

// Leaves the layer at its default, which has to match the "base" of note() for these shapes to be
// attached or sliced.
NoteTextPtr shape(const QString& id, double x, double y, double w, double h, qint64 z, bool locked = false) {
    return std::make_shared<NoteText>(QString(), 0xFF000000, x, y,
                                      notes::NoteTextOptions{.id = id, .z = z, .shape = "rectangle", .locked = locked,
                                                             .width = w, .height = h});
}

// Without a sticky id the stroke starts unattached; passing one sets up a stroke that had joined a
// note earlier, even a note that is not on the page.
InkPtr stroke(QList<QPointF> points, qint64 z, std::optional<QString> sticky = {}, QString layer = "base") {
    return std::make_shared<Ink>(std::move(points), 0xFF000000, 2,
                                 notes::InkOptions{.z = z, .layerId = layer, .stickyId = sticky});
}

// The order of the lists matters: texts with equal z are ranked by it, and the tests find pieces
// and slices by index.
std::shared_ptr<NotePage> pageOf(QList<NoteTextPtr> texts, QList<InkPtr> ink = {},
                                 QList<notes::DrawingLayer> layers = {}) {
    return std::make_shared<NotePage>(notes::NotePageOptions{.ink = ink, .texts = texts, .drawingLayers = layers});
}

// The stored form of the whole page, so one string comparison catches a change to any stored
// property.
std::string json(const NotePage& page) { return boost::json::serialize(page.toJson()); }

double distance(QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); }

}  // namespace

TEST(StickyInk, ContainsIncludesTheEdges) {
    // Covers x 100 to 200 and y 100 to 150, so the cases are a point on the left edge, the bottom
    // right corner, and two points 0.01 outside.
    const NoteTextPtr n = note("n", 100, 100, 100, 50, 1);
    struct Case {
        QPointF point;
        bool inside;
    } cases[] = {{{100, 125}, true}, {{200, 150}, true}, {{99.99, 125}, false}, {{150, 150.01}, false}};
    for (const Case& c : cases)
        EXPECT_EQ(notes::stickyContains(*n, c.point), c.inside) << c.point.x() << "," << c.point.y();
    // Turned by 90 degrees about its centre (150, 125): 50 wide and 100 high on the page.
    n->angle = std::numbers::pi / 2;
    // The turned note spans x 125 to 175 and y 75 to 175. This point lies below the unturned box,
    // the next one inside it, so both fail if the angle is ignored.
    EXPECT_TRUE(notes::stickyContains(*n, {150, 174}));
    EXPECT_FALSE(notes::stickyContains(*n, {110, 125}));
    // Same box as the note but not sticky: even its centre does not count as contained.
    const NoteText box(QString(), 0xFF000000, 100, 100, {.width = 100, .height = 50});
    EXPECT_FALSE(notes::stickyContains(box, {150, 125}));
}

TEST(StickyInk, AttachesByTheFirstPoint) {
    const auto page = pageOf({note("n", 100, 100, 100, 100, 1)});
    struct Case {
        const char* name;
        QList<QPointF> points;
        bool attached;
    } cases[] = {
        {"starts on the edge", {{100, 150}, {20, 150}}, true},
        {"starts beside and runs onto it", {{99, 150}, {150, 150}}, false},
        {"inside", {{150, 150}}, true},
        {"no points", {}, false},
    };
    // The stroke's z of 5 is above the note's 1, so the first point alone decides. The second case
    // ends well inside the note and still stays free.
    for (const Case& c : cases) {
        const InkPtr s = stroke(c.points, 5);
        notes::attachStickyInk(*page, *s);
        EXPECT_EQ(s->stickyId().has_value(), c.attached) << c.name;
    }
}

TEST(StickyInk, TheTopmostNoteWins) {
    const QList<notes::DrawingLayer> layers{{"base", "レイヤー1"}, {"upper", "レイヤー2"}, {"hidden", "x", false}};
    // Returns the id the stroke joined, or an empty string for none. The stroke is a single point
    // at (150, 150), which lies inside all the notes used below.
    auto attachedTo = [&](QList<NoteTextPtr> notes, QString strokeLayer = "base") {
        const auto page = pageOf(notes, {}, layers);
        const InkPtr s = stroke({{150, 150}}, 9, {}, strokeLayer);
        notes::attachStickyInk(*page, *s);
        return s->stickyId().value_or(QString());
    };
    // The first two calls swap the list order and expect the same note, so z decides before
    // position; the third has equal z, and there the later entry wins.
    EXPECT_EQ(attachedTo({note("low", 100, 100, 100, 100, 2), note("high", 120, 120, 100, 100, 3)}), "high");
    EXPECT_EQ(attachedTo({note("high", 100, 100, 100, 100, 3), note("low", 120, 120, 100, 100, 2)}), "high");
    EXPECT_EQ(attachedTo({note("first", 100, 100, 100, 100, 2), note("later", 120, 120, 100, 100, 2)}), "later");
    // The later layer paints above, whatever z says; but a stroke only joins its own layer.
    EXPECT_EQ(attachedTo({note("up", 100, 100, 100, 100, 1, "upper"), note("base", 120, 120, 100, 100, 50)}, "upper"),
              "up");
    // A stroke on "base" does not join a note on "upper", though it starts on it.
    EXPECT_EQ(attachedTo({note("up", 100, 100, 100, 100, 1, "upper")}), "");
    // Sharing the layer is not enough when that layer is hidden.
    EXPECT_EQ(attachedTo({note("hid", 100, 100, 100, 100, 1, "hidden")}, "hidden"), "");
}

TEST(StickyInk, PrepareMoveOfANonStickyObjectChangesNothing) {
    const NoteTextPtr box = std::make_shared<NoteText>(QString(), 0xFF000000, 100, 100,
                                                       notes::NoteTextOptions{.width = 100, .height = 100});
    const auto page = pageOf({box}, {stroke({{150, 150}, {160, 160}}, 5)});
    const std::string before = json(*page);
    // The stroke lies over the box and above it in z, so it would be attached if the box were
    // sticky.
    EXPECT_TRUE(notes::prepareStickyMove(*page, *box).isEmpty());
    EXPECT_EQ(json(*page), before);
}

TEST(StickyInk, PrepareMoveAttachesDetachesAndSkips) {
    // Paint bounds are the points grown by 2 x 6 + 2 = 14.
    const NoteTextPtr n = note("n", 100, 100, 100, 100, 3);
    // Its grown bounds run from 116 to 184 both ways, fully within the note's 100 to 200, so it is
    // attached whole.
    const InkPtr inside = stroke({{130, 130}, {170, 170}}, 5);
    // Carries the note's id but its bounds start at 486, far off the note, so the stale id must be
    // cleared.
    const InkPtr gone = stroke({{500, 500}, {510, 510}}, 5, "n");
    // With z 2 it is painted under the note's 3, and what lies under the note does not travel with
    // it.
    const InkPtr below = stroke({{130, 130}, {170, 170}}, 2);
    // Belongs to another note already; lying on this one must not take it over.
    const InkPtr otherNote = stroke({{130, 130}, {170, 170}}, 5, "m");
    const InkPtr otherLayer = stroke({{130, 130}, {170, 170}}, 5, {}, "top");
    const auto page = pageOf({n}, {inside, gone, below, otherNote, otherLayer});
    EXPECT_TRUE(notes::prepareStickyMove(*page, *n).isEmpty());
    EXPECT_EQ(inside->stickyId(), "n");
    EXPECT_FALSE(gone->stickyId().has_value());
    EXPECT_FALSE(below->stickyId().has_value());
    EXPECT_EQ(otherNote->stickyId(), "m");
    EXPECT_FALSE(otherLayer->stickyId().has_value());
    // Attaching and detaching change ids in place; the list keeps its length because nothing was
    // cut.
    EXPECT_EQ(page->ink.size(), 5);
}

TEST(StickyInk, ACutYieldsOutsideThenInsideInPlace) {
    const NoteTextPtr n = note("n", 100, 100, 100, 100, 3);
    const InkPtr before = stroke({{0, 0}}, 1);
    // Runs from x 50 to 150 across the note's left edge at 100, so neither attaching nor leaving
    // it whole would be right.
    const InkPtr crossing = stroke({{50, 150}, {150, 150}}, 5);
    // These two properties are set so that the test can see them arrive on both pieces.
    crossing->commentId = "c";
    crossing->setRevealed(true);
    const InkPtr after = stroke({{600, 600}}, 1);
    const auto page = pageOf({n}, {before, crossing, after});

    // The result reports the original stroke with its two pieces, while the page already holds the
    // pieces in its place.
    const QList<notes::StickyInkCut> cuts = notes::prepareStickyMove(*page, *n);
    ASSERT_EQ(cuts.size(), 1);
    EXPECT_EQ(cuts[0].stroke, crossing);
    // Three strokes become four. The pieces take the original's index, so the paint order relative
    // to its neighbours is kept.
    ASSERT_EQ(page->ink.size(), 4);
    EXPECT_EQ(page->ink[0], before);
    EXPECT_EQ(page->ink[1], cuts[0].outside);
    EXPECT_EQ(page->ink[2], cuts[0].inside);
    EXPECT_EQ(page->ink[3], after);

    const Ink& outside = *cuts[0].outside;
    const Ink& inside = *cuts[0].inside;
    EXPECT_FALSE(outside.stickyId().has_value());
    EXPECT_EQ(inside.stickyId(), "n");
    const QList<QPointF> polygon{{100, 100}, {200, 100}, {200, 200}, {100, 200}};
    // The clip polygon is the note's outline in page coordinates. The flag is true for the piece
    // that keeps what lies outside it and false for the one that keeps the inside.
    EXPECT_EQ(outside.clips(), (QList<GeometryClip>{GeometryClip(polygon, true)}));
    EXPECT_EQ(inside.clips(), (QList<GeometryClip>{GeometryClip(polygon, false)}));
    // Both pieces hold the full list of points, and only their clips differ. Bounds taken from the
    // points alone would therefore straddle the edge again on the next move.
    for (const Ink* piece : {&outside, &inside}) {
        EXPECT_EQ(piece->points.items(), crossing->points.items());
        EXPECT_EQ(piece->commentId, "c") << "copied through the stored form";
        EXPECT_TRUE(piece->revealed());
    }

    // Moving again: the inside piece stays attached, the outside piece is left alone
    // (its clipped bounds no longer meet the note).
    EXPECT_TRUE(notes::prepareStickyMove(*page, *n).isEmpty());
    EXPECT_EQ(page->ink.size(), 4);
    EXPECT_EQ(inside.stickyId(), "n");
    EXPECT_FALSE(outside.stickyId().has_value());
}

TEST(StickyInk, ShapesAreAttachedOrSlicedWithUniqueIds) {
    const NoteTextPtr n = note("n", 100, 100, 100, 100, 3);
    const NoteTextPtr within = shape("within", 120, 120, 40, 40, 5);
    const NoteTextPtr halfA = shape("a", 50, 110, 100, 20, 5);   // left half off the note
    const NoteTextPtr halfB = shape("b", 150, 150, 100, 20, 6);  // right half off the note
    const NoteTextPtr locked = shape("locked", 50, 150, 100, 20, 7, true);
    const NoteTextPtr below = shape("below", 50, 170, 100, 20, 1);
    const auto page = pageOf({n, within, halfA, halfB, locked, below});
    // Slicing shapes is not reported: the list of cuts is empty although two shapes are split.
    EXPECT_TRUE(notes::prepareStickyMove(*page, *n).isEmpty());

    EXPECT_EQ(within->stickyId(), "n");
    EXPECT_TRUE(within->clips.isEmpty());
    // It straddles the edge just as the first half does and has a higher z, so being locked is
    // what keeps it whole and unattached.
    EXPECT_FALSE(locked->stickyId().has_value());
    EXPECT_TRUE(locked->clips.isEmpty());
    EXPECT_TRUE(below->clips.isEmpty());

    // Six objects plus two slices. Unlike ink, the original shape stays at its index as the
    // outside part, and the inside slices are appended, here in the order of their originals.
    ASSERT_EQ(page->texts.size(), 8);
    const NoteTextPtr sliceA = page->texts[6];
    const NoteTextPtr sliceB = page->texts[7];
    EXPECT_TRUE(sliceA->id().endsWith("-slice"));
    EXPECT_TRUE(sliceB->id().endsWith("-slice"));
    EXPECT_NE(sliceA->id(), sliceB->id());
    EXPECT_EQ(sliceA->stickyId(), "n");
    // The slice keeps the original's position instead of shrinking to the visible part; the clip
    // alone hides the rest.
    EXPECT_EQ(sliceA->x, halfA->x);
    EXPECT_EQ(sliceA->shape, "rectangle");
    // The note in fractions of A's 100 x 20 box: x from 0.5 to 1.5, y from -0.5 to 4.5.
    const QList<QPointF> fractions{{0.5, -0.5}, {1.5, -0.5}, {1.5, 4.5}, {0.5, 4.5}};
    EXPECT_EQ(sliceA->clips, (QList<GeometryClip>{GeometryClip(fractions, false)}));
    EXPECT_EQ(halfA->clips, (QList<GeometryClip>{GeometryClip(fractions, true)}));
    EXPECT_FALSE(halfA->stickyId().has_value());
}

TEST(StickyInk, ResizeScalesOffsetsFromTheCentre) {
    // Both states share the top left corner, but the centre moves from (150, 150) to (200, 150).
    // The scale is 200 / 100 = 2 across and 100 / 100 = 1 down.
    const NoteTextPtr before = note("n", 100, 100, 100, 100, 1);
    const NoteTextPtr after = note("n", 100, 100, 200, 100, 1);  // centre (200, 150)
    const InkPtr attached = stroke({{110, 120}, {190, 180}}, 5, "n");
    attached->setClips({GeometryClip({{100, 100}, {150, 100}, {150, 150}}, true)});
    attached->setRevealed(true);
    const InkPtr free = stroke({{110, 120}}, 5);
    const NoteTextPtr object = shape("s", 130, 130, 20, 10, 5);
    object->setStickyId("n");
    const auto page = pageOf({before, object}, {attached, free});

    notes::transformStickyInk(*page, *before, *after);
    // Read from the page after the transform, because an attached stroke is replaced by a new one
    // at its index, while the free stroke stays the same object.
    const Ink& moved = *page->ink[0];
    EXPECT_NE(page->ink[0], attached);
    EXPECT_EQ(page->ink[1], free);
    // Offsets from (150, 150): (-40, -30) and (40, 30) become (-80, -30) and (80, 30).
    EXPECT_EQ(moved.points.items(), (QList<QPointF>{{120, 120}, {280, 180}}));
    // Clips must scale with the points or the wrong part would show: the offset (-50, -50) becomes
    // (-100, -50), which is (100, 100) from the new centre.
    EXPECT_EQ(moved.clips(), (QList<GeometryClip>{GeometryClip({{100, 100}, {200, 100}, {200, 150}}, true)}));
    EXPECT_EQ(moved.pressures.items(), attached->pressures.items());
    EXPECT_TRUE(moved.revealed());
    // The object's centre (140, 135) moves to (180, 135) and its width doubles.
    EXPECT_DOUBLE_EQ(object->width, 40);
    // The height scale is 1, so the size stays 10. The corner follows from the moved centre: 180 -
    // 40 / 2 = 160 and 135 - 10 / 2 = 130.
    EXPECT_DOUBLE_EQ(object->height, 10);
    EXPECT_DOUBLE_EQ(object->x, 160);
    EXPECT_DOUBLE_EQ(object->y, 130);
}

TEST(StickyInk, TurningTurnsTheAttachedInk) {
    const NoteTextPtr before = note("n", 100, 100, 100, 100, 1);
    const NoteTextPtr after = note("n", 300, 100, 100, 100, 1);  // centre (350, 150)
    after->angle = std::numbers::pi / 2;
    const InkPtr attached = stroke({{160, 150}}, 5, "n");  // 10 right of the centre
    // Centred on the note's own centre, so the turn changes its angle but adds nothing to its
    // shift.
    const NoteTextPtr object = shape("s", 140, 140, 20, 20, 5);
    object->setStickyId("n");
    object->angle = 0.25;
    const auto page = pageOf({before, object}, {attached});
    notes::transformStickyInk(*page, *before, *after);
    // On screen (y down) a quarter turn takes "right" to "below".
    EXPECT_LT(distance(page->ink[0]->points.first(), {350, 160}), 1e-9);
    // The note's turn is added to the angle the shape already had, not put in its place.
    EXPECT_DOUBLE_EQ(object->angle, 0.25 + std::numbers::pi / 2);
    // Half of the 20 x 20 size is added to compare centres. The tolerance is there because the
    // cosine of a quarter turn is not exactly zero in floating point.
    EXPECT_LT(distance({object->x + 10, object->y + 10}, {350, 150}), 1e-9);
}

TEST(StickyInk, TransformWithoutChangeOrAreaDoesNothing) {
    const NoteTextPtr n = note("n", 100, 100, 100, 100, 1);
    const NoteTextPtr same = note("n", 100, 100, 100, 100, 1);
    // A width of 0 in the old state gives no usable scale: it would be 100 / 0.
    const NoteTextPtr flat = note("n", 100, 100, 0, 100, 1);
    const NoteTextPtr moved = note("n", 300, 100, 100, 100, 1);
    const InkPtr attached = stroke({{110, 120}}, 5, "n");
    const auto page = pageOf({n}, {attached});
    notes::transformStickyInk(*page, *n, *same);
    notes::transformStickyInk(*page, *flat, *moved);
    // The same pointer shows that the stroke was not even replaced by an equal copy. Had the
    // second call applied the shift alone, its first point would have moved right.
    EXPECT_EQ(page->ink[0], attached);
    EXPECT_EQ(attached->points.first(), QPointF(110, 120));
}
