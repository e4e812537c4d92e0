/*
 * Drives EditorAids directly, without a window or real input events, through a fixture whose page
 * is real and whose surroundings are callbacks that log what they are asked to do. A test sets up
 * the page, canvas or zoom, calls the aids, then checks the page's records and often the log, so
 * the order of callbacks is tested too. The cases go from adding, selecting and removing aids,
 * through tracing a stroke along an edge and drawing a compass circle, to pointer contacts. The
 * last test needs no fixture and checks where a dot is anchored.
 */
#include "editor/AidTrace.h"
#include "editor/EditorAids.h"
#include "editor/WritingIntent.h"

#include <gtest/gtest.h>

#include <QLineF>

#include <cmath>

using namespace notes;

namespace {

// The callbacks capture this, so a fixture must stay where it was constructed: a copy's aids would
// still read the first object. Tests may replace page, canvas, scale and traces after
// construction, because the callbacks look these members up on every call.
struct AidsFixture {
    NotePagePtr page = std::make_shared<NotePage>();
    std::optional<QSizeF> canvas = QSizeF(1000, 700);
    std::optional<QPointF> centre = QPointF(400, 500);
    double scale = 1;
    // Page ids passed to persist, one entry per request and kept apart from calls. Comparing with
    // a one-element list therefore also fails when a page is saved twice.
    QStringList persisted;
    // Initialised before traces and calls, which are declared further down. view() only builds the
    // lambdas and reads neither, but a callback that uses them may run only once the whole fixture
    // is constructed.
    EditorAids aids{view()};

    EditorAidsView view() {
        EditorAidsView v;
        v.page = [this] { return page; };
        v.visibleCentre = [this] { return centre; };
        v.canvasSize = [this] { return canvas; };
        v.viewScale = [this] { return scale; };
        v.persist = [this](const QString& id) { persisted << id; };
        v.tracesAids = [this] { return traces; };
        v.traceStarted = [this] { calls << QStringLiteral("trace"); };
        v.beginCircle = [this] { calls << QStringLiteral("begin"); };
        v.stroke = [](const QList<QPointF>& points) { return std::make_shared<Ink>(points, 0xFF000000u, 2); };
        // The label is logged before the change runs, so whatever the change triggers, such as
        // adding ink, appears after it. The change has to be run here, or its edits would be
        // missing although the log showed it.
        v.change = [this](const std::function<void()>& change) {
            calls << QStringLiteral("change");
            change();
        };
        // Appends to the page as well as logging, so that tests can count the ink that was really
        // kept.
        v.addInk = [this](const InkPtr& ink) {
            calls << QStringLiteral("add");
            page->ink.append(ink);
        };
        // One callback ends a circle either way; the two labels let a test tell a kept circle from
        // a dropped one.
        v.endCircle = [this](bool cancel) { calls << (cancel ? QStringLiteral("cancel") : QStringLiteral("end")); };
        v.saveDeferred = [this] { calls << QStringLiteral("save"); };
        v.repaintLive = [this] { calls << QStringLiteral("repaint"); };
        return v;
    }
    // The answer given to tracesAids; a test sets it to false to act as a tool whose strokes
    // ignore edges.
    bool traces = true;
    QStringList calls;

