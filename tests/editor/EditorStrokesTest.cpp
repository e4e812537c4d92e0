/*
 * Drives the editor with synthetic pen, finger and mouse input and checks what ends up in the
 * page's ink list, the undo and redo lists, the selection and the view transform. Some tests play
 * a device script through script() in canvas coordinates; the others build pointer events with
 * event() at page positions and explicit times and hand them over through send() or stroke().
 * Several outcomes depend on the gap since the last pen-up, so stroke() returns a time from which
 * the next contact is offset. Pen readings and angle snapping are also called directly, without a
 * contact.
 */
#include "editor/EditorInputFixture.h"

#include "ink/InkActivity.h"
#include "ink/InkHistory.h"
#include "ink/LiveInkCache.h"
#include "corvelle_ui/context/SeriesAppLifecycle.h"
#include "editor/EditorRecording.h"
#include "editor/InkContact.h"
#include "editor/NoteDegrees.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "model/NoteText.h"

#include <QtMath>

#include <cmath>

using namespace notes;
using notes::testing::EditorInputFixture;
using series::testing::FakeDevices;
using series::testing::PenSample;

namespace {

class EditorStrokes : public EditorInputFixture {
protected:
    // The ink undo entries of the undo list.
    int inkEntries() const {
        // An undo entry is a variant, and page snapshots (NotePage) share the list with InkHistory
        // records. Only the latter are counted, so a test can tell that a stroke was recorded as
        // ink and not as a whole page. The count is for the editor at the back of editors.
        int count = 0;
        for (const EditorUndoEntry& entry : editors.back()->undoHistory().undoEntries())
            count += std::holds_alternative<std::shared_ptr<InkHistory>>(entry) ? 1 : 0;
        return count;
    }

    // A zigzag of eight passes across (from.x .. from.x + 40) over 40 units downward.
    static QList<QPointF> scribble(QPointF from) {
        QList<QPointF> points;
        for (int pass = 0; pass <= 8; ++pass)
            for (int k = 0; k < 4; ++k) {
                // Even passes step x through 0, 10, 20, 30 and odd passes through 40, 30, 20, 10,
                // so the pen reverses at either side. Meanwhile y keeps growing: pass 0 ends at 3
                // * 1.2 = 3.6 and pass 1 starts at 5. The reversals over one place are what make
                // the path a scratch-out.
                const double x = pass % 2 == 0 ? 10.0 * k : 40 - 10.0 * k;
                points << from + QPointF(x, pass * 5 + k * 1.2);
            }
        return points;
    }
};

TEST_F(EditorStrokes, TabletAndMouseStrokesLieOnTheActiveLayerWithOnePressurePerPoint) {
    open();
    ASSERT_EQ(editor().tools().tool(), Tool::pen);
    // The page open() gives may already hold ink, so the counts below are relative to this number.
    const qsizetype before = page()->ink.size();
    auto& s = script();

    // A tablet stroke with rising pressure.
    s.penDown(toCanvas({100, 200}), PenSample(0.2));
    // Pressure climbs from 0.23 to 0.8 over the twenty moves while x runs to 220, so the first and
    // last recorded width factors must differ.
    for (int i = 1; i <= 20; ++i) {
        s.wait(8);
        s.penMove(toCanvas({100.0 + i * 6, 200 + 10 * std::sin(i * 0.4)}), PenSample(0.2 + i * 0.03));
    }
    // Read only once the stroke is under way, so a rebuild set off by the pen-down does not count
    // against the move that follows.
    const int builds = editor().buildCount();
    s.wait(8);
    s.penMove(toCanvas({230, 215}), PenSample(0.8));
    EXPECT_EQ(editor().buildCount(), builds) << "a pen move does not rebuild the editor";
    s.wait(8);
    s.penUp(toCanvas({230, 215}), PenSample(0));

    ASSERT_EQ(page()->ink.size(), before + 1);
    const InkPtr tablet = page()->ink.last();
    EXPECT_EQ(tablet->layerId(), page()->activeLayerId);
    EXPECT_GT(tablet->points.size(), 10);
    // The three lists run in parallel, one pressure and one nib for each point. Code that adds or
    // drops a point of a freehand stroke has to do the same to the other two.
    EXPECT_EQ(tablet->pressures.size(), tablet->points.size());
    EXPECT_EQ(tablet->nibs.size(), tablet->points.size());
    EXPECT_EQ(tablet->penStyle(), penKindName(editor().tools().penKind()));
    EXPECT_LT(tablet->pressures.first(), tablet->pressures.last()) << "harder pressure, wider";
    EXPECT_EQ(inkEntries(), 1);
    EXPECT_FALSE(editor().liveInk());
    // The lift must release the pointer as well as commit the ink; a contact pointer left behind
    // would mean the editor still thinks the pen is down.
    EXPECT_FALSE(editor().pointerRouter().contactPointer());
    EXPECT_NEAR(tablet->points.first().x(), 100, 0.5);
    EXPECT_NEAR(tablet->points.first().y(), 200, 0.5);

    // A mouse has no pressure: every width factor is exactly 1.
    s.wait(1000);
    s.drag(series::testing::PointerScript::Kind::Mouse, toCanvas({100, 400}), toCanvas({300, 450}), 20, 200);
    ASSERT_EQ(page()->ink.size(), before + 2);
    const InkPtr mouse = page()->ink.last();
    EXPECT_EQ(mouse->pressures.size(), mouse->points.size());
    // Compared exactly: 1 is the neutral factor, not the result of a pressure calculation that
    // comes close to it.
    for (const double p : mouse->pressures)
        EXPECT_EQ(p, 1.0);
    EXPECT_EQ(inkEntries(), 2);

    // Both strokes are on screen: the canvas paints dark ink along them.
    const QImage shot = testing_support::renderToImage(&canvas());
    // Looks at the 5 by 5 pixels around the point, because toPoint() rounds the position and the
    // edge of a stroke may be blended with the paper. One pixel darker than mid-grey is enough.
    auto inkNear = [&](QPointF pagePoint) {
        const QPoint at = toCanvas(pagePoint).toPoint();
        for (int dx = -2; dx <= 2; ++dx)
            for (int dy = -2; dy <= 2; ++dy)
                if (qGray(shot.pixel(at + QPoint(dx, dy))) < 128)
                    return true;
        return false;
    };
    EXPECT_TRUE(inkNear(tablet->points[tablet->points.size() / 2]));
    EXPECT_TRUE(inkNear(mouse->points[mouse->points.size() / 2]));
    // The counter-check: without it a canvas painted dark all over would pass the two checks
    // above.
    EXPECT_FALSE(inkNear({400, 700})) << "and nothing where nothing was written";
}

// The chosen pen's reading of an event, as the tools and the pressure curve have it now.
double basePressureOf(EditorScreenState& e, const series::PointerEvent& event) {
    // Both calls are static, so no reader carries anything over from an earlier sample. The result
    // depends on the event, the tool settings and the pressure curve at the time of the call.
    return PenSampleReader::basePressure(ContactFactory::penReading(e.tools()), PointerSample::of(event, {}).penInput());
}

QPointF nibOf(EditorScreenState& e, const series::PointerEvent& event) { return ContactFactory::penNib(e.tools(), event); }

// The width factor is a multiplier around 1. These checks fix its two ends for each pen kind, then
// how sensitivity and the pressure curve change what lies between.
TEST_F(EditorStrokes, WidthFactorsFollowPenKindCurveAndSensitivity) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    const auto base = [&](const series::PointerEvent& event) { return basePressureOf(e, event); };
    auto stylus = [&](double pressure) {
        series::PointerEvent ev = event(Kind::Stylus, Phase::Down, {10, 10}, 0);
        ev.pressure = pressure;
        return ev;
    };
    struct Case {
        PenKind kind;
        double full, zero;
    };
    // Three groups: ballpoint, pen and pencil swing by 0.6 either side of 1, marker, cover and
    // permanent by 0.15, while fountain and brush run from 0.25 to 2.0 and so are not symmetrical
    // about 1.
    for (const Case c : {Case{PenKind::ballpoint, 1.6, 0.4}, Case{PenKind::pen, 1.6, 0.4}, Case{PenKind::pencil, 1.6, 0.4},
                         Case{PenKind::marker, 1.15, 0.85}, Case{PenKind::cover, 1.15, 0.85},
                         Case{PenKind::permanent, 1.15, 0.85}, Case{PenKind::fountain, 2.0, 0.25},
                         Case{PenKind::brush, 2.0, 0.25}}) {
        SCOPED_TRACE(penKindName(c.kind).toStdString());
        e.tools().setPenKind(c.kind);
        e.tools().setPenSensitivity(1.0);
        EXPECT_NEAR(base(stylus(1)), c.full, 1e-12);
        EXPECT_NEAR(base(stylus(0)), c.zero, 1e-12);
        // At sensitivity 0 the swing is multiplied away, so both ends of the pressure range have
        // to give exactly 1, for the asymmetrical kinds too.
        e.tools().setPenSensitivity(0.0);
        EXPECT_EQ(base(stylus(1)), 1.0);
        EXPECT_EQ(base(stylus(0)), 1.0);
        // A finger, a mouse and a stylus without a pressure range write at exactly 1.
        e.tools().setPenSensitivity(1.0);
        EXPECT_EQ(base(event(Kind::Touch, Phase::Down, {1, 1}, 0)), 1.0);
        EXPECT_EQ(base(event(Kind::Mouse, Phase::Down, {1, 1}, 0)), 1.0);
        series::PointerEvent rangeless = stylus(0.3);
        // With equal minimum and maximum there is no range to scale 0.3 into, and dividing by its
        // width would be a division by zero. Both readings therefore have to fall back to 1 and
        // ignore the reported pressure.
        rangeless.pressureMin = rangeless.pressureMax = 1;
        EXPECT_EQ(base(rangeless), 1.0);
        EXPECT_EQ(PenSampleReader::contactPressure(PointerSample::of(rangeless, {}).penInput()), 1.0);
    }
    // The pressure curve bends the middle, not the ends; half sensitivity halves the swing.
    e.tools().setPenKind(PenKind::ballpoint);
    NotesAppearance::instance().pressureCurve = 2.0;
    // Worked through: 0.5 to the power 2 is 0.25, 2 * 0.25 - 1 is -0.5, and 1 + 0.6 * -0.5 gives
    // 0.7. With a straight curve the same pressure would give 1. The ends stay put because 0 and 1
    // are unchanged by any positive power.
    EXPECT_NEAR(base(stylus(0.5)), 1 + 0.6 * (2 * 0.25 - 1), 1e-12);
    // Back to a straight curve, so the next checks see the effect of sensitivity alone: 1 + 0.6 *
    // 0.5 = 1.3 at full pressure.
    NotesAppearance::instance().pressureCurve = 1.0;
    e.tools().setPenSensitivity(0.5);
    EXPECT_NEAR(base(stylus(1)), 1.3, 1e-12);
    // The contact pressure is the plain reading between 0 and 1, not a width factor: it stays 0.25
    // although the sensitivity is now 0.5.
    EXPECT_NEAR(PenSampleReader::contactPressure(PointerSample::of(stylus(0.25), {}).penInput()), 0.25, 1e-12);
}

