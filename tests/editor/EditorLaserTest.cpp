// The laser pointer: its trails (the trail node with a manual clock), the dock's laser
// slot on the editor, the laser's contact and its settings card.

#include "EditorInputFixture.h"

#include "editor/EditorTools.h"
#include "editor/LaserContact.h"
#include "editor/LaserTrail.h"
#include "editor/PenDockCards.h"

#include <QImage>
#include <QPainter>

#include <cmath>

using namespace notes;

namespace {

// Checks the laser pointer from the bottom up: trails driven by hand, then a contact that feeds a
// trail, the settings card, and at last the laser inside a whole editor. A trail's stroke runs
// through down, add and up, and tick() drops it once its fade has run out, so the trail tests set
// the clock first and tick after. That clock reads the struct's own counter through this, so a
// ManualTrail must stay where it was built. The editor tests take their trail from the canvas
// instead.
struct ManualTrail {
    qint64 now = 1000;
    LaserTrail trail;
    ManualTrail() { trail.setClockForTesting([this] { return now; }); }
};

// Gives count + 1 points, 49 by default: the last lies at the angle 2 pi, on top of the first, so
// the outline is closed.
QList<QPointF> circle(QPointF centre, double radius, int count = 48) {
    QList<QPointF> points;
    for (int i = 0; i <= count; ++i) {
        const double a = 2 * M_PI * i / count;
        points << centre + QPointF(std::cos(a), std::sin(a)) * radius;
    }
    return points;
}

// The fade falls evenly over 300 ms from the lift: 150 ms leaves 0.5, 299 ms leaves 1/300, and at
// 300 ms the tick removes the stroke.
TEST(LaserTrailTest, ATapLeavesADotGoneAfterTheFade) {
    ManualTrail m;
    m.trail.down(QPointF(50, 50), 0.5);
    m.trail.up();
    ASSERT_EQ(m.trail.strokes().size(), 1);
    EXPECT_EQ(m.trail.strokes().first().count, 1);
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        m.trail.paint(painter, {});
    }
    EXPECT_GT(qAlpha(image.pixel(50, 50)), 200) << "a dot of the stroke's width";
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    struct Step {
        qint64 after;
        double fade;
        bool gone;
    } steps[] = {{0, 1.0, false}, {150, 0.5, false}, {299, 1 / 300.0, false}, {300, 0, true}};
    const qint64 lifted = m.now;
    for (const Step& s : steps) {
        // Each time is counted from the lift, so the steps do not add up.
        m.now = lifted + s.after;
        // The fade is read before tick(), since the tick at 300 ms takes the stroke away. The test
        // for an empty list keeps first() from being called without a stroke.
        if (!m.trail.strokes().isEmpty()) {
            EXPECT_NEAR(m.trail.fadeOf(m.trail.strokes().first()), s.fade, 1e-9) << s.after;
        }
        m.trail.tick();
        EXPECT_EQ(m.trail.strokes().isEmpty(), s.gone) << s.after;
    }
}

// A down during a stroke neither starts another one nor adds its point: the count stays at the 2
// points of the first down and the add.
TEST(LaserTrailTest, ASecondPointerIsIgnoredWhileDrawing) {
    ManualTrail m;
    m.trail.down(QPointF(10, 10), 0.5);
    m.trail.add(QPointF(20, 10));
    m.trail.down(QPointF(80, 80), 0.5);
    EXPECT_EQ(m.trail.strokes().size(), 1);
    EXPECT_EQ(m.trail.strokes().first().count, 2);
    EXPECT_EQ(m.trail.strokes().first().first, QPointF(10, 10));
}

// The expected widths fit width * (1 + 1.5 * sensitivity * (pressure - 0.5)). For 0.5 and full
// pressure that is 4 * (1 + 0.375) = 5.5. Sensitivity 0 or pressure 0.5 leaves the width as set.
TEST(LaserTrailTest, WidthFollowsPressureBySensitivity) {
    struct Case {
        double sensitivity;
        double pressure;
        double width;
    } cases[] = {{0, 0, 4}, {0, 1, 4}, {1, 0, 1}, {1, 1, 7}, {1, 0.5, 4}, {0.5, 1, 5.5}};
    for (const Case& c : cases) {
        // A fresh trail for each case, because a second down on a trail still being drawn would be
        // ignored.
        ManualTrail m;
        m.trail.setLook({.color = 0xFFFF1744, .width = 4, .sensitivity = c.sensitivity});
        m.trail.down(QPointF(0, 0), c.pressure);
        EXPECT_DOUBLE_EQ(m.trail.strokes().first().width, c.width) << c.sensitivity << " " << c.pressure;
    }
}

