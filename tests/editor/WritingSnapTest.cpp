// The snapping of pen points on the component alone: the switches, the radius at the view's
// scale, an aid trace, and the snapper of one drag that keeps the page's candidates while the
// page keeps its strokes.

#include "editor/WritingSnap.h"

#include "shell/NotesAppearance.h"

#include <gtest/gtest.h>

namespace notes::testing {
namespace {

InkPtr stroke(QPointF from, QPointF to) { return std::make_shared<Ink>(QList<QPointF>{from, to}, 0xff000000, 2.0); }

// Sets the process-wide appearance to object snapping alone and puts both switches back at the
// end, so no test changes the next one's settings. The members grid and objects take the old
// values before the constructor body runs, and must stay declared after appearance, which they
// read.
struct SnapFixture {
    SnapFixture() {
        page->ink = {stroke({100, 100}, {300, 100})};
        appearance.snapGrid = false;
        appearance.snapObjects = true;
    }
    ~SnapFixture() {
        appearance.snapGrid = grid;
        appearance.snapObjects = objects;
    }
    NotesAppearance& appearance = NotesAppearance::instance();
    const bool grid = appearance.snapGrid;
    const bool objects = appearance.snapObjects;
    NotePagePtr page = std::make_shared<NotePage>();
    bool tracing = false;
    double scale = 1;
    // The callbacks read the fixture's fields when called, so a test can change the scale, the
    // tracing or the page after this is built.
    WritingSnap snapping{WritingSnapView{.page = [this] { return page; },
                                         .tracing = [this] { return tracing; },
                                         .viewScale = [this] { return scale; }}};
};

TEST(WritingSnapTest, APointSnapsWithinNineScreenPixelsOnlyWhenTheSwitchIsOnAndNoAidIsTraced) {
    struct Case {
        const char* name;
        double scale;
        bool objects;
        bool tracing;
        QPointF snapped;
    };
    // Each axis snaps by itself within 9 / scale page units. The point lies 4 units from the
    // stroke's start on both axes: at scale 2 the radius is 4.5 and both snap, though the straight
    // distance is about 5.7; at scale 4 it is 2.25 and neither does.
    const QPointF point(104, 96);
    const Case cases[] = {
        {"nine page units at scale 1", 1, true, false, {100, 100}},
        {"four and a half at scale 2", 2, true, false, {100, 100}},
        {"under three at scale 4", 4, true, false, point},
        {"switched off", 1, false, false, point},
        {"an aid trace", 1, true, true, point},
    };
    for (const Case& c : cases) {
        SnapFixture f;
        f.scale = c.scale;
        f.tracing = c.tracing;
        f.appearance.snapObjects = c.objects;
        EXPECT_EQ(f.snapping.writingSnap(point), c.snapped) << c.name;
        EXPECT_EQ(f.snapping.writingSnaps({point, point}, {}, {}), (QList<QPointF>{c.snapped, c.snapped})) << c.name;
        EXPECT_EQ(f.snapping.writingSnapper({}, {})({point}), QList<QPointF>{c.snapped}) << c.name;
    }
    SnapFixture f;
    EXPECT_EQ(f.snapping.writingSnap(point, {}, {f.page->ink.first().get()}), point) << "a stroke left out";
}

TEST(WritingSnapTest, ADragsSnapperFollowsThePagesStrokesAndTheScaleOnEveryStep) {
    SnapFixture f;
    const auto snap = f.snapping.writingSnapper({}, {});
    EXPECT_EQ(snap({{104, 96}}), QList<QPointF>{QPointF(100, 100)});
    f.page->ink.append(stroke({103, 50}, {103, 400}));
    // The nearest candidate wins on each axis: x = 103 is 1 unit away and x = 100 is 4, while y
    // still comes from the first stroke.
    EXPECT_EQ(snap({{104, 96}}), QList<QPointF>{QPointF(103, 100)}) << "a stroke added meanwhile counts";
    f.scale = 4;
    // The radius is now 2.25, so x, 1 unit off, still snaps and y, 4 units off, stays at 96.
    EXPECT_EQ(snap({{104, 96}}), QList<QPointF>{QPointF(103, 96)}) << "the radius at the scale now";
    f.tracing = true;
    EXPECT_EQ(snap({{104, 96}}), QList<QPointF>{QPointF(104, 96)});
}

}  // namespace
}  // namespace notes::testing