// A stroke written beside the page's contacts (the writing zoom window, a comment card) reads
// the pen through the editor's one reader: its pointer-down starts the brush afresh, whatever
// the page's last stroke left in it.
TEST_F(EditorStrokes, AStrokeBesideThePageStartsTheBrushAfreshAtItsDown) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    e.tools().setPenKind(PenKind::brush);
    // Drawn only to leave the editor's own reader with the state of a finished stroke; the
    // comparison below would prove little on an unused reader.
    stroke(Kind::Stylus, line({100, 100}, {700, 100}), 1000);
    ASSERT_EQ(page()->ink.size(), 1) << "a fast brush stroke on the page";
    series::PointerEvent down = event(Kind::Stylus, Phase::Down, {300, 600}, 1600, 2);
    down.pressure = 0.5;
    // The reference: a reader that has seen no stroke. It gets the same pen-down as the editor's
    // reader, and since each call feeds the reader it is given, both must see the same events in
    // the same order for the move comparison to hold.
    PenSampleReader fresh;
    const double afresh = ContactFactory::penWidthPressure(fresh, e.tools(), down);
    EXPECT_DOUBLE_EQ(ContactFactory::penWidthPressure(e.penSamples(), e.tools(), down), afresh);
    // Its moves go on from there.
    series::PointerEvent move = event(Kind::Stylus, Phase::Move, {340, 600}, 1608, 2);
    move.pressure = 0.5;
    EXPECT_DOUBLE_EQ(ContactFactory::penWidthPressure(e.penSamples(), e.tools(), move),
                     ContactFactory::penWidthPressure(fresh, e.tools(), move));
}

