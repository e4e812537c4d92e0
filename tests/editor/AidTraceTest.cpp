/*
 * Checks how a pointer path is held to the edge of a drafting aid. Each test builds a trace on one
 * edge, feeds it pointer positions through project and compares the returned edge points, the
 * readout and the points from samples. A trace remembers its earlier positions, so the order of
 * project calls is part of what is tested.
 */
#include "editor/AidTrace.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace notes;

namespace {

DraftingAid aid(const char* kind, double length, QPointF at = {100, 400}) {
    DraftingAid made;
    made.kind = QString::fromLatin1(kind);
    made.length = length;
    made.x = at.x();
    made.y = at.y();
    return made;
}

// One millimetre in scene units, with the ruler's design length counting as 150 mm.
constexpr double kMm = WritingAidGeometry::kRulerDesignLength / 150;

TEST(AidTrace, TheRulerClicksToMillimetresAndCentimetresFromTheStart) {
    const DraftingAid ruler = aid("ruler", WritingAidGeometry::kRulerDesignLength);
    // Started 8 screen pixels from the zero end at scale 1: on the zero mark.
    AidTrace trace(ruler, 0, QPointF(108, 405), AidTrace::kZeroSlop);
    EXPECT_EQ(trace.project(QPointF(108, 405)), QPointF(100, 400));
    struct Step {
        double mm;
        double shownMm;
        const char* readout;
    };
    // The steps run on one trace, in order. 32.4 is still held on the mark reached at 32.1, 32.6
    // has broken free and reads 3.26 cm, 49.6 is drawn to the centimetre at 50, and 400 stops at
    // the ruler's end.
    const QList<Step> steps{
        {32.1, 32, "3.20 cm"}, {32.4, 32, "3.20 cm"}, {32.6, 32.6, "3.26 cm"},
        {49.6, 50, "5.00 cm"}, {400, 150, "15.00 cm"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.mm);
        const QPointF at = trace.project(QPointF(100 + step.mm * kMm, 390));
        EXPECT_NEAR(at.x(), 100 + step.shownMm * kMm, 1e-9);
        EXPECT_NEAR(at.y(), 400, 1e-9);
        EXPECT_EQ(trace.readout(), QString::fromLatin1(step.readout));
    }
    // A fresh approach to 49.3 mm is not caught.
    AidTrace fresh(ruler, 0, QPointF(100, 400), AidTrace::kZeroSlop);
    fresh.project(QPointF(100, 400));
    fresh.project(QPointF(100 + 49.3 * kMm, 400));
    EXPECT_EQ(fresh.readout(), QStringLiteral("4.93 cm"));
}

TEST(AidTrace, TheProtractorArcGainsAPointPerDegreeAndOtherEdgesNoReadout) {
    const DraftingAid protractor = aid("protractor", 200);
    AidTrace trace(protractor, 1, QPointF(310, 400), 0);
    const QPointF start = trace.project(QPointF(310, 400));
    EXPECT_NEAR(start.x(), 300, 1e-9);
    const QPointF top = trace.project(QPointF(100, 150));
    EXPECT_NEAR(top.y(), 200, 1e-9);
    const QList<QPointF> arc = trace.samples(start, top);
    // A quarter turn from (300, 400) to (100, 200) gives 90 points, one per degree: the start is
    // left out and the end is included.
    EXPECT_EQ(arc.size(), 90);
    EXPECT_NEAR(arc.last().x(), top.x(), 1e-9);
    EXPECT_FALSE(trace.readout());
    // A small step still adds a point.
    EXPECT_EQ(trace.samples(top, top).size(), 1);

    // A set square's hypotenuse: no marks, no readout, held at the corner beyond it.
    AidTrace leg(aid("triangle45", 200), 1, QPointF(300, 400), 0);
    leg.project(QPointF(300, 400));
    const QPointF beyond = leg.project(QPointF(50, 150));
    EXPECT_NEAR(beyond.x(), 100, 1e-9);
    EXPECT_NEAR(beyond.y(), 200, 1e-9);
    EXPECT_FALSE(leg.readout());
}

}  // namespace
