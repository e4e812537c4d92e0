/*
 * Checks the geometry of note paper at two levels: the positions returned by centredRules and
 * centredStaves, then the drawing calls paintNotePaper makes with them for each paper kind. Those
 * calls are captured with PaintRecorder, so lines are compared by exact coordinates and not by
 * pixels. The shadow test renders into a real image instead, because a blur can only be judged by
 * its alpha values. Most expected numbers rest on the default page of 800 x 1132 with spacing 32.
 */
#include "PaintRecorder.h"
#include "ink/PaperPattern.h"
#include "ink/PaperShadow.h"
#include "model/NotePage.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>
#include <cmath>
#include <limits>

using testing_support::PaintOp;
using testing_support::PaintRecorder;

namespace notes {
namespace {

// The inner block ends the painter before the device it draws on is read and destroyed. Returning
// by value gives the caller a list that outlives the recorder.
QList<PaintOp> paintPaper(const QString& paper, double ruleWidth = 0.8, double spacing = 32, double width = 800,
                          double height = 1132) {
    PaintRecorder device;
    {
        QPainter painter(&device);
        NotePage page(NotePageOptions{.paper = paper, .ruleSpacing = spacing, .ruleWidth = ruleWidth,
                                      .width = width, .height = height});
        paintNotePaper(painter, page);
    }
    return device.ops();
}

// The kind is tested first because other ops leave their line at the null default, which has equal
// ends and would count as both horizontal and vertical.
bool horizontal(const PaintOp& op) { return op.kind == PaintOp::Line && op.line.y1() == op.line.y2(); }
bool vertical(const PaintOp& op) { return op.kind == PaintOp::Line && op.line.x1() == op.line.x2(); }

TEST(CentredRules, PlacesRulesCentredWithMargins) {
    struct Case {
        double extent, spacing;
        qsizetype count;
        double first, last;
    };
    // For 1132 at 32, 34 gaps take 1088 and the remaining 44 is split into 22 on each side. For
    // 100 at 8, nine rules leave 18 a side; a tenth would leave only 14, and is not expected. An
    // extent too small for two rules still gets one, in its middle.
    for (const Case& c : {Case{1132, 32, 35, 22, 1110}, Case{800, 32, 25, 16, 784}, Case{20, 32, 1, 10, 10},
                          Case{0, 32, 1, 0, 0}, Case{100, 8, 9, 18, 82}}) {
        const QList<double> rules = centredRules(c.extent, c.spacing);
        // A wrong count must stop the test here, since first() and last() need a list that is not
        // empty.
        ASSERT_EQ(rules.size(), c.count) << c.extent << " " << c.spacing;
        EXPECT_DOUBLE_EQ(rules.first(), c.first);
        EXPECT_DOUBLE_EQ(rules.last(), c.last);
        for (qsizetype i = 1; i < rules.size(); ++i) EXPECT_DOUBLE_EQ(rules[i] - rules[i - 1], c.spacing);
    }
}

TEST(CentredRules, UnusableSpacingOrExtentGivesNoRules) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // NaN compares false with everything, so a plain test for spacing <= 0 lets it through. 1e-300
    // is positive and finite, but 1132 divided by it is far beyond any integer count.
    for (double spacing : {0.0, -0.0, -32.0, nan, inf, -inf, 1e-300}) {
        EXPECT_TRUE(centredRules(1132, spacing).isEmpty()) << spacing;
        EXPECT_TRUE(centredStaves(5, 1132, spacing).isEmpty()) << spacing;
    }
    EXPECT_TRUE(centredRules(nan, 32).isEmpty());
    EXPECT_TRUE(centredRules(inf, 32).isEmpty());
    EXPECT_TRUE(centredStaves(5, inf, 32).isEmpty());
    EXPECT_TRUE(centredStaves(0, 1132, 32).isEmpty());
}

TEST(CentredStaves, MusicStavesOfDefaultPage) {
    const QList<double> lines = centredStaves(5, 1132, 32);
    // Nine staves of five lines. Lines are 14 apart, so a staff is 56 high, and staves start 120
    // apart. Together they take 8 * 120 + 56 = 1016, and half of the remaining 116 puts the first
    // line at 58.
    ASSERT_EQ(lines.size(), 45);
    EXPECT_DOUBLE_EQ(lines[0], 58);
    EXPECT_DOUBLE_EQ(lines[1], 72);
    EXPECT_DOUBLE_EQ(lines[4], 114);
    EXPECT_DOUBLE_EQ(lines[5], 178);
    EXPECT_DOUBLE_EQ(lines.last(), 58 + 8 * 120 + 56);
}

TEST(CentredStaves, TooShortForOneStaffGivesNone) {
    // A staff of 5 lines at spacing 32 is 56 high and needs 56 + 32.
    EXPECT_TRUE(centredStaves(5, 87, 32).isEmpty());
    const QList<double> one = centredStaves(5, 88, 32);
    ASSERT_EQ(one.size(), 5);
    // Centred: (88 - 56) / 2 = 16.
    EXPECT_DOUBLE_EQ(one.first(), 16);
}

TEST(PaperPattern, GridPageLinesAndMargins) {
    const QList<PaintOp> ops = paintPaper("grid");
    ASSERT_EQ(ops.size(), 35 + 25);
    int rows = 0, columns = 0;
    for (const PaintOp& op : ops) {
        EXPECT_EQ(op.pen.widthF(), 0.8);
        // Flat caps end a line exactly at its end points; other caps would add half the pen width,
        // 0.4, beyond the outermost rules.
        EXPECT_EQ(op.pen.capStyle(), Qt::FlatCap);
        EXPECT_EQ(op.pen.color().rgba(), 0xFFE2E8E3u);
        if (horizontal(op)) {
            ++rows;
            // Rows run from the first column to the last, and columns from the first row to the
            // last, so the grid closes at its corners with no stubs in the margins.
            EXPECT_DOUBLE_EQ(op.line.x1(), 16);
            EXPECT_DOUBLE_EQ(op.line.x2(), 784);
        } else if (vertical(op)) {
            ++columns;
            EXPECT_DOUBLE_EQ(op.line.y1(), 22);
            EXPECT_DOUBLE_EQ(op.line.y2(), 1110);
        }
    }
    EXPECT_EQ(rows, 35);
    EXPECT_EQ(columns, 25);
    EXPECT_DOUBLE_EQ(ops.first().line.y1(), 22);
    // All rows come before the columns, so index 34 is the last of the 35 rows.
    EXPECT_DOUBLE_EQ(ops[34].line.y1(), 1110);
}

TEST(PaperPattern, RuledLinesInsetByFirstRule) {
    const QList<PaintOp> ops = paintPaper("ruled");
    ASSERT_EQ(ops.size(), 35);
    for (const PaintOp& op : ops) {
        ASSERT_TRUE(horizontal(op));
        // The side inset equals the y of the first rule, 22, and 800 - 22 = 778. A grid on the
        // same page starts at 16 instead.
        EXPECT_DOUBLE_EQ(op.line.x1(), 22);
        EXPECT_DOUBLE_EQ(op.line.x2(), 778);
    }
}

TEST(PaperPattern, DotRadiusFollowsRuleWidth) {
    // The radius is 1.625 times the rule width, but at least 0.5: 0.8 gives 1.3 and 2.0 gives
    // 3.25, while 0.2 would give 0.325 and is raised to 0.5.
    for (auto [ruleWidth, radius] : {std::pair{0.2, 0.5}, std::pair{0.8, 1.3}, std::pair{2.0, 3.25}}) {
        const QList<PaintOp> ops = paintPaper("dots", ruleWidth);
        ASSERT_EQ(ops.size(), 35 * 25);
        const PaintOp& first = ops.first();
        EXPECT_EQ(first.kind, PaintOp::Ellipse);
        EXPECT_DOUBLE_EQ(first.rect.width() / 2, radius);
        EXPECT_DOUBLE_EQ(first.rect.center().x(), 16);
        EXPECT_DOUBLE_EQ(first.rect.center().y(), 22);
        // A dot is only filled; an outline would make it larger than the recorded rectangle.
        EXPECT_EQ(first.pen.style(), Qt::NoPen);
        EXPECT_EQ(first.brush.color().rgba(), 0xFFE2E8E3u);
    }
}

TEST(PaperPattern, MusicAndEnglishStaves) {
    const QList<PaintOp> music = paintPaper("music");
    ASSERT_EQ(music.size(), 45);
    EXPECT_DOUBLE_EQ(music.first().line.y1(), 58);
    for (const PaintOp& op : music) {
        // As on ruled paper, the side inset is the y of the first line: 58, and 800 - 58 = 742.
        EXPECT_DOUBLE_EQ(op.line.x1(), 58);
        EXPECT_DOUBLE_EQ(op.line.x2(), 742);
    }
    const QList<PaintOp> english = paintPaper("english");
    // Four lines of a staff are 42 high: k = floor((1132 - 64 - 42) / 120) = 8.
    ASSERT_EQ(english.size(), 9 * 4);
    EXPECT_DOUBLE_EQ(english.first().line.y1(), (1132 - 960 - 42) / 2.0);
    // The inset never exceeds a quarter of the width.
    const QList<PaintOp> narrow = paintPaper("music", 0.8, 32, 200);
    EXPECT_DOUBLE_EQ(narrow.first().line.x1(), 50);
    // A height of 80 is less than the 88 that one staff of five lines needs.
    EXPECT_TRUE(paintPaper("music", 0.8, 32, 800, 80).isEmpty());
}

TEST(PaperPattern, CornellLayout) {
    const QList<PaintOp> ops = paintPaper("cornell");
    const double bottom = 1132 - 32;
    // The summary line lies at 1100 - 181.56 = 918.44. The rules are centred between the top
    // margin of 32 and this line, hence the extent of summary - 32 and the shift by 32 below.
    const double summary = bottom - 0.17 * (1132 - 64);
    const qsizetype rules = centredRules(summary - 32, 32).size();
    // The rules come first, then the vertical cue line, then the summary line; the indexing below
    // depends on this order.
    ASSERT_EQ(ops.size(), rules + 2);
    EXPECT_DOUBLE_EQ(ops.first().line.y1(), centredRules(summary - 32, 32).first() + 32);
    EXPECT_DOUBLE_EQ(ops.first().line.x1(), 32);
    EXPECT_DOUBLE_EQ(ops.first().line.x2(), 768);
    const PaintOp& cue = ops[rules];
    EXPECT_TRUE(vertical(cue));
    EXPECT_DOUBLE_EQ(cue.line.x1(), 32 + 0.225 * 736);
    EXPECT_DOUBLE_EQ(cue.line.y1(), 32);
    EXPECT_DOUBLE_EQ(cue.line.y2(), bottom);
    EXPECT_DOUBLE_EQ(ops.last().line.y1(), summary);
}

TEST(PaperPattern, NothingForUnknownKindOrUnusableSpacing) {
    EXPECT_TRUE(paintPaper("plain").isEmpty());
    EXPECT_TRUE(paintPaper("").isEmpty());
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const char* kind : {"grid", "ruled", "dots", "cornell", "english", "music"}) {
        for (double spacing : {0.0, -8.0, nan, std::numeric_limits<double>::infinity()}) {
            EXPECT_TRUE(paintPaper(kind, 0.8, spacing).isEmpty()) << kind << " " << spacing;
        }
    }
}