TEST_F(EditorStrokes, PencilNibsFollowTheTiltOnly) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    e.tools().setPenKind(PenKind::pencil);
    series::PointerEvent ev = event(Kind::Stylus, Phase::Down, {10, 10}, 0);
    ev.tilt = 0;
    ev.orientation = 0.7;
    // An upright pen leans nowhere, so the orientation of 0.7 must not leak into the nib.
    EXPECT_EQ(nibOf(e, ev), QPointF(0, 0));
    // The nib is the direction of the lean, scaled by how far the pen leans. At a quarter turn its
    // length is 1, and a tilt of 2.0 radians, beyond lying flat, must not make it longer. For
    // orientation 0.7 the vector is (sin 0.7, -cos 0.7), about (0.64, -0.76).
    for (const double tilt : {M_PI / 2, 2.0}) {
        ev.tilt = tilt;
        const QPointF nib = nibOf(e, ev);
        EXPECT_NEAR(std::hypot(nib.x(), nib.y()), 1.0, 1e-12);
        EXPECT_NEAR(nib.x(), std::sin(0.7), 1e-12);
        EXPECT_NEAR(nib.y(), -std::cos(0.7), 1e-12);
    }
    // A NaN tilt would turn both nib coordinates into NaN and slips through ordinary range checks,
    // since every ordered comparison with it is false. It has to count as no lean.
    ev.tilt = std::nan("");
    EXPECT_EQ(nibOf(e, ev), QPointF(0, 0));
    e.tools().setPenKind(PenKind::ballpoint);
    ev.tilt = M_PI / 2;
    EXPECT_EQ(nibOf(e, ev), QPointF(0, 0)) << "only the pencil records its lean";

    // A pencil on a tablet without tilt writes zero nibs.
    e.tools().setPenKind(PenKind::pencil);
    auto& s = script();
    // The same rule through the whole input path: the device passed along has no tilt, yet the
    // stroke still needs one nib per point, all of them zero.
    s.penDown(toCanvas({100, 100}), PenSample(0.5), FakeDevices::penWithoutTilt());
    for (int i = 1; i <= 10; ++i) {
        s.wait(8);
        s.penMove(toCanvas({100.0 + 8 * i, 100}), PenSample(0.5), FakeDevices::penWithoutTilt());
    }
    s.penUp(toCanvas({180, 100}), PenSample(0), FakeDevices::penWithoutTilt());
    ASSERT_EQ(page()->ink.size(), 1);
    for (const QPointF nib : page()->ink.last()->nibs)
        EXPECT_EQ(nib, QPointF(0, 0));
}

// A bounce is a second, faint contact when the pen lifts. The first part pins down one that is
// dropped; the others change a condition and expect a dot.
TEST_F(EditorStrokes, ABounceRightAfterAStrokeLeavesNothing) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    const double end = stroke(Kind::Stylus, line({100, 100}, {200, 100}), 1000);
    ASSERT_EQ(page()->ink.size(), 1);
    ASSERT_EQ(inkEntries(), 1);
    // Plants a redo entry, since drawing a stroke leaves none, so that the clearing of the redo
    // list by the bounce's pen-down can be seen. The undo list is put back as it was.
    e.undoHistory().setEntriesForTesting(e.undoHistory().undoEntries(), {std::make_shared<NotePage>()});

    // Down 20 ms later, 2 screen pixels from the end, light, 8 ms long, not moving.
    const double offset = 2 / e.viewport().viewScale();
    // Plays one whole contact: down at 0.01, a move 4 ms later by 0.3 screen pixels, up at 8 ms.
    // The pressure argument goes to the move and is the highest of the contact, as the down is
    // fixed lower and the lift is 0.
    auto bounce = [&](double startMs, double pressure) {
        series::PointerEvent down = event(Kind::Stylus, Phase::Down, {200 + offset, 100}, startMs, 2);
        down.pressure = 0.01;
        send(down);
        series::PointerEvent move = event(Kind::Stylus, Phase::Move, {200 + offset + 0.3 / e.viewport().viewScale(), 100},
                                          startMs + 4, 2);
        move.pressure = pressure;
        send(move);
        series::PointerEvent lift = event(Kind::Stylus, Phase::Up, {200 + offset, 100}, startMs + 8, 2);
        lift.pressure = 0;
        send(lift);
    };
    bounce(end + 20, 0.015);
    EXPECT_EQ(page()->ink.size(), 1) << "the bounce leaves no stroke";
    EXPECT_EQ(inkEntries(), 1) << "and no undo entry";
    EXPECT_TRUE(e.undoHistory().redoEntries().isEmpty()) << "the pen-down cleared the redo list as always";
    EXPECT_FALSE(e.pointerRouter().contactPointer());

    // The same touch reaching 2 % of the range is a dot.
    const double again = stroke(Kind::Stylus, line({100, 300}, {200, 300}), end + 1000);
    bounce(again + 20, 0.02);
    EXPECT_EQ(page()->ink.size(), 3);

    // As is one that comes 35 ms after the pen-up.
    const double third = stroke(Kind::Stylus, line({100, 500}, {200, 500}), again + 1000);
    // Near the end of the third line and as light as the dropped bounce, so the later start is
    // what makes it a dot.
    series::PointerEvent late = event(Kind::Stylus, Phase::Down, {200 + offset, 500}, third + 35, 2);
    late.pressure = 0.01;
    send(late);
    late.phase = Phase::Up;
    // Event timestamps are in microseconds, while event() and stroke() take milliseconds: 8000 is
    // a contact of 8 ms.
    late.timestamp += 8000;
    send(late);
    EXPECT_EQ(page()->ink.size(), 5);
}

TEST_F(EditorStrokes, AScribbleSoonAfterThePenLiftsStaysInk) {
    open(blankNotebook());
    const double end = stroke(Kind::Stylus, line({100, 120}, {160, 120}), 1000);
    ASSERT_EQ(page()->ink.size(), 1);

    // 200 ms after the pen-up: written, not a scratch-out.
    const double scribbled = stroke(Kind::Stylus, scribble({110, 100}), end + 200, 6);
    EXPECT_EQ(page()->ink.size(), 2);

    // Later than 450 ms it scratches both out, as one undo entry, and adds nothing.
    const int entries = inkEntries();
    // The same zigzag once more, now 600 ms after the last one ended. It hits the line and the
    // earlier zigzag alike, and the gesture itself must not stay behind as a stroke.
    stroke(Kind::Stylus, scribble({110, 100}), scribbled + 600, 6);
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_EQ(inkEntries(), entries + 1);
    // One step back has to restore both strokes, which shows they were erased under a single
    // entry.
    editor().history(true);
    EXPECT_EQ(page()->ink.size(), 2) << "undo brings the scratched strokes back";

    // With the preference off nothing is scratched.
    NotesAppearance::instance().scribbleErase = false;
    // The pause is far longer than the scratch-out needs, so only the preference can be what keeps
    // this zigzag as the third stroke.
    stroke(Kind::Stylus, scribble({110, 100}), scribbled + 5000, 6);
    EXPECT_EQ(page()->ink.size(), 3);
}

