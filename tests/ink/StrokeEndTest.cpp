#include "ink/StrokeEnd.h"
#include "model/Ink.h"

#include <QList>
#include <cmath>
#include <gtest/gtest.h>

using namespace std::chrono_literals;
using notes::PenTime;

namespace {

// A finished stroke as the editor collects it: points with their times and contacts.
struct Stroke {
    QList<QPointF> points;
    QList<PenTime> times;
    QList<double> contacts;

    // Appends a sample `dt` after the last one.
    void add(QPointF point, PenTime dt, double contact) {
        times.append(times.isEmpty() ? PenTime(0) : times.last() + dt);
        points.append(point);
        contacts.append(contact);
    }
    // Moves on from the last point by `distance` along `angle` (radians from +x).
    void move(double distance, double angle, PenTime dt, double contact) {
        add(points.last() + QPointF(std::cos(angle), std::sin(angle)) * distance, dt, contact);
    }
    PenTime last() const { return times.last(); }
    qsizetype keep(PenTime penUp, double scale = 1.0) const {
        return notes::stableStrokeLength(points, times, penUp, contacts, scale);
    }
};

// A firm straight stroke along +x: `count` samples `step` apart every 8 ms.
Stroke firmLine(int count, double step = 2.0, double contact = 0.5) {
    Stroke s;
    for (int i = 0; i < count; ++i)
        s.add(QPointF(i * step, 0), 8ms, contact);
    return s;
}

// The angle whose cosine with +x is the given value, turning toward +y.
double turn(double cosine) { return std::acos(cosine); }

}  // namespace

TEST(StrokeEnd, LeavesTheStrokeAloneWithoutARecentPenUp) {
    // A quick light hook, 2 ms a sample.
    Stroke hooked = firmLine(20);
    for (int i = 0; i < 3; ++i)
        hooked.move(1, turn(0), 2ms, 0.1);
    const qsizetype n = hooked.points.size();
    ASSERT_EQ(hooked.keep(hooked.last() + 10ms), n - 3) << "the hook itself is cut";

    EXPECT_EQ(hooked.keep(hooked.last() + 46ms), n) << "pen-up too late";
    EXPECT_EQ(hooked.keep(hooked.last() - 1ms), n) << "pen-up before the last sample";
    EXPECT_EQ(hooked.keep(hooked.last() + 45ms), n - 3) << "45 ms is still recent";

    Stroke mismatched = hooked;
    mismatched.times.removeLast();
    EXPECT_EQ(mismatched.keep(hooked.last() + 10ms), n) << "times not parallel";

    Stroke three;
    three.add(QPointF(0, 0), 8ms, 0.5);
    three.add(QPointF(2, 0), 8ms, 0.5);
    three.move(1, turn(0), 8ms, 0.1);
    EXPECT_EQ(three.keep(three.last() + 5ms), 3);
}

TEST(StrokeEnd, CutsALightHookWithinItsLimits) {
    // A firm line, then three samples every `dt` that lose pressure and turn away.
    struct Case {
        const char* name;
        double cosine;      // of the hook's turn against the line
        double step;        // length of each hook step
        double lastContact;
        PenTime dt;
        double scale;
        bool cut;
    } cases[] = {
        {"90 degrees over 3 px", 0, 1, 0.1, 8ms, 1, true},
        {"63 degrees, ending at 0.15", 0.45, 1, 0.15, 12ms, 1, true},
        {"ending at 0.16", 0.45, 1, 0.16, 12ms, 1, false},
        {"9.9 screen pixels", 0.45, 3.3, 0.1, 12ms, 1, true},
        {"10.2 screen pixels", 0.45, 3.4, 0.1, 12ms, 1, false},
        {"10.2 screen pixels at half the zoom", 0.45, 3.4, 0.1, 12ms, 0.5, true},
        {"turning by less than 60 degrees", 0.55, 1, 0.1, 12ms, 1, false},
        {"begun more than 55 ms before pen-up", 0.45, 1, 0.1, 26ms, 1, false},
    };
    for (const Case& c : cases) {
        Stroke s = firmLine(20);
        s.move(c.step, turn(c.cosine), c.dt, 0.1);
        s.move(c.step, turn(c.cosine), c.dt, 0.1);
        s.move(c.step, turn(c.cosine), c.dt, c.lastContact);
        const qsizetype n = s.points.size();
        EXPECT_EQ(s.keep(s.last() + 4ms, c.scale), c.cut ? n - 3 : n) << c.name;
    }
}

TEST(StrokeEnd, LightHookNeedsAFirmPastAndNoRegainedPressure) {
    struct Case {
        const char* name;
        double firm;
        double middle;  // contact of the hook's second sample
        bool cut;
    } cases[] = {
        {"firm past 0.2", 0.2, 0.1, true},
        {"past lighter than 0.2", 0.19, 0.1, false},
        {"pressure regained above 0.55 x the past", 0.5, 0.28, false},
        {"a value that is not a number", 0.5, std::nan(""), false},
    };
    for (const Case& c : cases) {
        // A 63-degree hook, slow: the flick pass does not take it.
        Stroke s = firmLine(20, 2.0, c.firm);
        s.move(1, turn(0.45), 12ms, 0.1);
        s.move(1, turn(0.45), 12ms, c.middle);
        s.move(1, turn(0.45), 12ms, 0.1);
        const qsizetype n = s.points.size();
        EXPECT_EQ(s.keep(s.last() + 4ms), c.cut ? n - 3 : n) << c.name;
    }
}

