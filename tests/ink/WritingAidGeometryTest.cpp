#include "ink/WritingAidGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace notes;

namespace {

constexpr double kDesign = WritingAidGeometry::kRulerDesignLength;
const QString kKinds[] = {"ruler", "protractor", "compass", "triangle45", "triangle30"};

void expectNear(QPointF actual, QPointF expected, double tolerance = 1e-9) {
    EXPECT_NEAR(actual.x(), expected.x(), tolerance);
    EXPECT_NEAR(actual.y(), expected.y(), tolerance);
}

// Each behaviour holds at angle 0 and turned 30 degrees (clockwise on screen).
class AidGeometryAtAngle : public ::testing::TestWithParam<double> {
protected:
    WritingAidGeometry aid(const QString& kind, double length) const {
        return WritingAidGeometry(kind, QPointF(300, 250), length, GetParam());
    }
};

INSTANTIATE_TEST_SUITE_P(Angles, AidGeometryAtAngle, ::testing::Values(0.0, std::numbers::pi / 6));

}  // namespace

TEST(AidGeometry, RulerBoundsHoldTheBodyGrownBy32) {
    const QRectF bounds = WritingAidGeometry("ruler", QPointF(100, 100), kDesign, 0).bounds();
    EXPECT_NEAR(bounds.left(), 64, 1e-9);
    EXPECT_NEAR(bounds.top(), 68, 1e-9);
    EXPECT_NEAR(bounds.right(), 702.93, 0.001);
    EXPECT_NEAR(bounds.bottom(), 196, 1e-9);

    // A half-length ruler has a body of half the height and overhang.
    const WritingAidGeometry half("ruler", QPointF(0, 0), kDesign / 2, 0);
    EXPECT_NEAR(half.rulerHeight(), 32, 1e-9);
    EXPECT_NEAR(half.rulerRect().left(), -2, 1e-9);
}

TEST(AidGeometry, PositiveAnglesTurnClockwiseOnScreen) {
    const WritingAidGeometry turned("ruler", QPointF(10, 20), 100, std::numbers::pi / 6);
    // Along the frame's x axis the page point goes right and down (y grows downwards).
    expectNear(turned.global(QPointF(2, 0)), QPointF(10 + std::sqrt(3.0), 21));
    expectNear(turned.local(turned.global(QPointF(7, -3))), QPointF(7, -3));
    // The set square's upright leg of the 30/60 square is length / sqrt 3.
    const WritingAidGeometry square("triangle30", QPointF(0, 0), 300, 0);
    expectNear(square.triangle()[2], QPointF(0, -300 / std::sqrt(3.0)), 1e-9);
    EXPECT_EQ(WritingAidGeometry("triangle45", QPointF(), 300, 0).triangle()[2], QPointF(0, -300));
}

TEST_P(AidGeometryAtAngle, ProtractorArcEndsAnswerBelowTheBaseLine) {
    const WritingAidGeometry protractor = aid("protractor", 200);
    expectNear(protractor.onEdge(protractor.global(QPointF(50, 40)), 1), protractor.global(QPointF(200, 0)));
    expectNear(protractor.onEdge(protractor.global(QPointF(-50, 40)), 1), protractor.global(QPointF(-200, 0)));
    // Above the base line the arc point lies in the point's direction.
    expectNear(protractor.onEdge(protractor.global(QPointF(0, -20)), 1), protractor.global(QPointF(0, -200)));
    // The base line's own edge clamps to its ends.
    expectNear(protractor.onEdge(protractor.global(QPointF(260, 10)), 0), protractor.global(QPointF(200, 0)));
}

// Ties need exact distances, so the aids lie unturned.
TEST(AidGeometry, ClosestEdgeTakesTheLowerNumberOnATie) {
    const auto aid = [](const QString& kind, double length) { return WritingAidGeometry(kind, QPointF(300, 250), length, 0); };
    const WritingAidGeometry ruler = aid("ruler", kDesign);
    EXPECT_EQ(ruler.closestEdge(ruler.global(QPointF(200, 32))), 0);  // midway between the long edges
    EXPECT_EQ(ruler.closestEdge(ruler.global(QPointF(200, 40))), 1);
    EXPECT_EQ(ruler.closestEdge(ruler.global(QPointF(-10, 30))), 2);
    const WritingAidGeometry square = aid("triangle45", 300);
    EXPECT_EQ(square.closestEdge(square.global(QPointF(5, -5))), 0);  // on the bisector of the right angle
    EXPECT_EQ(square.closestEdge(square.global(QPointF(4, -5))), 2);
    const WritingAidGeometry protractor = aid("protractor", 100);
    EXPECT_EQ(protractor.closestEdge(protractor.global(QPointF(0, -50))), 0);  // halfway to the arc
    EXPECT_EQ(protractor.closestEdge(protractor.global(QPointF(0, -51))), 1);
    // On the outline's own tie the arc wins: the base line must be strictly nearer.
    EXPECT_EQ(protractor.edge(protractor.global(QPointF(0, -50))), protractor.global(QPointF(0, -100)));
}