TEST_F(EditorStrokes, TheLineToolKeepsTwoPointsAtTheSnappedAngle) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    e.tools().setTool(Tool::line);
    QList<QPointF> drag;
    // A wavering drag, so the test also shows that none of the points on the way survive in the
    // line.
    for (int i = 0; i <= 30; ++i)
        drag << QPointF(100 + 7 * i, 300 + 3 * std::sin(i * 0.9) + i * 0.07);
    drag << QPointF(310, 302);  // about 0.55 degrees off the horizontal
    stroke(Kind::Stylus, drag, 1000);
    ASSERT_EQ(page()->ink.size(), 1);
    const InkPtr ink = page()->ink.last();
    ASSERT_EQ(ink->points.size(), 2);
    EXPECT_EQ(ink->pressures.size(), 2);
    // Unlike a freehand stroke, a line holds two points but a single nib, so code that walks nibs
    // by point index has to allow for the shorter list.
    EXPECT_EQ(ink->nibs.size(), 1);
    EXPECT_FALSE(ink->smooth());
    EXPECT_EQ(ink->points[0], QPointF(100, 300));
    EXPECT_NEAR(ink->points[1].y(), 300, 1e-9) << "the angle snapped to 0";
    // Snapping turns the line about its start and keeps its length. The drag covers (210, 2), so
    // the end lies hypot(210, 2), about 210.01, to the right of the start and not at x 310.
    EXPECT_NEAR(ink->points[1].x(), 100 + std::hypot(210, 2), 1e-9);

    // 40 degrees is left alone.
    const QPointF far = QPointF(100, 500) + 100 * QPointF(std::cos(qDegreesToRadians(40.0)), std::sin(qDegreesToRadians(40.0)));
    stroke(Kind::Stylus, line({100, 500}, far, 12), 3000);
    ASSERT_EQ(page()->ink.last()->points.size(), 2);
    EXPECT_NEAR(page()->ink.last()->points[1].x(), far.x(), 1e-9);
    EXPECT_NEAR(page()->ink.last()->points[1].y(), far.y(), 1e-9);

    // With object snapping the end lands on the end of a stroke nearby.
    e.tools().setTool(Tool::pen);
    stroke(Kind::Stylus, line({200, 700}, {300, 650}), 5000);
    // Read from the recorded ink instead of assuming (300, 650), because the snap target is the
    // point the stroke really ended with.
    const QPointF end = page()->ink.last()->points.last();
    NotesAppearance::instance().snapObjects = true;
    e.tools().setTool(Tool::line);
    // The pen lifts 4 units short of the target and 1 below it. The line is then less than half a
    // degree off the horizontal, so angle snapping alone would already give the right y; it is the
    // x check that proves the object snap.
    stroke(Kind::Stylus, line({100, end.y()}, end + QPointF(-4, 1), 6), 7000);
    ASSERT_EQ(page()->ink.last()->points.size(), 2);
    EXPECT_NEAR(page()->ink.last()->points[1].x(), end.x(), 1e-9);
    EXPECT_NEAR(page()->ink.last()->points[1].y(), end.y(), 1e-9);
}

TEST_F(EditorStrokes, WithGridSnappingOnALineEndLandsOnTheRuleAndOffItDoesNot) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    // The expected positions depend on both numbers: 800 holds 25 spacings of 32, and centring the
    // rules leaves half a spacing, 16, at either edge. If the defaults of a blank page change,
    // this stops the test before it gives a misleading result.
    ASSERT_EQ(page()->width, 800);
    ASSERT_EQ(page()->ruleSpacing, 32);
    e.tools().setTool(Tool::line);
    // The rules of an 800-wide page 32 apart lie at 16, 48, 80, ...
    NotesAppearance::instance().snapGrid = true;
    // The drag ends at x 40, which is 8 from the rule at 48 and 24 from the one at 16. It runs
    // level, so angle snapping has nothing to turn.
    stroke(Kind::Stylus, line({300, 614}, {40, 614}, 12), 1000);
    ASSERT_EQ(page()->ink.last()->points.size(), 2);
    EXPECT_NEAR(page()->ink.last()->points[1].x(), 48, 1e-9);

    // Turned off, the next line ends where the pen lifts.
    NotesAppearance::instance().snapGrid = false;
    stroke(Kind::Stylus, line({300, 614}, {40, 614}, 12), 3000);
    ASSERT_EQ(page()->ink.size(), 2);
    EXPECT_NEAR(page()->ink.last()->points[1].x(), 40, 1e-9);
}

// A snapped line turns and its end jumps from rule to rule while the pen moves, a frame
// painted after each move: none of the places it was drawn at stays on the screen, so once
// the line is undone nothing of it is left.
TEST_F(EditorStrokes, ASnappedLineLeavesNoTraceOfItsEarlierEnds) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    e.tools().setTool(Tool::line);
    NotesAppearance::instance().snapGrid = true;
    double ms = 1000;
    // Counts dark pixels over the whole canvas instead of looking in chosen places, since a
    // leftover could lie at any of the earlier ends. Only the difference from the count taken
    // before the line matters, so dark parts of the page itself do no harm.
    auto darkPixels = [this] {
        const QImage shot = canvas().grab().toImage().convertToFormat(QImage::Format_RGB32);
        int dark = 0;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x)
                if (qGray(shot.pixel(x, y)) < 120)
                    ++dark;
        return dark;
    };
    const int before = darkPixels();
    send(event(Kind::Stylus, Phase::Down, {300, 300}, ms));
    for (int i = 1; i <= 20; ++i) {
        send(event(Kind::Stylus, Phase::Move, {300.0 + 9 * i, 300.0 + 4 * i}, ms += 16));
        canvas().grab();
    }
    send(event(Kind::Stylus, Phase::Up, {480, 380}, ms += 16));
    ASSERT_EQ(page()->ink.size(), 1);
    canvas().grab();
    e.history(true);
    ASSERT_TRUE(page()->ink.isEmpty());
    // Work the undo has posted for later must run before the final picture, or it might still show
    // the state before that work.
    testing_support::drainPostedEvents();
    EXPECT_EQ(darkPixels(), before);
}

TEST_F(EditorStrokes, AHiddenOrLockedLayerRefusesEveryContactTool) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    // The notice asks the user to choose a layer that is shown and not locked. Its exact wording
    // is the key for counting, so a change of the text has to be made here too.
    const QString text = u"表示中でロックされていないレイヤーを選んでください。"_qs;
    double ms = 1000;
    int expected = 0;
    for (const bool hide : {false, true}) {
        DrawingLayer& layer = page()->drawingLayers.first();
        // Exactly one of the two obstacles holds in each round: first locked but visible, then
        // unlocked but hidden. Each must therefore be enough to refuse the contact on its own.
        layer.locked = !hide;
        layer.visible = !hide;
        for (const Tool tool : {Tool::pen, Tool::marker, Tool::eraser, Tool::select, Tool::line, Tool::text,
                                Tool::sticky}) {
            SCOPED_TRACE(qPrintable(toolName(tool) + (hide ? u" hidden"_qs : u" locked"_qs)));
            e.tools().setTool(tool);
            stroke(Kind::Stylus, line({100, 100}, {150, 120}, 3), ms);
            ms += 1000;
            ++expected;
            // The count runs on across all tools and both rounds. It must rise by exactly one per
            // contact, so the moves and the lift after a refused pen-down may not repeat the
            // notice.
            EXPECT_EQ(notices().count(text), expected);
            EXPECT_TRUE(page()->ink.isEmpty());
            EXPECT_TRUE(e.undoHistory().undoEntries().isEmpty());
            EXPECT_FALSE(e.pointerRouter().contactPointer());
            EXPECT_TRUE(e.selection().lassoPath().isEmpty());
            // A refused contact must leave nothing half begun: no captured pointer, no lasso path
            // and no first tap that a later touch could complete as a double tap.
            EXPECT_FALSE(e.pointerRouter().doubleTap().tapAnchor());
        }
    }
}