TEST(PaperShadow, SoftShadowAroundBoxShiftedDown) {
    QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it must be cleared before alpha is measured.
    image.fill(Qt::transparent);
    PaperShadow shadow;
    {
        QPainter painter(&image);
        shadow.paint(painter, QRectF(50, 50, 100, 100));
    }
    const auto alphaAt = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    EXPECT_EQ(alphaAt(2, 2), 0);                       // far outside
    EXPECT_GT(alphaAt(100, 100), 0x18);                // full strength inside
    EXPECT_LE(alphaAt(100, 100), 0x20);
    // Rows 152 and 47 both have their centres 2.5 outside the box, which spans 50 to 150, so
    // without the downward offset they would be equally dark.
    EXPECT_GT(alphaAt(100, 152), alphaAt(100, 47));    // lower edge darker: offset (0, 2)
    EXPECT_GT(alphaAt(100, 152), 0);
    EXPECT_EQ(alphaAt(47, 100), alphaAt(152, 100));    // left and right alike
    EXPECT_EQ(QString(PaperShadow::kKey), QStringLiteral("paper-edge-shadow"));
    const QRectF bounds = PaperShadow::paintBounds(QRectF(0, 0, 100, 100));
    // The top edge moves down by the offset of 2, then out by 0.4 and by three sigmas of blur.
    EXPECT_NEAR(bounds.top(), 2 - 0.4 - 3 * PaperShadow::blurSigma(), 1e-9);
}

}  // namespace
}  // namespace notes