TEST(StrokeEnd, CutsAFastFlickWithinItsLimits) {
    // A firm line with steps of `lineStep` every 8 ms, then one last step back along
    // the line or off at an angle.
    struct Case {
        const char* name;
        double lineStep;
        double cosine;  // of the last step against the line
        double length;
        PenTime dt;
        double scale;
        bool cut;
    } cases[] = {
        {"reversal 30 px", 2, -1, 30, 8ms, 1, true},
        {"reversal 40 px", 2, -1, 40, 8ms, 1, false},
        {"reversal after 41 ms", 2, -1, 20, 41ms, 1, false},
        {"reversal below 3.5 x the typical speed", 2, -1, 6, 8ms, 1, false},
        {"turn of 107 degrees", 2, -0.3, 20, 8ms, 1, true},
        {"turn of 101 degrees", 2, -0.2, 20, 8ms, 1, false},
        {"slow line: reversal above 400 px/s", 0.5, -1, 10, 20ms, 1, true},
        {"slow line: reversal below 400 px/s", 0.5, -1, 10, 30ms, 1, false},
        {"slow line zoomed in: 400 screen px/s is less page", 0.5, -1, 10, 30ms, 2, true},
        {"zoomed in: 30 page px are 60 screen px", 2, -1, 30, 8ms, 2, false},
    };
    for (const Case& c : cases) {
        Stroke s = firmLine(20, c.lineStep, 0.6);
        const double angle = c.cosine == -1 ? M_PI : turn(c.cosine);
        s.move(c.length, angle, c.dt, 0.6);
        const qsizetype n = s.points.size();
        EXPECT_EQ(s.keep(s.last() + 10ms, c.scale), c.cut ? n - 1 : n) << c.name;
    }
}

TEST(StrokeEnd, LightFlickNeedsLessSpeedOrNoneWhenItFadesOutNearby) {
    struct Case {
        const char* name;
        double cosine;
        double length;
        PenTime dt;
        double lastContact;
        bool cut;
    } cases[] = {
        // Fading out (below 0.18, but not light enough for the hook pass) within 8 px
        // while turning by more than 66 degrees: no speed test at all.
        {"fading out, slow", 0.3, 6, 40ms, 0.17, true},
        {"fading out, but 9 px away", 0.3, 9, 40ms, 0.17, false},
        // Light but not fading out: 1.8 x the typical speed (0.25 px/ms) and 400 px/s.
        {"light, 0.5 px/ms", 0.6, 4, 8ms, 0.2, true},
        {"light, 0.375 px/ms", 0.6, 3, 8ms, 0.2, false},
    };
    for (const Case& c : cases) {
        Stroke s = firmLine(20, 2.0, 0.6);
        s.move(c.length, turn(c.cosine), c.dt, c.lastContact);
        const qsizetype n = s.points.size();
        EXPECT_EQ(s.keep(s.last() + 10ms), c.cut ? n - 1 : n) << c.name;
    }
}

TEST(StrokeEnd, WithoutParallelContactsOnlyTheFlickPassRuns) {
    Stroke hooked = firmLine(20);
    for (int i = 0; i < 3; ++i)
        hooked.move(1, turn(0), 8ms, 0.1);
    hooked.contacts.removeFirst();
    EXPECT_EQ(hooked.keep(hooked.last() + 10ms), hooked.points.size()) << "the light hook is not seen";

    Stroke flicked = firmLine(20);
    flicked.move(20, M_PI, 8ms, 0.6);
    flicked.contacts.clear();
    EXPECT_EQ(flicked.keep(flicked.last() + 10ms), flicked.points.size() - 1);
}

TEST(StrokeEnd, RemovesOnlyTrailingPointsOfTheList) {
    Stroke s = firmLine(20);
    for (int i = 0; i < 3; ++i)
        s.move(1, turn(0), 8ms, 0.1);
    QList<QPointF> points = s.points;
    notes::stabilizeStrokeEnd(points, s.times, s.last() + 10ms, s.contacts, 1.0);
    EXPECT_EQ(points, s.points.first(20));
}

TEST(StrokeEnd, CuttingAStrokeChangesItsGeometryButNotItsPressures) {
    Stroke s = firmLine(20);
    for (int i = 0; i < 3; ++i)
        s.move(1, turn(0), 8ms, 0.1);
    const QList<double> pressures(s.points.size(), 1.0);
    notes::Ink stroke(s.points, 0xff000000u, 2.0, {.smooth = true, .pressures = pressures});

    notes::stabilizeStrokeEnd(stroke.points, s.times, s.last() + 100ms, s.contacts, 1.0);
    EXPECT_EQ(stroke.revision(), 0) << "nothing cut, nothing changed";

    notes::stabilizeStrokeEnd(stroke.points, s.times, s.last() + 10ms, s.contacts, 1.0);
    EXPECT_EQ(stroke.points.items(), s.points.first(20));
    EXPECT_EQ(stroke.revision(), 1);
    EXPECT_EQ(stroke.pressures.size(), pressures.size()) << "the caller cuts the pressures";
}