TEST_F(EditorStrokes, ACancelledStylusStrokeStaysAndACancelledFingerStrokeGoes) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    // A cancel ends this stroke the way a lift would: the ink is kept with its points and gets its
    // undo entry.
    stroke(Kind::Stylus, line({100, 100}, {200, 140}), 1000, 8, 1, 0.5, /*cancel=*/true);
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_GT(page()->ink.last()->points.size(), 2);
    EXPECT_EQ(inkEntries(), 1);
    EXPECT_FALSE(e.pointerRouter().contactPointer());
    EXPECT_EQ(e.pointerRouter().lastStrokeEnd(), page()->ink.last()->points.last()) << "committed as a pen-up";

    stroke(Kind::Touch, line({100, 300}, {200, 340}), 3000, 8, 2, 1, /*cancel=*/true);
    EXPECT_EQ(page()->ink.size(), 1) << "the finger's stroke is taken back";
    // The count is still that of the stylus stroke. Taking the finger's stroke back must remove
    // its entry as well, or the next undo would appear to do nothing.
    EXPECT_EQ(inkEntries(), 1) << "without an undo entry";
    EXPECT_FALSE(e.liveInk());

    // A stylus that did not travel is taken back too.
    stroke(Kind::Stylus, {QPointF(300, 300), QPointF(300.001, 300)}, 5000, 8, 3, 0.5, true);
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(inkEntries(), 1);
}

TEST_F(EditorStrokes, PenMovesGrowTheLiveStrokeInPlaceAndDropTinySteps) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    send(event(Kind::Stylus, Phase::Down, {100, 100}, 1000));
    // What the pen-down sets off runs after its event, as the program's loop runs it.
    testing_support::drainPostedEvents();
    ASSERT_TRUE(e.liveInk());
    EXPECT_EQ(e.pointerRouter().inkContact()->holdAnchor(), e.pointerRouter().inkContact()->rawPoints().first()) << "the shape hold waits from the pen-down";
    const InkPtr live = e.liveInk();
    LiveInkCache* cache = e.live().liveCache();
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(e.live().liveCache(), cache) << "one cache per live stroke";
    // Both counters are read after the posted work of the pen-down has run, so the differences
    // below belong to the moves alone.
    const int builds = e.buildCount();
    const int repaints = e.liveRepaint()->value();
    double ms = 1000;
    for (int i = 1; i <= 12; ++i)
        send(event(Kind::Stylus, Phase::Move, {100.0 + 5 * i, 100}, ms += 8));
    EXPECT_EQ(e.liveInk(), live) << "the same stroke object grows";
    EXPECT_EQ(e.buildCount(), builds);
    // Each accepted move raises the repaint counter by one while the build count stands still: the
    // live stroke is redrawn without rebuilding the editor around it.
    EXPECT_EQ(e.liveRepaint()->value(), repaints + 12);
    const qsizetype points = live->points.size();
    const qsizetype raw = e.pointerRouter().inkContact()->rawPoints().size();
    const QPointF last = live->points.last();
    // Steps from the stroke's own last point by 0.04 screen pixels, converted to page units, which
    // is just under the limit. The raw points, the stroke and the repaint counter must all stay as
    // they were.
    send(event(Kind::Stylus, Phase::Move, last + QPointF(0.04 / e.viewport().viewScale(), 0), ms += 8));
    EXPECT_EQ(live->points.size(), points);
    EXPECT_EQ(e.pointerRouter().inkContact()->rawPoints().size(), raw) << "a sample under 0.05 screen pixels is dropped before filtering";
    EXPECT_EQ(e.liveRepaint()->value(), repaints + 12) << "a dropped sample repaints nothing";
    EXPECT_EQ(live->points.size(), live->pressures.size());
    EXPECT_TRUE(InkActivity::instance()->busy()) << "the editor writes";
    send(event(Kind::Stylus, Phase::Up, {160, 100}, ms += 8));
    EXPECT_EQ(e.live().liveCache(), nullptr) << "no cache without a live stroke";
    send(event(Kind::Stylus, Phase::Down, {100, 300}, ms += 500, 2));
    ASSERT_TRUE(e.liveInk());
    EXPECT_NE(e.liveInk(), live);
    EXPECT_EQ(e.live().liveCache()->ink(), nullptr) << "a fresh cache for the new stroke";
    send(event(Kind::Stylus, Phase::Up, {100, 300}, ms += 8, 2));
}

// The shape hold's resting point moves only when the pen leaves it by 3 screen pixels or
// more; a held shape stays held when the hold stops, and the next stroke starts clean.
TEST_F(EditorStrokes, TheShapeHoldsRestingPointMovesOnlyWithThePenAndTheNextStrokeStartsClean) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    // The length of one screen pixel in page units; the hold's limit is measured on the screen.
    const double pixel = 1 / e.viewport().viewScale();
    send(event(Kind::Stylus, Phase::Down, {100, 100}, 1000));
    InkContact* ink = e.pointerRouter().inkContact();
    ASSERT_TRUE(ink && ink->holdAnchor());
    // Copied by value, because the anchor itself moves later in the test.
    const QPointF rest = *ink->holdAnchor();
    EXPECT_TRUE(ink->holdWaiting());
    send(event(Kind::Stylus, Phase::Move, rest + QPointF(2 * pixel, 0), 1008));
    EXPECT_EQ(ink->holdAnchor(), rest) << "two screen pixels: still resting";
    // This sample is 4 pixels from the anchor but only 2 from the sample before it. The rest
    // starts again all the same, so the distance is taken from the anchor, and slow drift in small
    // steps adds up.
    send(event(Kind::Stylus, Phase::Move, rest + QPointF(4 * pixel, 0), 1016));
    EXPECT_EQ(ink->holdAnchor(), ink->rawPoints().last()) << "four screen pixels: the rest starts again there";
    EXPECT_NE(ink->holdAnchor(), rest);

    // Sets the held state by hand instead of waiting for the hold to run out. stopHold() then has
    // to clear the anchor and the waiting but leave this flag alone.
    ink->setShapeHeld(true);
    ink->stopHold();
    EXPECT_FALSE(ink->holdAnchor());
    EXPECT_FALSE(ink->holdWaiting());
    EXPECT_TRUE(ink->shapeHeld()) << "a held shape stays held until its stroke ends";
    send(event(Kind::Stylus, Phase::Up, rest + QPointF(4 * pixel, 0), 1024));

    send(event(Kind::Stylus, Phase::Down, {100, 300}, 1600, 2));
    // The first contact ended with its lift, so the router is asked again and the old pointer is
    // not used any more.
    InkContact* next = e.pointerRouter().inkContact();
    ASSERT_TRUE(next);
    EXPECT_FALSE(next->shapeHeld());
    EXPECT_EQ(next->holdAnchor(), next->rawPoints().first());
    send(event(Kind::Stylus, Phase::Up, {100, 300}, 1608, 2));
}