TEST(LaserTrailTest, RestingTurnsARoughCircleIntoAnEllipse) {
    ManualTrail m;
    const QList<QPointF> points = circle(QPointF(200, 200), 80);
    m.trail.down(points.first(), 0.5);
    // Both offsets are -1, 0 or 1 and always equal, as 7 leaves the remainder 1 when divided by 3.
    // So each point moves a little along the diagonal, enough to make the circle uneven.
    for (qsizetype i = 1; i < points.size(); ++i)
        m.trail.add(points[i] + QPointF(i % 3 - 1, (i * 7) % 3 - 1));
    // Triggers the hold at once, with the pointer still down, so the test need not wait for it.
    // The 49 points sent are then replaced by the 97 of the shape.
    m.trail.fireHold();
    ASSERT_TRUE(m.trail.shaped());
    EXPECT_EQ(m.trail.strokes().first().count, 97);
    // Moving on does not extend it; lifting fades it.
    m.trail.add(QPointF(400, 400));
    EXPECT_EQ(m.trail.strokes().first().count, 97);
    m.trail.up();
    m.now += 300;
    m.trail.tick();
    EXPECT_TRUE(m.trail.strokes().isEmpty());
}

TEST(LaserTrailTest, OnlyTheNewSegmentRepaints) {
    ManualTrail m;
    m.trail.down(QPointF(0, 0), 0.5);
    for (int i = 1; i < 500; ++i)
        m.trail.add(QPointF(i, (i % 2) * 3));
    m.trail.add(QPointF(500, 0));
    const QRectF dirty = m.trail.lastDirty();
    // The trail is 500 wide by now, but the last add only joins (499, 3) to (500, 0). A width
    // under 40 leaves room for the stroke's width and glow, not for the whole trail.
    EXPECT_LT(dirty.width(), 40);
    EXPECT_GT(dirty.right(), 499);
}

TEST(LaserTrailTest, TheGlowIsBlurredAndOnlyNearTheNewSegment) {
    // A long trail and a short one: the last sample blurs a window of the same size.
    qint64 blurred[2] = {};
    for (const int count : {20, 2000}) {
        ManualTrail m;
        m.trail.setLook({.color = 0xFFFF1744, .width = 4, .sensitivity = 0});
        m.trail.down(QPointF(0, 100), 0.5);
        for (int i = 1; i < count; ++i)
            m.trail.add(QPointF(i * 2, 100));
        m.trail.add(QPointF(count * 2, 100));
        // The comparison serves as the index: the short trail fills slot 0, the long one slot 1.
        // Samples lie 2 apart in both, so their last segments are alike and the areas can be
        // compared.
        blurred[count == 2000] = m.trail.strokes().first().glow->lastBlurredArea();
    }
    EXPECT_EQ(blurred[0], blurred[1]);

    // Across the trail the glow falls off softly, past the glow stroke's own edge (3.2
    // from the middle), and is gone beyond three sigma (sigma 2.2).
    ManualTrail m;
    m.trail.down(QPointF(10, 100), 0.5);
    for (int x = 12; x <= 200; x += 2)
        m.trail.add(QPointF(x, 100));
    const LaserGlow& glow = *m.trail.strokes().first().glow;
    // Sampled at x = 100, well inside the trail from 10 to 200, so its ends do not affect the
    // values.
    QList<int> across;
    for (const int dy : {0, 2, 4, 6, 8, 14})
        across << glow.coverageAt(QPoint(100, 100 + dy));
    EXPECT_GT(across[0], 180);
    EXPECT_LT(across[0], 256);
    // Each value must be lower than the one before until 0 is reached. After a 0 the added 1 lets
    // another 0 pass.
    for (qsizetype i = 1; i < across.size(); ++i)
        EXPECT_LT(across[i], across[i - 1] + (across[i - 1] == 0)) << i;
    // This sample lies 4 from the middle, so past the edge at 3.2.
    EXPECT_GT(across[2], 0) << "beyond the stroke's edge the blur still glows";
    // The glow's reach is 3.2 + 3 * 2.2 = 9.8, and this sample lies 14 away.
    EXPECT_EQ(across.last(), 0);
    // Painted: the glow shows beside the core, fainter than it, and fades with the trail.
    QImage image(220, 200, QImage::Format_ARGB32_Premultiplied);
    // Clears the image before painting, so that each call shows the trail at the present clock
    // time and nothing of an earlier call.
    const auto alphaAt = [&](QPoint at) {
        image.fill(Qt::transparent);
        QPainter painter(&image);
        m.trail.paint(painter, {});
        painter.end();
        return qAlpha(image.pixel(at));
    };
    const int beside = alphaAt(QPoint(100, 104));
    EXPECT_GT(beside, 0);
    EXPECT_LT(beside, alphaAt(QPoint(100, 100)));
    m.trail.up();
    // Half of the fade. No tick runs here: painting itself works out the fade from the clock.
    m.now += 150;
    EXPECT_LT(alphaAt(QPoint(100, 104)), beside);
}