    // Position, length and angle keep their defaults, so a test that needs a known place sets it
    // itself.
    DraftingAid withId(qint64 id, const QString& kind = QStringLiteral("ruler")) {
        DraftingAid aid;
        aid.id = id;
        aid.kind = kind;
        return aid;
    }
};

TEST(EditorAids, AddingSizesTheAidForTheCanvasAndCentresItsBounds) {
    struct Case {
        QString kind;
        std::optional<QSizeF> canvas;
        double scale;
        double length;
    };
    const QList<Case> cases{
        {QStringLiteral("ruler"), QSizeF(1000, 700), 1, 315},
        {QStringLiteral("protractor"), QSizeF(1000, 700), 1, 157.5},
        {QStringLiteral("compass"), QSizeF(1000, 700), 1, 140},
        {QStringLiteral("triangle45"), QSizeF(1000, 700), 1, 280},
        // Not laid out: the base size; a tiny zoom gives the page's longer side.
        {QStringLiteral("ruler"), std::nullopt, 1, WritingAidGeometry::kRulerDesignLength},
        {QStringLiteral("triangle30"), std::nullopt, 0.05, 1132},
        // A huge zoom: at least 40.
        {QStringLiteral("compass"), std::nullopt, 100, 40},
    };
    for (const Case& c : cases) {
        AidsFixture f;
        f.canvas = c.canvas;
        f.scale = c.scale;
        ASSERT_TRUE(f.aids.addWritingAid(c.kind));
        ASSERT_EQ(f.page->draftingAids.size(), 1);
        const DraftingAid& aid = f.page->draftingAids.first();
        EXPECT_EQ(aid.kind, c.kind);
        EXPECT_NEAR(aid.length, c.length, 1e-9) << c.kind.toStdString();
        EXPECT_EQ(aid.angle, 0);
        // The aid's own x and y need not be its middle: a ruler's are the start of its top edge.
        // The visible centre (400, 500) is therefore compared with the middle of the bounds.
        const QPointF middle = WritingAidGeometry::of(aid).bounds().center();
        EXPECT_NEAR(middle.x(), 400, 1e-9);
        EXPECT_NEAR(middle.y(), 500, 1e-9);
        EXPECT_EQ(f.aids.writingAid(), c.kind);
        EXPECT_EQ(f.persisted, QStringList{f.page->id});
    }
}

// With ids 3 and 9 on the page the new aid gets 10. After that one is removed the page's highest
// is 9 again, yet the next aid gets 11, because a number once handed out is not used again.
TEST(EditorAids, IdsFollowTheHighestHandedOutOrOnThePage) {
    AidsFixture f;
    f.page->draftingAids = {f.withId(3), f.withId(9)};
    f.aids.addWritingAid(QStringLiteral("ruler"));
    EXPECT_EQ(f.page->draftingAids.last().id, 10);
    f.page->draftingAids.removeLast();
    f.aids.addWritingAid(QStringLiteral("ruler"));
    EXPECT_EQ(f.page->draftingAids.last().id, 11);
    EXPECT_EQ(f.aids.selectedAidId(), 11);
    EXPECT_EQ(f.aids.lastAidId(), 11);
}

TEST(EditorAids, RemovingTakesOnlyTheActiveRecordAndSelectsTheLastLeft) {
    AidsFixture f;
    // Ids read from an older file may repeat.
    f.page->draftingAids = {f.withId(4, QStringLiteral("compass")), f.withId(4), f.withId(6, QStringLiteral("protractor"))};
    // Two records share id 4, and selecting it picks the first, the compass. Removal must take
    // that record alone; deleting by id would take the ruler as well.
    f.aids.select(4);
    ASSERT_EQ(f.aids.writingAid(), QStringLiteral("compass"));
    f.aids.setWritingAid(std::nullopt);
    ASSERT_EQ(f.page->draftingAids.size(), 2);
    EXPECT_EQ(f.page->draftingAids[0].kind, QStringLiteral("ruler"));
    EXPECT_EQ(f.aids.selectedAidId(), 6);
    // Clearing through setWritingAid asks for no save, while each removeActiveAid below asks for
    // one. The first of those takes the protractor and leaves the ruler selected, the second takes
    // the ruler and leaves no selection.
    EXPECT_TRUE(f.persisted.isEmpty());
    f.aids.removeActiveAid();
    f.aids.removeActiveAid();
    EXPECT_TRUE(f.page->draftingAids.isEmpty());
    EXPECT_FALSE(f.aids.selectedAidId());
    EXPECT_EQ(f.persisted.size(), 2);
}

// A length out of range is brought to the nearest limit rather than refused, both when an aid is
// added and when its length is set. The large page and tiny zoom push the new ruler beyond the
// upper limit.
TEST(EditorAids, LengthsStayWithinWhatDocumentsAccept) {
    AidsFixture f;
    f.page = std::make_shared<NotePage>(NotePageOptions{.width = 9000, .height = 9000});
    f.canvas.reset();
    f.scale = 0.05;
    f.aids.addWritingAid(QStringLiteral("ruler"));
    EXPECT_EQ(f.page->draftingAids.last().length, EditorAids::kMaxLength);
    f.aids.setAidLength(6);
    EXPECT_EQ(f.page->draftingAids.last().length, EditorAids::kMinLength);
    f.aids.setAidLength(99999);
    EXPECT_EQ(f.page->draftingAids.last().length, EditorAids::kMaxLength);
}

TEST(EditorAids, AFullPageTakesNoFurtherAid) {
    AidsFixture f;
    for (int i = 0; i < EditorAids::kMaxAids; ++i)
        f.page->draftingAids.append(f.withId(i + 1));
    // The refusal is told by the return value, and neither the page nor the saved state is
    // touched.
    EXPECT_FALSE(f.aids.addWritingAid(QStringLiteral("ruler")));
    EXPECT_EQ(f.page->draftingAids.size(), EditorAids::kMaxAids);
    EXPECT_TRUE(f.persisted.isEmpty());
}

TEST(EditorAids, ResettingTheReferenceSavesThePage) {
    AidsFixture f;
    DraftingAid protractor = f.withId(2, QStringLiteral("protractor"));
    protractor.reference = -1.0;
    f.page->draftingAids = {protractor};
    f.aids.select(2);
    f.aids.aidReadout().setValue(QStringLiteral("45°"));
    const int revision = f.aids.aidRevision().value();
    f.aids.resetAidReference();
    EXPECT_FALSE(f.page->draftingAids[0].reference);
    EXPECT_FALSE(f.aids.aidReadout().value());
    EXPECT_EQ(f.persisted, QStringList{f.page->id});
    // Only growth is required, so a reset may raise the revision by more than one.
    EXPECT_GT(f.aids.aidRevision().value(), revision);
}

TEST(EditorAids, TheStackPutsTheActiveAidOnTopAndTogglingFollowsTheKind) {
    AidsFixture f;
    f.page->draftingAids = {f.withId(1), f.withId(2, QStringLiteral("protractor")), f.withId(3, QStringLiteral("compass"))};
    f.aids.select(1);
    QList<qint64> order;
    for (const DraftingAid& aid : f.aids.aidStack())
        order << aid.id;
    // The list runs from bottom to top: the active aid 1 moves to the end and the others keep
    // their page order.
    EXPECT_EQ(order, (QList<qint64>{2, 3, 1}));
    // The active ruler goes; a protractor is added beside the rest.
    f.aids.toggleWritingAid(QStringLiteral("ruler"));
    EXPECT_EQ(f.page->draftingAids.size(), 2);
    f.aids.toggleWritingAid(QStringLiteral("ruler"));
    EXPECT_EQ(f.aids.writingAid(), QStringLiteral("ruler"));
    EXPECT_EQ(f.page->draftingAids.size(), 3);
}

TEST(EditorAids, AStrokeStartingNearAnEdgeTracesItAndSelectsItsAid) {
    struct Case {
        const char* name;
        QPointF start;
        bool traces;
        std::optional<qint64> traced;
    };
    // A ruler 180 long whose top edge runs from (500, 500), and a compass over it (never
    // traced).
    const QList<Case> cases{
        {"on the ruler", QPointF(590, 530), true, 1},
        {"within reach of its edge", QPointF(590, 500 - AidTrace::kReach + 2), true, 1},
        {"beyond reach", QPointF(590, 300), true, std::nullopt},
        {"a tool that never traces", QPointF(590, 530), false, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AidsFixture f;
        f.page = std::make_shared<NotePage>(NotePageOptions{.width = 1000, .height = 1000});
        DraftingAid ruler = f.withId(1);
        ruler.x = 500;
        ruler.y = 500;
        ruler.length = 180;
        DraftingAid compass = f.withId(2, QStringLiteral("compass"));
        compass.x = 500;
        compass.y = 500;
        compass.length = 180;
        f.page->draftingAids = {ruler, compass};
        f.aids.select(2);
        f.traces = c.traces;
        f.aids.beginAidTrace(c.start);
        // The start is remembered even when no trace begins, so that a later point has something
        // to be compared with.
        EXPECT_EQ(f.aids.previousStrokePoint(), c.start);
        ASSERT_EQ(f.aids.aidTrace() != nullptr, c.traced.has_value());
        if (!c.traced) {
            EXPECT_EQ(f.aids.selectedAidId(), 2);
            EXPECT_EQ(f.aids.traceAid(c.start), c.start) << "without a trace a point stays";
            EXPECT_TRUE(f.calls.isEmpty());
            continue;
        }
        EXPECT_EQ(f.aids.aidTrace()->aid().id, *c.traced);
        EXPECT_EQ(f.aids.selectedAidId(), *c.traced) << "the traced aid becomes the active one";
        EXPECT_EQ(f.calls, QStringList{QStringLiteral("trace")});
        const WritingAidGeometry shape = WritingAidGeometry::of(f.page->draftingAids[0]);
        // The pointer moves to 40 along and 3 down from the start. Projecting the result onto the
        // same edge once more must not move it, which shows that it already lies there.
        const QPointF projected = f.aids.traceAid(c.start + QPointF(40, 3));
        EXPECT_LT(QLineF(projected, shape.onEdge(projected, f.aids.aidTrace()->edge())).length(), 1e-6)
            << "a traced point lies on the edge";
        f.aids.dropAidTrace();
        EXPECT_FALSE(f.aids.aidTrace());
    }
}

// The first point has no predecessor and is far from the ruler, so it comes back unchanged. The
// second, at y 530, makes a segment from y 300 that crosses the top edge at (590, 500), and a
// trace starts if the stroke is live.
TEST(EditorAids, ALiveStrokesPointThatCrossesAnEdgeIsTakenUpThereAndFollowsIt) {
    struct Case {
        const char* name;
        bool live;
        bool withAid;
        bool traced;
    };
    const Case cases[] = {
        {"a live stroke crossing the ruler's edge", true, true, true},
        {"no live stroke", false, true, false},
        {"a page without aids", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AidsFixture f;
        f.page = std::make_shared<NotePage>(NotePageOptions{.width = 1000, .height = 1000});
        DraftingAid ruler = f.withId(1);
        ruler.x = 500;
        ruler.y = 500;
        ruler.length = 180;
        if (c.withAid)
            f.page->draftingAids = {ruler};
        // The stroke starts far above the ruler and runs down across its top edge.
        EXPECT_EQ(f.aids.strokePoint(QPointF(590, 300), c.live), QPointF(590, 300));
        EXPECT_FALSE(f.aids.aidTrace());
        EXPECT_EQ(f.aids.previousStrokePoint(), QPointF(590, 300));
        const QPointF used = f.aids.strokePoint(QPointF(590, 530), c.live);
        // The remembered point is the pointer's own position, even when the stroke was given a
        // point on the edge instead.
        EXPECT_EQ(f.aids.previousStrokePoint(), QPointF(590, 530));
        ASSERT_EQ(f.aids.aidTrace() != nullptr, c.traced);
        if (!c.traced) {
            EXPECT_EQ(used, QPointF(590, 530));
            continue;
        }
        const WritingAidGeometry shape = WritingAidGeometry::of(f.page->draftingAids[0]);
        EXPECT_LT(QLineF(used, shape.onEdge(used, f.aids.aidTrace()->edge())).length(), 1e-6)
            << "the point the stroke uses lies on the edge";
        EXPECT_EQ(f.aids.selectedAidId(), 1);
    }
}

// Follows a circle through begin, extend and finish. Finishing without a turn takes the same path
// as cancelling, so a mere touch leaves no ink and asks for no save.
TEST(EditorAids, ACompassCircleIsOneInkRecordKeptOnlyWhenItTurned) {
    struct Case {
        const char* name;
        double turn;  // radians
        bool cancel;
        QStringList ends;
        qsizetype kept;
    };
    const double degree = CompassArc::kDegree;
    const QList<Case> cases{
        {"turned and lifted", 90 * degree, false, {u"change"_qs, u"add"_qs, u"end"_qs, u"save"_qs}, 1},
        {"turned and cancelled", 90 * degree, true, {u"change"_qs, u"cancel"_qs}, 0},
        {"never turned", 0, false, {u"change"_qs, u"cancel"_qs}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AidsFixture f;
        f.aids.beginCompassCircle(CompassArc(QPointF(300, 300), 100, 0));
        ASSERT_TRUE(f.aids.compassArc());
        ASSERT_TRUE(f.aids.compassInk());
        EXPECT_EQ(f.calls, (QStringList{u"begin"_qs, u"change"_qs}));
        // The log is cleared after each stage so that the next comparison sees only that stage's
        // callbacks.
        f.calls.clear();
        if (c.turn > 0) {
            f.aids.extendCompassCircle(c.turn);
            // A turn of 90 degrees gives 90 new points plus the starting one, hence 91.
            EXPECT_EQ(f.aids.compassInk()->points.size(), 91) << "a point per degree";
            EXPECT_EQ(f.calls, QStringList{u"repaint"_qs});
            f.calls.clear();
        }
        f.aids.finishCompass(c.cancel);
        EXPECT_EQ(f.calls, c.ends);
        EXPECT_EQ(f.page->ink.size(), c.kept);
        EXPECT_FALSE(f.aids.compassInk());
        EXPECT_FALSE(f.aids.compassArc());
        f.calls.clear();
        f.aids.finishCompass();
        EXPECT_TRUE(f.calls.isEmpty()) << "without a circle there is nothing to end";
    }
}

// A contact is active while a pointer holds an aid or while an angle is being measured; either is
// enough.
TEST(EditorAids, PointersOnAnAidMakeAContactUntilTheyAreForgotten) {
    AidsFixture f;
    EXPECT_FALSE(f.aids.aidContactActive());
    f.aids.holdAidPointer(4);
    EXPECT_TRUE(f.aids.aidContactActive());
    f.aids.releaseAidPointer(4);
    EXPECT_FALSE(f.aids.aidContactActive()) << "no pointer holds an aid any more";
    f.aids.setMeasuringAid(true);
    EXPECT_TRUE(f.aids.aidContactActive());
    f.aids.setMeasuringAid(false);

    const DraftingAid ruler = f.withId(1);
    f.page->draftingAids = {ruler};
    f.aids.holdAidPointer(7);
    // The point lies 90 along and 30 below the ruler's origin, wherever the default position puts
    // it.
    f.aids.beginAidTrace(QPointF(ruler.x + 90, ruler.y + 30));
    ASSERT_TRUE(f.aids.aidTrace());
    // Forgetting drops the running trace together with the held pointers, so no later point can
    // follow an edge after its contact has gone.
    f.aids.forgetAidPointers();
    EXPECT_TRUE(f.aids.aidPointers().isEmpty());
    EXPECT_FALSE(f.aids.aidTrace());
}

TEST(WritingIntent, ADotAnchorsAtItsMeanOnlyWhenEveryPointStaysNearItsFirst) {
    struct Case {
        QList<QPointF> points;
        std::optional<QPointF> anchor;
    };
    // The radius of 8 screen pixels at a screen scale of 1.
    const QList<Case> cases{
        {{{10, 10}, {14, 10}, {10, 14}, {6, 10}, {10, 6}}, QPointF(10, 10)},
        {{{10, 10}, {19, 10}}, std::nullopt},  // one point 9 pixels away
        {{{5, 7}}, QPointF(5, 7)},
        {{}, std::nullopt},
    };
    // The first case has offsets of 4 in four directions that cancel out, so the mean is (10, 10).
    // In the second, 9 exceeds the radius of 8 and there is no anchor. A single point is its own
    // mean, and an empty list gives no anchor.
    for (const Case& c : cases) {
        const std::optional<QPointF> anchor = draftingDotAnchor(c.points, 8);
        ASSERT_EQ(anchor.has_value(), c.anchor.has_value()) << c.points.size();
        if (anchor) {
            EXPECT_NEAR(anchor->x(), c.anchor->x(), 1e-9);
            EXPECT_NEAR(anchor->y(), c.anchor->y(), 1e-9);
        }
    }
}

}  // namespace