TEST_F(EditorStrokes, ALassoSelectsWhatItEnclosesAndHandsOverToTheHand) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    stroke(Kind::Stylus, line({100, 100}, {140, 110}), 1000);
    stroke(Kind::Stylus, line({400, 400}, {440, 410}), 2000);
    ASSERT_EQ(page()->ink.size(), 2);
    e.tools().setTool(Tool::select);
    // A single point selects nothing and keeps the select tool.
    stroke(Kind::Stylus, {QPointF(300, 300)}, 3000);
    EXPECT_TRUE(e.selection().selectedInks().isEmpty());
    EXPECT_EQ(e.tools().tool(), Tool::select);
    const int entries = int(e.undoHistory().undoEntries().size());
    // The square from 80 to 200 holds the first stroke and stays clear of the second at 400. The
    // selection names strokes by their index in page()->ink, hence the 0.
    stroke(Kind::Stylus, {QPointF(80, 80), QPointF(200, 80), QPointF(200, 200), QPointF(80, 200)}, 4000);
    EXPECT_EQ(e.selection().selectedInks(), QSet<int>{0});
    EXPECT_EQ(e.tools().tool(), Tool::hand);
    ASSERT_TRUE(e.selection().selectionRect());
    EXPECT_TRUE(e.selection().selectionRect()->contains(QPointF(120, 105)));
    EXPECT_EQ(int(e.undoHistory().undoEntries().size()), entries) << "a lasso records no undo entry";

    // Dragging the selection belongs to its frame: EditorSelectionInputTest.
}

TEST_F(EditorStrokes, AStylusOnlyFingerPansTheView) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    NotesAppearance::instance().stylusOnly = true;
    const QTransform start = e.viewport().viewTransform()->value();
    send(event(Kind::Touch, Phase::Down, {300, 300}, 1000));
    EXPECT_TRUE(e.pointerRouter().panning());
    series::PointerEvent move = event(Kind::Touch, Phase::Move, {300, 300}, 1010);
    // Only the screen position is moved; the page position stays at (300, 300). The pan has to
    // follow the screen, because page coordinates shift under the finger as the view moves.
    move.screenPosition += QPointF(40, -25);
    send(move);
    // At zoom 1 the view scrolls along the strip only.
    EXPECT_EQ(e.viewport().viewTransform()->value(), start * QTransform::fromTranslate(0, -25));
    EXPECT_TRUE(e.pointerRouter().viewGestures().panned());
    move.phase = Phase::Up;
    send(move);
    EXPECT_FALSE(e.pointerRouter().panning());
    EXPECT_FALSE(e.pointerRouter().contactPointer());
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_TRUE(e.undoHistory().undoEntries().isEmpty());
}

TEST_F(EditorStrokes, APointerDownPansWithTheHandOrAFingerWhileOnlyTheStylusWrites) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    struct Case {
        const char* name;
        Tool tool;
        bool laser;
        bool stylusOnly;
        Kind kind;
        bool pans;
    };
    // Each row gives the tool, the laser, the stylus-only setting, the pointer kind and whether
    // the contact pans. The hand pans with the laser on or off, while stylus-only affects fingers
    // and leaves the pen writing.
    const Case cases[] = {
        {"the hand's pen", Tool::hand, false, false, Kind::Stylus, true},
        {"the hand's pen with the laser on", Tool::hand, true, false, Kind::Stylus, true},
        {"the hand's finger with the laser on", Tool::hand, true, false, Kind::Touch, true},
        {"a finger while only the stylus writes", Tool::eraser, false, true, Kind::Touch, true},
        {"the pen while only the stylus writes", Tool::pen, false, true, Kind::Stylus, false},
        {"a finger of the pen", Tool::pen, false, false, Kind::Touch, false},
        {"the laser's pen", Tool::pen, true, false, Kind::Stylus, false},
    };
    double ms = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        e.tools().setTool(c.tool);
        e.tools().setLaserOn(c.laser);
        e.setStylusOnly(c.stylusOnly);
        send(event(c.kind, Phase::Down, {300, 300}, ms += 1000));
        // The pointer is claimed in either case. What differs is the next two checks: a pan has no
        // contact object, and a contact does not pan, so code reading contact() must expect null
        // while a pointer is down.
        EXPECT_TRUE(e.pointerRouter().contactPointer());
        EXPECT_EQ(e.pointerRouter().panning(), c.pans);
        EXPECT_EQ(e.pointerRouter().contact() != nullptr, !c.pans);
        send(event(c.kind, Phase::Up, {300, 300}, ms += 8));
        EXPECT_FALSE(e.pointerRouter().contactPointer());
    }
}