TEST_P(AidGeometryAtAngle, CrossingReportsTheEdgeNearestTheStart) {
    const WritingAidGeometry ruler = aid("ruler", kDesign);
    // Along the measuring edge: parallel to both long edges, short of both ends.
    EXPECT_FALSE(ruler.crossing(ruler.global(QPointF(10, 0)), ruler.global(QPointF(300, 0))));
    // Down through the body: both long edges, the measuring edge first.
    const auto down = ruler.crossing(ruler.global(QPointF(100, -10)), ruler.global(QPointF(100, 80)));
    ASSERT_TRUE(down);
    EXPECT_EQ(down->edge, 0);
    EXPECT_NEAR(down->t, 10.0 / 90, 1e-9);
    expectNear(down->point, ruler.global(QPointF(100, 0)));
    const auto up = ruler.crossing(ruler.global(QPointF(100, 80)), ruler.global(QPointF(100, -10)));
    ASSERT_TRUE(up);
    EXPECT_EQ(up->edge, 1);
    // A segment that stops short crosses nothing.
    EXPECT_FALSE(ruler.crossing(ruler.global(QPointF(100, -10)), ruler.global(QPointF(100, -1))));

    // The protractor's arc counts only on or above the base line.
    const WritingAidGeometry protractor = aid("protractor", 100);
    const auto arc = protractor.crossing(protractor.global(QPointF(0, -150)), protractor.global(QPointF(0, -50)));
    ASSERT_TRUE(arc);
    EXPECT_EQ(arc->edge, 1);
    EXPECT_NEAR(arc->t, 0.5, 1e-9);
    const auto base = protractor.crossing(protractor.global(QPointF(0, 150)), protractor.global(QPointF(0, -50)));
    ASSERT_TRUE(base);
    EXPECT_EQ(base->edge, 0);
    // Compasses have no straight edges and never cross.
    const WritingAidGeometry compass = aid("compass", 100);
    EXPECT_FALSE(compass.crossing(compass.global(QPointF(-200, 0)), compass.global(QPointF(200, 0))));
}

TEST_P(AidGeometryAtAngle, CompassHitsItsLegsAndPencilPoint) {
    const WritingAidGeometry compass = aid("compass", 200);
    const QPointF hinge(92, -160);
    const QPointF legMiddle = hinge / 2;
    const QPointF normal = QPointF(160, 92) / std::hypot(160.0, 92.0);  // across the needle leg
    const double slop = 3;
    EXPECT_TRUE(compass.contains(compass.global(legMiddle + normal * (8 + slop - 0.01)), slop));
    EXPECT_FALSE(compass.contains(compass.global(legMiddle + normal * (8 + slop + 0.01)), slop));
    // Around the pencil point the zone reaches 18 + slop, also below the legs.
    EXPECT_TRUE(compass.contains(compass.global(QPointF(200, 18 + slop - 0.01)), slop));
    EXPECT_FALSE(compass.contains(compass.global(QPointF(200, 18 + slop + 0.01)), slop));
    // Empty space inside the reach circle is no hit.
    EXPECT_FALSE(compass.contains(compass.global(QPointF(100, 60)), slop));
    expectNear(compass.edge(compass.global(QPointF(0, 30))), compass.global(QPointF(0, 200)));
}

TEST_P(AidGeometryAtAngle, HitTestsAndOutlinesOfTheOtherKinds) {
    const WritingAidGeometry ruler = aid("ruler", kDesign);
    EXPECT_TRUE(ruler.contains(ruler.global(QPointF(-6, 66)), 2.5));
    EXPECT_FALSE(ruler.contains(ruler.global(QPointF(-6, 66)), 1.5));
    // Inside the body the nearest side wins; outside a corner the rounded corner answers.
    expectNear(ruler.edge(ruler.global(QPointF(200, 60))), ruler.global(QPointF(200, 64)));
    const QPointF cornerCentre(-4 + 5, 64 - 5);
    expectNear(ruler.edge(ruler.global(QPointF(-20, 80))),
               ruler.global(cornerCentre + (QPointF(-20, 80) - cornerCentre) * (5 / std::hypot(21.0, 21.0))));

    const WritingAidGeometry square = aid("triangle30", 300);
    EXPECT_TRUE(square.contains(square.global(QPointF(50, -50)), 0));
    EXPECT_FALSE(square.contains(square.global(QPointF(200, -100)), 0));  // beyond the hypotenuse
    EXPECT_TRUE(square.contains(square.global(QPointF(50, 2)), 2.5));

    const WritingAidGeometry protractor = aid("protractor", 100);
    EXPECT_TRUE(protractor.contains(protractor.global(QPointF(0, 3)), 3));
    EXPECT_FALSE(protractor.contains(protractor.global(QPointF(0, 4)), 3));
    EXPECT_TRUE(protractor.contains(protractor.global(QPointF(0, -102)), 3));
    expectNear(protractor.edge(protractor.global(QPointF(0, -10))), protractor.global(QPointF(0, 0)));
    expectNear(protractor.edge(protractor.global(QPointF(0, -51))), protractor.global(QPointF(0, -100)));
}

TEST(AidGeometry, ExtremeSizesAndAnglesStayFinite) {
    const auto finite = [](QPointF p) { return std::isfinite(p.x()) && std::isfinite(p.y()); };
    for (const QString& kind : kKinds) {
        for (const double length : {12.0, 4800.0}) {
            for (const double angle : {1e9, -1e9}) {
                SCOPED_TRACE((kind + " %1 %2").arg(length).arg(angle).toStdString());
                const WritingAidGeometry aid(kind, QPointF(400, 566), length, angle);
                const QRectF bounds = aid.bounds();
                EXPECT_TRUE(finite(bounds.topLeft()) && finite(bounds.bottomRight()));
                for (const QPointF p : {QPointF(400, 566), QPointF(0, 0), QPointF(5000, -3000)}) {
                    EXPECT_TRUE(finite(aid.edge(p)));
                    EXPECT_TRUE(finite(aid.onEdge(p, aid.closestEdge(p))));
                    if (const auto hit = aid.crossing(p, QPointF(400, 566) + QPointF(1, 1))) {
                        EXPECT_TRUE(finite(hit->point));
                    }
                }
            }
        }
    }
}
