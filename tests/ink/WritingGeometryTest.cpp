#include "ink/WritingGeometry.h"
#include "model/NotePage.h"

#include <QList>
#include <QSet>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <numbers>
#include <random>

using notes::InkPtr;
using notes::NotePage;
using notes::NoteText;
using notes::NoteTextPtr;

namespace {

NoteTextPtr box(double x, double y, double w, double h, double angle = 0, QString layer = "base") {
    return std::make_shared<NoteText>(QString(), 0xFF000000, x, y,
                                      notes::NoteTextOptions{.layerId = layer, .width = w, .height = h, .angle = angle});
}

InkPtr stroke(QList<QPointF> points, QString layer = "base") {
    return std::make_shared<notes::Ink>(std::move(points), 0xFF000000, 2, notes::InkOptions{.layerId = layer});
}

std::shared_ptr<NotePage> page(QList<NoteTextPtr> texts = {}, QList<InkPtr> ink = {}, double spacing = 32) {
    return std::make_shared<NotePage>(notes::NotePageOptions{
        .ruleSpacing = spacing,
        .ink = ink,
        .texts = texts,
        .drawingLayers = {{"base", "レイヤー1"}, {"off", "レイヤー2", false}},
    });
}

QPointF snap(QPointF point, const NotePage& p, bool grid, bool objects, double radius = 18,
             const QSet<const NoteText*>& excluded = {}) {
    return notes::snapWritingPoint(point, p, excluded, grid, objects, radius);
}

}  // namespace

TEST(WritingGeometry, SnapsToTheCentredGrid) {
    // 800 wide with spacing 32: 24 columns, lines at 16, 48, ... 784. 1132 high: 34 rows,
    // lines at 22, 54, ...
    const auto p = page();
    EXPECT_EQ(snap({40, 25}, *p, true, false), QPointF(48, 22));
    EXPECT_EQ(snap({31.9, 1000}, *p, true, false), QPointF(16, 1014));
    EXPECT_EQ(snap({-20, -20}, *p, true, false), QPointF(-16, -10)) << "beyond the page too";
    // A candidate exactly at the radius does not snap; one just inside does.
    EXPECT_EQ(snap({40, 25}, *p, true, false, 8), QPointF(40, 22));
    EXPECT_EQ(snap({40, 25}, *p, true, false, 8.001), QPointF(48, 22));
    EXPECT_EQ(snap({40, 25}, *p, false, false), QPointF(40, 25));
}

TEST(WritingGeometry, NoGridWithoutAUsableSpacing) {
    for (double spacing : {0.0, -32.0, std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity()}) {
        const auto p = page({}, {}, spacing);
        EXPECT_EQ(snap({40, 25}, *p, true, false), QPointF(40, 25)) << spacing;
    }
}

TEST(WritingGeometry, TakesEachAxisFromItsNearestCandidate) {
    const NoteTextPtr object = box(100, 100, 50, 50);
    const auto p = page({object}, {stroke({{300, 400}, {400, 301}})});
    // x from the object's right edge (150), y from the stroke's end (301).
    EXPECT_EQ(snap({151, 300}, *p, false, true), QPointF(150, 301));
    // The centre and the stroke's midpoint (350, 350.5) are candidates too.
    EXPECT_EQ(snap({126, 349}, *p, false, true), QPointF(125, 350.5));
    // Grid and objects together: the nearer wins on each axis.
    EXPECT_EQ(snap({149, 56}, *p, true, true), QPointF(150, 54));
}

TEST(WritingGeometry, SomeThingsOfferNothing) {
    const NoteTextPtr excluded = box(100, 100, 50, 50);
    const NoteTextPtr hidden = box(300, 300, 50, 50, 0, "off");
    const auto p = page({excluded, hidden}, {stroke({{500, 500}}), stroke({{600, 600}, {700, 700}}, "off")});
    const QSet<const NoteText*> moving{excluded.get()};
    for (QPointF point : {QPointF(101, 101), QPointF(301, 301), QPointF(501, 501), QPointF(601, 601)})
        EXPECT_EQ(snap(point, *p, false, true, 18, moving), point);
    EXPECT_EQ(snap({101, 101}, *p, false, true), QPointF(100, 100));

    // A stroke being moved offers nothing either.
    const InkPtr dragged = stroke({{200, 200}, {260, 200}});
    const auto q = page({}, {dragged});
    EXPECT_EQ(notes::snapWritingPoint({201, 201}, *q, {}, false, true, 18, {dragged.get()}), QPointF(201, 201));
    EXPECT_EQ(snap({201, 201}, *q, false, true), QPointF(200, 200));
}

TEST(WritingGeometry, RotatedObjectsOfferTheirTurnedCorners) {
    // A 100 x 100 square at the origin turned by 45 degrees: corners on the axes through
    // (50, 50), about 70.7 away.
    const auto p = page({box(0, 0, 100, 100, std::numbers::pi / 4)});
    const QPointF snapped = snap({52, -18}, *p, false, true, 5);
    EXPECT_NEAR(snapped.x(), 50, 1e-9);
    EXPECT_NEAR(snapped.y(), 50 - 100 / std::sqrt(2.0), 1e-9);
}