TEST_F(EditorStrokes, APenTapOnAStickyNoteOpensItWithoutADot) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    auto note = std::make_shared<NoteText>(u""_qs, 0xFF000000, 200, 200,
                                           NoteTextOptions{.z = 5, .width = 160, .height = 160, .sticky = true});
    page()->texts.append(note);
    // A pen-down clears the redo list, but a tap that opens a note has to give it back. This entry
    // is the marker that shows whether that happened.
    const EditorUndoEntry kept = std::make_shared<NotePage>();
    e.undoHistory().setEntriesForTesting(e.undoHistory().undoEntries(), {kept});

    // Held too long (300 ms): an ordinary dot on the note.
    stroke(Kind::Stylus, {QPointF(250, 250)}, 1000, 300);
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_FALSE(e.textEdit().editedText());
    // The copy of the lists the tap held goes with its contact, tap or not.
    EXPECT_FALSE(e.undoHistory().hasMark(EditorHistory::Mark::stickyTap));
    e.history(true);
    ASSERT_TRUE(page()->ink.isEmpty());
    // The undo just made has changed the redo list, so it is set back to the one marker entry
    // before the real tap.
    e.undoHistory().setEntriesForTesting(e.undoHistory().undoEntries(), {kept});

    // A short tap: no dot, the note is edited, the hand tool chosen, the redo list kept.
    stroke(Kind::Stylus, {QPointF(250, 250), QPointF(251, 250)}, 3000, 40);
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_EQ(e.textEdit().editedText(), note);
    EXPECT_EQ(e.tools().tool(), Tool::hand);
    ASSERT_EQ(e.undoHistory().redoEntries().size(), 1);
    // Compares the pointers: the redo list must hold the very same entry again, not an equal copy.
    EXPECT_TRUE(std::get<std::shared_ptr<NotePage>>(e.undoHistory().redoEntries()[0]) == std::get<std::shared_ptr<NotePage>>(kept));
    EXPECT_TRUE(e.undoHistory().undoEntries().isEmpty());
    EXPECT_FALSE(e.undoHistory().hasMark(EditorHistory::Mark::stickyTap));
    EXPECT_TRUE(e.canvas()->skipNextTap());

    // Off the note's rotated box (a quarter turn leaves the square where it is; the
    // half-open edge does not count) nothing is opened.
    e.textEdit().setEditedText(nullptr);
    e.tools().setTool(Tool::pen);
    note->angle = M_PI / 4;
    // Seen from the note's centre (280, 280) the point is 75 off on both axes, inside the half
    // side of 80 while the note is upright. Along the diagonal it is about 106 away, and the 45
    // degree turn makes that diagonal an axis of the box, so the pen now misses it.
    stroke(Kind::Stylus, {QPointF(205, 205)}, 5000, 40);
    EXPECT_FALSE(e.textEdit().editedText());
    EXPECT_EQ(page()->ink.size(), 1);

    // Another tool chosen while the pen is down makes the lift no tap.
    note->angle = 0;
    // Still and only 40 ms long, so by place and time this would be a tap. The tool change in
    // between is the one thing that rules it out.
    send(event(Kind::Stylus, Phase::Down, {250, 250}, 7000));
    e.tools().setTool(Tool::select);
    send(event(Kind::Stylus, Phase::Up, {250, 250}, 7040));
    EXPECT_FALSE(e.textEdit().editedText());

    // A pen-down on the note cancelled before it moves lets go of the lists too.
    e.tools().setTool(Tool::pen);
    // Counted afresh, so this part does not depend on what the interrupted tap above left on the
    // page.
    const qsizetype inks = page()->ink.size();
    send(event(Kind::Stylus, Phase::Down, {250, 250}, 9000));
    ASSERT_TRUE(e.undoHistory().hasMark(EditorHistory::Mark::stickyTap));
    send(event(Kind::Stylus, Phase::Cancel, {250, 250}, 9020));
    EXPECT_FALSE(e.undoHistory().hasMark(EditorHistory::Mark::stickyTap));
    EXPECT_EQ(page()->ink.size(), inks) << "the cancelled dot goes";
}

// A page without objects has no sticky note to look for under the pen; once it gains one,
// a pen tap on the note opens it.
TEST_F(EditorStrokes, APageThatGainsAStickyNoteAfterAStrokeOpensItOnAPenTap) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    stroke(Kind::Stylus, line({100, 120}, {160, 120}), 1000);
    ASSERT_EQ(page()->ink.size(), 1);
    auto note = std::make_shared<NoteText>(u""_qs, 0xFF000000, 200, 200,
                                           NoteTextOptions{.z = 5, .width = 160, .height = 160, .sticky = true});
    // The note goes straight into the page's list after a stroke has already been written. An
    // answer remembered from that stroke, that there is nothing to open here, would be out of
    // date, so the next pen-down has to see the new note.
    page()->texts.append(note);
    stroke(Kind::Stylus, {QPointF(250, 250), QPointF(251, 250)}, 3000, 40);
    EXPECT_EQ(page()->ink.size(), 1) << "no dot";
    EXPECT_EQ(e.textEdit().editedText(), note);
}

TEST_F(EditorStrokes, AFingerPanScribblesStrokesOutWhenAllowed) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    const double end = stroke(Kind::Stylus, line({100, 120}, {160, 120}), 1000);
    ASSERT_EQ(page()->ink.size(), 1);
    e.tools().setTool(Tool::hand);
    const QTransform start = e.viewport().viewTransform()->value();
    // A pan trace follows the pointer in page units from where it went down.
    auto pan = [&](double ms) {
        const QList<QPointF> path = scribble({110, 100});
        series::PointerEvent ev = event(Kind::Touch, Phase::Down, path.first(), ms, 7);
        const QPointF origin = ev.screenPosition;
        send(ev);
        for (const QPointF p : path) {
            ev.phase = Phase::Move;
            ev.timestamp += 6000;
            ev.screenPosition = origin + (p - path.first()) * e.viewport().viewScale();
            send(ev);
        }
        ev.phase = Phase::Up;
        send(ev);
        return ev.timestamp / 1000.0;
    };
    // Right after the pen lifted: only a pan.
    const double panned = pan(end + 100);
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_TRUE(e.undoHistory().undoEntries().size() == 1);
    // Later: the stroke is scratched out, undoably, and the view goes back.
    e.viewport().viewTransform()->setValue(start);
    pan(panned + 1000);
    EXPECT_TRUE(page()->ink.isEmpty());
    // The stroke's own entry and the one for scratching it out. The pan itself adds none.
    EXPECT_EQ(e.undoHistory().undoEntries().size(), 2);
    EXPECT_EQ(e.viewport().viewTransform()->value(), start);
    EXPECT_FALSE(e.pointerRouter().panning());
}

TEST_F(EditorStrokes, TheWritingFlagCountsStrokesErasersAndLassosButNotPans) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    struct Case {
        Tool tool;
        Kind kind;
        bool stylusOnly;
        bool writes;
    };
    double ms = 1000;
    for (const Case c : {Case{Tool::pen, Kind::Stylus, false, true}, Case{Tool::eraser, Kind::Stylus, false, true},
                         Case{Tool::select, Kind::Stylus, false, true}, Case{Tool::hand, Kind::Stylus, false, false},
                         Case{Tool::pen, Kind::Touch, true, false}}) {
        SCOPED_TRACE(qPrintable(toolName(c.tool)));
        e.tools().setTool(c.tool);
        // Gives each round an empty selection, whatever the lasso round left behind.
        e.selection().clear();
        NotesAppearance::instance().stylusOnly = c.stylusOnly;
        // The flag follows in the pass after each pen-down and lift.
        send(event(c.kind, Phase::Down, {300, 300}, ms += 1000));
        // Delivers only what was posted to the editor itself, which is where the flag is brought
        // up to date. Without this call the check after the move would still see the state from
        // before the pen-down.
        QCoreApplication::sendPostedEvents(&e);
        send(event(c.kind, Phase::Move, {320, 310}, ms += 8));
        EXPECT_TRUE(e.pointerRouter().contactPointer());
        EXPECT_EQ(e.live().inkActivityReported(), c.writes);
        send(event(c.kind, Phase::Up, {320, 310}, ms += 8));
        QCoreApplication::sendPostedEvents(&e);
        EXPECT_FALSE(e.live().inkActivityReported());
    }
    // A cross-page contact counts; nothing counts while the application is in the background.
    e.crossPage().setCrossPagePointerForTesting(9);
    e.live().syncInkActivity();
    EXPECT_TRUE(e.live().inkActivityReported());
    // The cross-page pointer is still set here, so the background state alone must be what
    // switches the flag off.
    series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::paused);
    e.live().syncInkActivity();
    EXPECT_FALSE(e.live().inkActivityReported());
    // The lifecycle object is shared, so it has to be returned to the resumed state for whatever
    // runs next. The pointer is cleared before the last sync; the other way round the editor would
    // report writing again.
    series::SeriesAppLifecycle::instance()->simulate(series::AppLifecycleState::resumed);
    e.crossPage().setCrossPagePointerForTesting(std::nullopt);
    e.live().syncInkActivity();
}