// With width 4 and sensitivity 1, a stylus gives 7 at full pressure and 1 at none. Mouse and touch
// give 4 whatever pressure they report.
TEST(LaserContactTest, TheTrailFollowsThePointerInTheAreaWithTheToolsLookAndTheDownsPressure) {
    struct Case {
        series::PointerKind kind;  // of the pointer-down
        double pressure;           // over a range of 0..1
        double width;
    } cases[] = {{series::PointerKind::Stylus, 1.0, 7},
                 {series::PointerKind::Stylus, 0.0, 1},
                 {series::PointerKind::Stylus, 1.5, 7},  // beyond the range: the range's end
                 {series::PointerKind::Mouse, 1.0, 4},   // a mouse or finger counts with the middle
                 {series::PointerKind::Touch, 0.0, 4}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << int(c.kind) << " at " << c.pressure);
        ManualTrail m;
        EditorTools tools;
        // The function refers to m, so m has to outlive the tools and the contact; declared first,
        // it is destroyed last.
        tools.setTrailSource([&m] { return &m.trail; });
        tools.setLaser(0xFF00C853, 4, 1.0);
        const PointerSample down{.point = QPointF(10, 20),
                                 .kind = c.kind,
                                 .phase = series::PointerPhase::Down,
                                 .pressure = c.pressure,
                                 .pressureMin = 0,
                                 .pressureMax = 1};
        // Building the contact already starts the stroke: its first point and its width come from
        // the down sample. The later samples set no pressure and leave the width alone.
        LaserContact laser(LaserContactView{.tools = tools, .pageScale = [] { return 2.0; }},
                           ContactStart{.point = QPointF(10, 20), .sample = down});
        laser.move(PointerSample{.point = QPointF(30, 20)});
        EXPECT_TRUE(m.trail.drawing());
        laser.up(PointerSample{.point = QPointF(30, 20), .phase = series::PointerPhase::Up});
        EXPECT_FALSE(m.trail.drawing()) << "the lift lets the trail fade";
        ASSERT_EQ(m.trail.strokes().size(), 1);
        const LaserTrail::Stroke& trail = m.trail.strokes().first();
        EXPECT_EQ(trail.first, QPointF(20, 40)) << "page points scaled into the pages' area";
        // The down and the move. The lift, at the same place as the move, adds no third point.
        EXPECT_EQ(trail.count, 2);
        EXPECT_DOUBLE_EQ(trail.width, c.width);
        EXPECT_EQ(m.trail.look().color, 0xFF00C853u);
    }

    // A stylus without a pressure range counts with the middle too.
    EXPECT_EQ(LaserContact::pressureOf(PointerSample{.kind = series::PointerKind::Stylus, .pressure = 3}), 0.5);

    // Without a trail node the contact does nothing.
    EditorTools bare;
    LaserContact laser(LaserContactView{.tools = bare, .pageScale = [] { return 1.0; }},
                       ContactStart{.point = QPointF(1, 1)});
    laser.move(PointerSample{.point = QPointF(2, 2)});
    laser.up(PointerSample{.point = QPointF(2, 2), .phase = series::PointerPhase::Up});
}

// width() on the card is the pointer's width, not the widget's, which was just set to 340. The
// tests start 0.05 short of each end, 20 and 1, and click twice to show that the value stops
// there.
TEST(LaserSettingsCardTest, WidthButtonsStopAtTheirEndsAndSavedColoursAreOpaque) {
    QList<std::tuple<quint32, double, double>> changes;
    LaserSettingsCard::Inputs inputs;
    inputs.color = 0x80FF1744;
    inputs.width = 19.95;
    inputs.onChange = [&](quint32 c, double w, double s) { changes.append({c, w, s}); };
    LaserSettingsCard card(inputs);
    card.resize(340, 600);
    auto* thicker = card.findChild<QAbstractButton*>(QStringLiteral("laser-thicker"));
    auto* thinner = card.findChild<QAbstractButton*>(QStringLiteral("laser-thinner"));
    ASSERT_TRUE(thicker && thinner);
    thicker->click();
    thicker->click();
    EXPECT_EQ(card.width(), 20.0);
    card.setWidth(1.05);
    thinner->click();
    thinner->click();
    EXPECT_EQ(card.width(), 1.0);
    // The opacity stays at 10 % or more; a saved colour brings full opacity back.
    card.setOpacity(0.02);
    // The 2 % is raised to 10 %, and 0.1 * 255 = 25.5 is rounded to 26.
    EXPECT_EQ(qAlpha(card.color()), 26);
    card.chooseColor(0xFF00FF00);
    EXPECT_EQ(card.color(), 0xFF00FF00u);
    ASSERT_FALSE(changes.isEmpty());
    EXPECT_EQ(std::get<0>(changes.last()), 0xFF00FF00u);
    // A report carries the colour, width and sensitivity together, so a change of colour also
    // brings the present width.
    EXPECT_EQ(std::get<1>(changes.last()), 1.0);
}