// The targets a drag keeps snap as the pass over the page does: on pages of whole
// coordinates, where equally near candidates on both sides of a point are common and the
// earlier one must win, with the grid on and off, hidden and excluded candidates and
// coordinates that are not finite.
TEST(WritingGeometry, KeptTargetsSnapAsThePassOverThePage) {
    std::mt19937 random(7);
    auto coordinate = [&random] { return double(std::uniform_int_distribution<int>(0, 60)(random)) * 4; };
    const double inf = std::numeric_limits<double>::infinity();
    for (int trial = 0; trial < 40; ++trial) {
        QList<NoteTextPtr> texts;
        QList<InkPtr> ink;
        for (int k = 0; k < 12; ++k) {
            texts.append(box(coordinate(), coordinate(), coordinate() / 2, coordinate() / 2, k % 5 ? 0 : 0.3,
                             k % 4 ? "base" : "off"));
            ink.append(stroke({{coordinate(), coordinate()}, {coordinate(), coordinate()}}, k % 6 ? "base" : "off"));
        }
        texts.append(box(inf, 40, 10, 10));
        ink.append(stroke({{std::nan(""), 10}, {30, inf}}));
        const auto p = page(texts, ink, trial % 3 ? 32 : 0);
        const QSet<const NoteText*> excluded{texts[1].get()};
        const QSet<const notes::Ink*> excludedInks{ink[2].get()};
        const notes::WritingSnapTargets targets(*p, excluded, excludedInks);
        QList<QPointF> points;
        for (int k = 0; k < 30; ++k)
            points.append(QPointF(coordinate() + (k % 3) * 0.5, coordinate() - (k % 2) * 2));
        for (const bool grid : {false, true}) {
            for (const double radius : {2.0, 6.0, 18.0}) {
                EXPECT_EQ(targets.snap(points, grid, true, radius),
                          notes::snapWritingPoints(points, *p, excluded, grid, true, radius, excludedInks))
                    << trial << " grid " << grid << " radius " << radius;
            }
            EXPECT_EQ(targets.snap(points, grid, false, 18),
                      notes::snapWritingPoints(points, *p, excluded, grid, false, 18, excludedInks));
        }
    }
}

TEST(WritingGeometry, AlignsByBoundingBoxes) {
    struct Case {
        const char* command;
        QList<QPointF> positions;  // top-left corners afterwards
    } cases[] = {
        {"left", {{10, 10}, {10, 100}}},
        {"right", {{90, 10}, {50, 100}}},
        {"centerX", {{50, 10}, {30, 100}}},
        {"top", {{10, 10}, {50, 10}}},
        {"bottom", {{10, 130}, {50, 100}}},
        {"centerY", {{10, 70}, {50, 55}}},
        {"diagonal", {{10, 10}, {50, 100}}},
    };
    for (const Case& c : cases) {
        // A 40 x 20 box at (10, 10) and an 80 x 50 box at (50, 100): bounds 10 .. 130, 10 .. 150.
        const QList<NoteTextPtr> objects{box(10, 10, 40, 20), box(50, 100, 80, 50)};
        notes::arrangeWritingObjects(objects, c.command);
        for (qsizetype i = 0; i < objects.size(); ++i) {
            EXPECT_DOUBLE_EQ(objects[i]->x, c.positions[i].x()) << c.command << " " << i;
            EXPECT_DOUBLE_EQ(objects[i]->y, c.positions[i].y()) << c.command << " " << i;
        }
    }
}

TEST(WritingGeometry, AlignsATurnedSquareByItsTip) {
    const NoteTextPtr turned = box(100, 0, 100, 100, std::numbers::pi / 4);  // tip at 150 - 70.7
    const NoteTextPtr plain = box(20, 200, 50, 50);
    notes::arrangeWritingObjects({turned, plain}, "left");
    EXPECT_NEAR(turned->x + 50 - 50 * std::sqrt(2.0), 20, 1e-9);
    EXPECT_DOUBLE_EQ(plain->x, 20);
    EXPECT_DOUBLE_EQ(turned->width, 100);
    EXPECT_DOUBLE_EQ(turned->angle, std::numbers::pi / 4);
}

TEST(WritingGeometry, DistributesEqualGaps) {
    // 40, 60 and 40 wide, sorted lefts 0, 100 and 300: total 140, extent 340, gap 100.
    const QList<NoteTextPtr> objects{box(300, 0, 40, 10), box(0, 50, 40, 10), box(100, 90, 60, 10)};
    notes::arrangeWritingObjects(objects, "spaceX");
    EXPECT_DOUBLE_EQ(objects[1]->x, 0);
    EXPECT_DOUBLE_EQ(objects[2]->x, 140);
    EXPECT_DOUBLE_EQ(objects[0]->x, 300);
    EXPECT_DOUBLE_EQ(objects[2]->y, 90);

    // Vertically, with overlapping boxes: the gap may be negative.
    const QList<NoteTextPtr> stacked{box(0, 0, 10, 50), box(0, 10, 10, 50), box(0, 30, 10, 50)};
    notes::arrangeWritingObjects(stacked, "spaceY");
    EXPECT_DOUBLE_EQ(stacked[0]->y, 0);
    EXPECT_DOUBLE_EQ(stacked[1]->y, 15);
    EXPECT_DOUBLE_EQ(stacked[2]->y, 30);
}

TEST(WritingGeometry, TooFewObjectsDoNothing) {
    const NoteTextPtr one = box(10, 10, 40, 20);
    notes::arrangeWritingObjects({one}, "right");
    EXPECT_DOUBLE_EQ(one->x, 10);
    const QList<NoteTextPtr> two{box(0, 0, 10, 10), box(100, 0, 50, 10)};
    notes::arrangeWritingObjects(two, "spaceX");
    EXPECT_DOUBLE_EQ(two[0]->x, 0);
    EXPECT_DOUBLE_EQ(two[1]->x, 100);
}