TEST_F(EditorStrokes, RestoreInkHistoryTakesAContactBackFromEitherKindOfEntry) {
    open(blankNotebook());
    EditorScreenState& e = editor();
    stroke(Kind::Stylus, line({100, 100}, {200, 100}), 1000);
    // A copy of the page with one stroke on it, used further down as the older kind of undo entry
    // that holds a whole page.
    const NotePagePtr before = page()->copy();
    stroke(Kind::Stylus, line({100, 200}, {200, 200}), 2000);
    ASSERT_EQ(page()->ink.size(), 2);
    // An ink record undoes just its own change: the second stroke goes and the first stays.
    e.document().restoreInkHistory(e.undoHistory().undoEntries().last());
    EXPECT_EQ(page()->ink.size(), 1);
    EXPECT_FALSE(e.undoHistory().inkRecord());
    stroke(Kind::Stylus, line({100, 300}, {200, 300}), 3000);
    e.document().restoreInkHistory(EditorUndoEntry(before));
    ASSERT_EQ(page()->ink.size(), 1);
    // If the page shared the stroke objects with the entry, a later change to a stroke on the page
    // would also change the saved state.
    EXPECT_NE(page()->ink[0], before->ink[0]) << "the page gets copies, the entry keeps its strokes";
    EXPECT_EQ(page()->ink[0]->points.items(), before->ink[0]->points.items());
}

// A recording session that is always recording and logs what it is asked to play.
class RecordingLog final : public EditorRecording {
public:
    bool recording() const override { return true; }
    // The id and the elapsed time are fixed, so the test can compare the stamp on a new stroke
    // with exact values.
    std::optional<QString> recordingId() const override { return u"rec-1"_qs; }
    std::optional<qint64> elapsedMs() const override { return 4200; }
    void visitPage(const QString& pageId) override { visits << pageId; }
    // The two ways of playing leave different marks: a stroke logs its bare audio id, a reference
    // logs the id, an @ and the milliseconds. The order and the route can then be checked in one
    // list.
    void playInk(const Ink& ink) override { played << ink.audioId().value_or(QString()); }
    void playReference(const QString& audioId, qint64 ms) override {
        played << audioId + u"@"_qs + QString::number(ms);
    }
    QFuture<bool> finish() override { return QtFuture::makeReadyFuture(true); }
    void dispose() override {}
    QStringList visits;
    QStringList played;
};

TEST_F(EditorStrokes, StrokesCarryTheRecordingAndAudioReviewPlaysInsteadOfWriting) {
    RecordingLog* session = nullptr;
    // Has to be in place before open(), since the session is made while the editor opens. The
    // editor receives the ownership; session is only a look inside and is valid as long as that
    // editor keeps it.
    EditorRecording::setFactory([&](const NotebookPtr&, Library*, EditorRecording::Callbacks) {
        auto made = std::make_unique<RecordingLog>();
        session = made.get();
        return made;
    });
    open(blankNotebook());
    // Takes the factory out again at once. It captures a local variable by reference, so a call
    // after this test has ended would write to a variable that no longer exists.
    EditorRecording::setFactory({});
    ASSERT_TRUE(session);
    EditorScreenState& e = editor();
    const double end = stroke(Kind::Stylus, line({100, 100}, {200, 100}), 1000);
    ASSERT_EQ(page()->ink.size(), 1);
    EXPECT_EQ(page()->ink[0]->audioId(), u"rec-1"_qs);
    EXPECT_EQ(page()->ink[0]->audioMs(), 4200);
    EXPECT_EQ(session->visits, QStringList{page()->id});

    page()->texts.append(std::make_shared<NoteText>(u"メモ"_qs, 0xFF000000, 300, 300,
                                                    NoteTextOptions{.audioId = u"rec-0"_qs, .audioMs = 1500,
                                                                    .width = 100, .height = 50}));
    e.chromeState().setAudioReview(true);
    // The tap lies 2 units below the stroke at y 100, so it need not hit the line exactly. The
    // finger tap after it falls inside the text box, which spans 300 to 400 across and 300 to 350
    // down.
    stroke(Kind::Stylus, {QPointF(150, 102)}, end + 1000);
    stroke(Kind::Touch, {QPointF(350, 320)}, end + 2000);
    stroke(Kind::Mouse, {QPointF(150, 102)}, end + 3000);  // a mouse writes, it does not play
    EXPECT_EQ(session->played, (QStringList{u"rec-1"_qs, u"rec-0@1500"_qs}));
    EXPECT_EQ(page()->ink.size(), 2);
    // The first stroke and the mouse's dot. The text was appended to the page directly and the two
    // played taps recorded nothing, so neither adds an entry.
    EXPECT_EQ(e.undoHistory().undoEntries().size(), 2);
}

TEST(NoteAngleSnap, SnapsWithinTwoAndAHalfDegreesOfThirtyOrFortyFive) {
    struct Case {
        double in, out;
    };
    // Targets are the multiples of 30 and of 45. The limit itself still snaps (2.5 gives 0) and
    // 2.6 does not; 37.5 is 7.5 from both neighbours and stays. Negative angles snap likewise, and
    // -181 becomes -180, not 180, so the result is not wrapped into another turn.
    for (const Case c : {Case{44, 45}, Case{31, 30}, Case{2.5, 0}, Case{2.6, 2.6}, Case{37.5, 37.5},
                         Case{-89, -90}, Case{133, 135}, Case{178, 180}, Case{-181, -180}}) {
        SCOPED_TRACE(c.in);
        EXPECT_NEAR(qRadiansToDegrees(snapNoteAngle(qDegreesToRadians(c.in))), c.out, 1e-9);
    }
}

}  // namespace