// ---------------------------------------------------------------------------------------

class EditorLaserTest : public notes::testing::EditorInputFixture {};

// Switching on also moves the tool from the marker to the pen, yet isPenTool() is false while the
// laser is on.
TEST_F(EditorLaserTest, TheFirstTapSwitchesItOnAndTheTrailWritesNothing) {
    EditorScreenState& state = open(blankNotebook());
    state.tools().setTool(Tool::marker);
    state.laserDockTap();
    EXPECT_TRUE(state.tools().laserOn());
    EXPECT_EQ(state.tools().tool(), Tool::pen);
    EXPECT_FALSE(state.isPenTool());
    LaserTrail* trail = canvas().laserTrail();
    ASSERT_TRUE(trail);

    // Both counts are taken after the switch, so a difference later could only come from the
    // stroke.
    const qsizetype undo = state.undoHistory().undoEntries().size();
    const qsizetype ink = page()->ink.size();
    const double end = stroke(Kind::Stylus, line(QPointF(100, 100), QPointF(300, 200)), 1000);
    (void)end;
    ASSERT_EQ(trail->strokes().size(), 1);
    EXPECT_EQ(trail->strokes().first().count, 11);
    EXPECT_TRUE(trail->strokes().first().endTime.has_value());
    EXPECT_EQ(page()->ink.size(), ink);
    EXPECT_EQ(state.undoHistory().undoEntries().size(), undo);
    // The trail lies in the laid-out area: the page scale applies, and the view's zoom.
    EXPECT_NEAR(trail->strokes().first().first.x(), 100 * canvas().layout().pageScale, 1e-6);
    const double before = trail->deviceTransform().m11();
    // Zooming changes the transform to the device, which doubles here. It is set back to identity
    // below before the test goes on.
    state.viewport().viewTransform()->setValue(QTransform::fromScale(2, 2));
    EXPECT_NEAR(trail->deviceTransform().m11(), before * 2, 1e-6);
    state.viewport().viewTransform()->setValue(QTransform());

    // Choosing a tool switches the laser off and drops every trail.
    state.chooseTool(Tool::eraser);
    EXPECT_FALSE(state.tools().laserOn());
    EXPECT_TRUE(trail->strokes().isEmpty());
}

TEST_F(EditorLaserTest, SwitchingOnStopsTheZoomAndForgetsTheFingers) {
    EditorScreenState& state = open(blankNotebook());
    state.tools().setTool(Tool::hand);
    // Two fingers down, a pinch under way, and a zoom animating.
    send(event(Kind::Touch, Phase::Down, QPointF(200, 200), 1000, 11));
    send(event(Kind::Touch, Phase::Down, QPointF(400, 400), 1010, 12));
    send(event(Kind::Touch, Phase::Move, QPointF(450, 450), 1020, 12));
    // The fingers and the zoom are confirmed first, so that the empty lists after the tap prove
    // that they were cleared.
    ASSERT_EQ(state.pointerRouter().touchPointers().size(), 2);
    state.viewport().animateZoom(QTransform::fromScale(2, 2));
    ASSERT_TRUE(state.viewport().zooming());

    state.laserDockTap();
    EXPECT_TRUE(state.tools().laserOn());
    EXPECT_FALSE(state.viewport().zooming());
    EXPECT_TRUE(state.pointerRouter().touchPointers().isEmpty());
    EXPECT_TRUE(state.pointerRouter().pointerPositions().isEmpty());
    EXPECT_FALSE(state.pointerRouter().pinching());
}

// The same finger stroke is sent twice, and only the setting differs. The second one shows that
// the first left no trail because of stylus-only, not because touch cannot draw with the laser.
TEST_F(EditorLaserTest, StylusOnlyIgnoresAFinger) {
    EditorScreenState& state = open(blankNotebook());
    state.laserDockTap();
    state.setStylusOnly(true);
    stroke(Kind::Touch, line(QPointF(100, 100), QPointF(300, 200)), 1000);
    EXPECT_TRUE(canvas().laserTrail()->strokes().isEmpty());
    state.setStylusOnly(false);
    stroke(Kind::Touch, line(QPointF(100, 100), QPointF(300, 200)), 3000);
    EXPECT_EQ(canvas().laserTrail()->strokes().size(), 1);
}

}  // namespace
