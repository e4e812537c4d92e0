// Figures drawn as pages of ink: the sheet's place on the page, every item kind, the
// checks and their sentences, the limits of a page, and golden pictures of drawn pages.

#include "aids/MathDrawing.h"
#include "ink/InkPainter.h"
#include "model/FormatError.h"
#include "support/GoldenImage.h"

#include <QImage>
#include <QPainter>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

using notes::FormatError;
using notes::JsonMap;
using notes::MathDrawing;
using notes::MathPageStyle;
using notes::NotePagePtr;

namespace {

constexpr quint32 kInk = 0xFF243C37;

// Builds the drawing with its constructor instead of MathDrawing::parse, so faulty items reach
// page() and its checks. The text must be a JSON array of objects.
MathDrawing figure(const std::string& items, const QString& title = QStringLiteral("図")) {
    QList<JsonMap> list;
    const boost::json::value parsed = boost::json::parse(items);
    for (const boost::json::value& item : parsed.as_array())
        list.append(JsonMap(item.as_object()));
    return MathDrawing(title, list);
}

// The default page is as large as the 800 by 1000 sheet. Scale is then 1 and the offset 0, and
// tests can compare page points directly with the coordinates in their items.
MathPageStyle style(double width = 800, double height = 1000) {
    return MathPageStyle{.color = kInk, .linePattern = QStringLiteral("solid"), .penStyle = QStringLiteral("pen"),
                         .strokeWidth = 2, .pageWidth = width, .pageHeight = height};
}

// Turns the outcome into one string: the sentence of the FormatError, or a marker when the page
// was drawn. Other exception types are not caught and fail the test.
QString failure(const MathDrawing& drawing, const MathPageStyle& pageStyle = style()) {
    try {
        drawing.page(pageStyle);
    } catch (const FormatError& error) {
        return error.message();
    }
    return QStringLiteral("<drawn>");
}

QList<QPointF> pointsOf(const notes::Ink& ink) { return QList<QPointF>(ink.points.begin(), ink.points.end()); }

// A set ignores order and merges equal texts, so a number that stands on both axes counts once
// here. Tests that care about repeats also check texts.size().
std::set<QString> textsOf(const NotePagePtr& page) {
    std::set<QString> texts;
    for (const auto& text : page->texts)
        texts.insert(text->text);
    return texts;
}

// A graph of y = x^2 in the box [100, 200, 700, 800]; the members of `changes` replace
// or add to its own.
std::string graph(const char* range, const std::string& changes = "{}") {
    // The range is spliced in as JSON text, and the changes are applied last so that they win over
    // the defaults. With the range [-3,3,-1,10], the box of 600 by 600 gives 100 page units for
    // each x unit.
    boost::json::object item = boost::json::parse(std::string(R"({"type":"graph","box":[100,200,700,800],"range":)") +
                                                  range + R"(,"coefficients":[0,0,1]})")
                                   .as_object();
    const boost::json::value changed = boost::json::parse(changes);
    for (const auto& member : changed.as_object())
        item[member.key()] = member.value();
    return boost::json::serialize(boost::json::array{item});
}

}  // namespace

// The scale is the smaller of width/800 and height/1000, and the spare room is halved. At 800 by
// 1132 the scale is 1 and 132 spare units put the top at 66; at 1600 by 1000 the left edge is at
// 400.
TEST(MathDrawingPage, TheSheetIsScaledAndCentredOnThePage) {
    const MathDrawing corners = figure(R"([{"type":"path","points":[[0,0],[800,1000]]}])");
    const struct {
        double width, height;
        QPointF first, last;
        double titleX;
    } cases[] = {
        {800, 1132, QPointF(0, 66), QPointF(800, 1066), 52},
        {1600, 1000, QPointF(400, 0), QPointF(1200, 1000), 452},
        {400, 500, QPointF(0, 0), QPointF(400, 500), 22},
    };
    for (const auto& c : cases) {
        const NotePagePtr page = corners.page(style(c.width, c.height));
        EXPECT_EQ(page->paper, QStringLiteral("plain"));
        EXPECT_EQ(page->width, c.width);
        ASSERT_EQ(page->ink.size(), 1);
        EXPECT_EQ(pointsOf(*page->ink[0]), (QList<QPointF>{c.first, c.last}));
        ASSERT_EQ(page->texts.size(), 1);  // the title, its text starting at the anchor
        // The expected values fit an anchor at sheet x 60, scaled and shifted with the sheet, less
        // a fixed 8 page units: 60 - 8 = 52, 400 + 60 - 8 = 452, and at half scale 30 - 8 = 22.
        EXPECT_DOUBLE_EQ(page->texts[0]->x, c.titleX);
        EXPECT_EQ(page->texts[0]->fontSize, 20 * std::min(c.width / 800, c.height / 1000));
    }
}

// Three items with different rules: a closed path takes the whole pen, a dashed one replaces the
// pen's pattern, and a point ignores both marker and pattern.
TEST(MathDrawingPage, StrokesAndDotsTakeThePenAndTheNextDepths) {
    MathPageStyle pen = style();
    pen.marker = true;
    pen.linePattern = QStringLiteral("dot");
    const NotePagePtr page = figure(R"([{"type":"path","points":[[10,10],[20,10],[20,20]],"closed":true},
        {"type":"path","points":[[10,10],[20,10]],"dashed":true},
        {"type":"point","at":[400,500],"radius":30,"label":"A"}])")
                                 .page(pen);
    ASSERT_EQ(page->ink.size(), 3);
    const notes::Ink& triangle = *page->ink[0];
    // Closing a path repeats its first point, so three corners make four points and the stroke
    // ends where it began.
    EXPECT_EQ(triangle.points.size(), 4);
    EXPECT_EQ(triangle.points[3], triangle.points[0]);
    EXPECT_EQ(triangle.color(), kInk);
    EXPECT_EQ(triangle.width(), 2);
    EXPECT_EQ(triangle.penStyle(), QStringLiteral("pen"));
    EXPECT_EQ(triangle.linePattern(), QStringLiteral("dot"));
    EXPECT_TRUE(triangle.marker());
    EXPECT_FALSE(triangle.smooth());
    EXPECT_EQ(QList<double>(triangle.pressures.begin(), triangle.pressures.end()), QList<double>(4, 1.0));
    // The item's own dashes win over the "dot" pattern of the pen.
    EXPECT_EQ(page->ink[1]->linePattern(), QStringLiteral("dash"));

    const notes::Ink& dot = *page->ink[2];
    // A dot is a stroke of two points 0.001 apart, whose thickness makes the disc. The width is
    // twice the radius, so the clamped radius of 10 gives 20.
    EXPECT_EQ(pointsOf(dot), (QList<QPointF>{QPointF(400, 500), QPointF(400.001, 500)}));
    EXPECT_EQ(dot.width(), 20);  // radius clamped to 10
    EXPECT_FALSE(dot.marker());
    EXPECT_EQ(dot.linePattern(), QStringLiteral("solid"));

    // Depths follow the drawing order: title, strokes, dot, its label.
    QList<qint64> depths{page->texts[0]->z()};
    for (const auto& ink : page->ink)
        depths.append(ink->z());
    depths.append(page->texts[1]->z());
    EXPECT_EQ(depths, (QList<qint64>{1, 2, 3, 4, 5}));
    EXPECT_EQ(page->texts[1]->text, QStringLiteral("A"));
    // The label is anchored 8 to the right of the point, and its text box starts 8 to the left of
    // that anchor, so the two cancel out at 400.
    EXPECT_DOUBLE_EQ(page->texts[1]->x, 400 + 8 - 8);
}

// The page a figure adds after its source page: the source's size, paper and rules, the
// request's pen.
TEST(MathDrawingPage, TheFigurePageFollowsItsSourcePage) {
    const notes::NotePage source(notes::NotePageOptions{.paper = QStringLiteral("dot"),
                                                        .ruleSpacing = 20,
                                                        .ruleWidth = 1.5,
                                                        .ruleColor = 0xFF112233,
                                                        .width = 600,
                                                        .height = 900});
    // The 10 by 10 size is deliberately unlike the source's, so a page laid out from the style
    // would be noticed.
    MathPageStyle pen = style(10, 10);
    pen.color = 0xFFAA0000;
    pen.strokeWidth = 5;
    pen.marker = true;
    const NotePagePtr page =
        figure(R"([{"type":"path","points":[[0,0],[800,1000]]}])").pageAfter(source, pen);
    EXPECT_NE(page->id, source.id);
    EXPECT_EQ(page->width, 600);
    EXPECT_EQ(page->height, 900);
    EXPECT_EQ(page->paper, QStringLiteral("dot"));
    EXPECT_EQ(page->ruleSpacing, 20);
    EXPECT_EQ(page->ruleWidth, 1.5);
    EXPECT_EQ(page->ruleColor, 0xFF112233u);
    ASSERT_EQ(page->ink.size(), 1);
    EXPECT_EQ(page->ink[0]->color(), 0xFFAA0000u);
    EXPECT_EQ(page->ink[0]->width(), 5);
    EXPECT_TRUE(page->ink[0]->marker());
    // The sheet is scaled into the source's size, not the style's.
    for (const QPointF& point : pointsOf(*page->ink[0])) {
        EXPECT_GE(point.x(), 0);
        EXPECT_LE(point.x(), 600);
        EXPECT_LE(point.y(), 900);
    }
    // For 600 by 900 the scale is 0.75: the sheet takes 600 by 750 and starts at y 75, so the last
    // point lies at y 825. A sheet fitted into the style's 10 by 10 could not get past 100.
    EXPECT_GT(pointsOf(*page->ink[0]).back().y(), 100);
}

// The x axis steps by 1 and the y axis by 2, from 0 to 10. Zero gets a tick but no number, since
// the O stands there. That makes 6 + 5 numbers, x, y, O and the title: 15 texts.
TEST(MathDrawingPage, GraphTicksAxisNamesAndOrigin) {
    const NotePagePtr page = figure(graph("[-3,3,-1,10]")).page(style());
    const std::set<QString> texts = textsOf(page);
    const std::set<QString> expected{QStringLiteral("図"), QStringLiteral("-3"), QStringLiteral("-2"),
                                     QStringLiteral("-1"), QStringLiteral("1"),  QStringLiteral("2"),
                                     QStringLiteral("3"),  QStringLiteral("4"),  QStringLiteral("6"),
                                     QStringLiteral("8"),  QStringLiteral("10"), QStringLiteral("x"),
                                     QStringLiteral("y"),  QStringLiteral("O")};
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(page->texts.size(), 15);  // "2" twice: on both axes
    // Two axes, 7 x ticks, 6 y ticks, one curve.
    EXPECT_EQ(page->ink.size(), 2 + 7 + 6 + 1);
    // An x tick 8 long, centred on the x axis at x = 1 (page x 500).
    const QList<QPointF> tick = pointsOf(*page->ink[2 + 4]);
    // y = 0 lies one of the range's 11 units above the box's lower edge at 800, about 745.45 on
    // the page.
    const double axisY = 800 - 1.0 / 11 * 600;
    EXPECT_EQ(tick[0].x(), 500);
    EXPECT_NEAR(tick[0].y(), axisY - 4, 1e-9);
    EXPECT_NEAR(tick[1].y(), axisY + 4, 1e-9);

    const NotePagePtr plain = figure(graph("[-3,3,-1,10]", R"({"ticks":false})")).page(style());
    // Without ticks only the two axes and the curve remain, and the axis names and the O go as
    // well, leaving just the title.
    EXPECT_EQ(plain->ink.size(), 3);
    EXPECT_EQ(plain->texts.size(), 1);

    // Ticks fall on multiples of the step, not on steps counted from the range's edge: with step
    // 2, the range from -5 to 5 gets -4, -2, 0, 2 and 4, five on each axis.
    const NotePagePtr even = figure(graph("[-5,5,-5,5]")).page(style());
    std::set<QString> numbers;
    for (const auto& text : even->texts)
        numbers.insert(text->text);
    for (const char* value : {"-4", "-2", "2", "4"})
        EXPECT_TRUE(numbers.count(QString::fromLatin1(value))) << value;
    EXPECT_FALSE(numbers.count(QStringLiteral("-5")) || numbers.count(QStringLiteral("1")));
    EXPECT_EQ(even->ink.size(), 2 + 5 + 5 + 1);
}

TEST(MathDrawingPage, CurvesSplitAtAsymptotesAndStopWhereUndefined) {
    const NotePagePtr tangent =
        figure(R"([{"type":"graph","box":[100,200,700,800],"range":[-5,5,-5,5],"function":"tan","ticks":false}])")
            .page(style());
    // Between -5 and 5 the tangent has asymptotes near -4.71, -1.57, 1.57 and 4.71, and four cuts
    // leave five runs.
    ASSERT_EQ(tangent->ink.size(), 2 + 5);  // axes, then five runs between the asymptotes
    for (qsizetype i = 2; i < tangent->ink.size(); ++i) {
        const QList<QPointF> run = pointsOf(*tangent->ink[i]);
        ASSERT_GE(run.size(), 2);
        // Neighbouring points may differ by at most 40 % of the box height, 240 units here. A
        // bigger jump would mean that a line was drawn across an asymptote.
        for (qsizetype k = 1; k < run.size(); ++k)
            EXPECT_LE(std::abs(run[k].y() - run[k - 1].y()), 0.4 * 600);
        for (const QPointF& p : run)
            EXPECT_TRUE(p.y() >= 200 && p.y() <= 800);
    }

    const NotePagePtr root =
        figure(R"([{"type":"graph","box":[100,200,700,800],"range":[-2,2,-1,2],"function":"sqrt","ticks":false}])")
            .page(style());
    ASSERT_EQ(root->ink.size(), 3);
    const QList<QPointF> curve = pointsOf(*root->ink[2]);
    EXPECT_EQ(curve.first().x(), 400);  // x = 0
    // With 513 samples over the range from -2 to 2, sample 256 falls exactly on 0. Samples 256 to
    // 512 have a root, which makes 257 points, and the undefined half leaves no stroke behind.
    EXPECT_EQ(curve.size(), 257);

    const NotePagePtr limited = figure(graph("[-3,3,-1,10]", R"({"ticks":false,"domain":[-1,2]})")).page(style());
    const QList<QPointF> part = pointsOf(*limited->ink.last());
    // The full 513 samples are spread over the domain rather than the range, so a narrowed curve
    // keeps its fineness. With 100 units per x, -1 lands at 300 and 2 at 600.
    EXPECT_EQ(part.size(), 513);
    EXPECT_NEAR(part.first().x(), 300, 1e-9);
    EXPECT_NEAR(part.last().x(), 600, 1e-9);
}

TEST(MathDrawingPage, GraphPointsAndBoundaries) {
    // The raw string needs its own delimiter because the label O(0,0) ends in a bracket and a
    // quote, which would close a plain one. Ticks are off so that axis numbers do not mix with the
    // texts sought.
    const NotePagePtr page = figure(graph("[-3,3,-1,10]", R"js({"ticks":false,
        "points":[{"x":1.5,"y":2.25,"guides":true},{"x":0,"y":0,"label":"O(0,0)"}],
        "boundaries":[{"axis":"x","value":2},{"axis":"y","value":4,"label":"y=4"}]})js"))
                                .page(style());
    const std::set<QString> texts = textsOf(page);
    // Missing labels are filled in from the values: the first point becomes (1.5, 2.25) and the
    // first boundary x=2. Labels that are given stay as written.
    for (const char16_t* text : {u"(1.5, 2.25)", u"O(0,0)", u"x=2", u"y=4"})
        EXPECT_TRUE(texts.count(QString::fromUtf16(text))) << QString::fromUtf16(text).toStdString();
    int dashed = 0;
    for (const auto& ink : page->ink)
        dashed += ink->linePattern() == QLatin1String("dash");
    EXPECT_EQ(dashed, 2 + 2);  // two boundaries, two guides

    // Each row changes one thing in a graph that is otherwise valid, so the sentence can be traced
    // to a single rule. Null coefficients set the polynomial aside, so that the unknown function
    // name is what gets checked.
    const struct {
        const char* extra;
        const char16_t* sentence;
    } faults[] = {
        {R"({"points":[{"x":4,"y":1}]})", u"重要点が範囲外です。"},
        {R"({"points":[3]})", u"重要点が不正です。"},
        {R"({"points":{"x":1}})", u"重要点が多すぎます。"},
        {R"({"boundaries":[{"axis":"z","value":1}]})", u"境界線が不正です。"},
        {R"({"boundaries":[{"axis":"y","value":11}]})", u"境界線が範囲外です。"},
        {R"({"domain":[2,1]})", u"定義域が表示範囲外です。"},
        {R"({"domain":[1]})", u"定義域が不正です。"},
        {R"({"coefficients":[1,2,3,4,5,6,7,8]})", u"多項式の次数が不正です。"},
        {R"({"coefficients":null,"function":"cot"})", u"未対応の関数です。"},
        {R"({"coefficients":[1000001]})", u"図の座標が不正です。"},
        {R"({"amplitude":"2"})", u"図の座標が不正です。"},
        {R"({"range":[3,-3,-1,10]})", u"グラフの範囲が不正です。"},
        {R"({"box":[700,200,100,800]})", u"グラフの範囲が不正です。"},
        {R"({"box":[100,200,700,1200]})", u"図が用紙の範囲外です。"},
    };
    for (const auto& [extra, sentence] : faults) {
        SCOPED_TRACE(extra);
        const std::string items = graph("[-3,3,-1,10]", extra);
        EXPECT_EQ(failure(figure(items)), QString::fromUtf16(sentence));
    }
    // The 13 boundaries are equal and each is valid alone, so it is their number that is refused;
    // repeats are not merged.
    std::string many = R"({"boundaries":[)";
    for (int i = 0; i < 13; ++i)
        many += std::string(i ? "," : "") + R"({"axis":"x","value":0})";
    EXPECT_EQ(failure(figure(graph("[-3,3,-1,10]", many + "]}"))), QStringLiteral("境界線が多すぎます。"));
}

// Three of the twelve edges meet at the hidden corner, and those three must be dashed. Both depth
// directions are tried because the corner moves with the depth while the rule stays the same.
TEST(MathDrawingPage, CuboidHiddenEdgesMeetAtVertexSeven) {
    for (const char* depth : {"[130,-100]", "[-130,100]"}) {
        SCOPED_TRACE(depth);
        const NotePagePtr page = figure(std::string(R"([{"type":"cuboid","origin":[250,300],"size":[300,300],"depth":)") +
                                        depth + R"(,"labels":["A","B","C","D","E","F","G","H"],"dimensions":["","",""]}])")
                                     .page(style());
        // Twelve strokes with the eight labels and the title as the only texts: empty dimension
        // strings pass the check but draw nothing.
        ASSERT_EQ(page->ink.size(), 12);
        EXPECT_EQ(page->texts.size(), 1 + 8);
        // The second character tells the two depth strings apart. The corner is the front face's
        // lower left one moved by the depth: (250, 600) goes to (380, 500) or to (120, 700).
        const QPointF v7 = depth[1] == '1' ? QPointF(250 + 130, 300 + 300 - 100) : QPointF(250 - 130, 300 + 300 + 100);
        for (qsizetype i = 0; i < 12; ++i) {
            const QList<QPointF> edge = pointsOf(*page->ink[i]);
            const bool atSeven = edge.contains(v7);
            EXPECT_EQ(page->ink[i]->linePattern() == QLatin1String("dash"), atSeven) << "edge " << i;
        }
    }
    const NotePagePtr measured = figure(R"([{"type":"cuboid","origin":[250,300],"size":[300,300],"depth":[130,-100],
        "dimensions":["3 cm","","4 cm"]}])")
                                     .page(style());
    EXPECT_EQ(textsOf(measured), (std::set<QString>{QStringLiteral("図"), QStringLiteral("3 cm"), QStringLiteral("4 cm")}));

    // Among the faults, a depth below one unit is refused as a size, and a list of two dimensions
    // is refused rather than filled up. The last cuboid has valid measures but reaches x 900 on a
    // sheet 800 wide.
    const struct {
        const char* item;
        const char16_t* sentence;
    } faults[] = {
        {R"({"type":"cuboid","origin":[250,300],"size":[300,300],"depth":[130,-100],"labels":["A","B","C","D","E","F","G"]})",
         u"頂点名は8個指定してください。"},
        {R"({"type":"cuboid","origin":[250,300],"size":[300,300],"depth":[0.5,0.4]})", u"立体の寸法が不正です。"},
        {R"({"type":"cuboid","origin":[250,300],"size":[300],"depth":[130,-100]})", u"立体の寸法が不正です。"},
        {R"({"type":"cuboid","origin":[250,300],"size":[300,300],"depth":[130,-100],"dimensions":["1","2"]})",
         u"辺の長さが不正です。"},
        {R"({"type":"cuboid","origin":[600,300],"size":[300,300],"depth":[130,-100]})", u"図が用紙の範囲外です。"},
    };
    for (const auto& [item, sentence] : faults)
        EXPECT_EQ(failure(figure(std::string("[") + item + "]")), QString::fromUtf16(sentence)) << item;
}

TEST(MathDrawingPage, EllipsesPathsLabelsAndTheirSentences) {
    const NotePagePtr round = figure(R"([{"type":"ellipse","center":[400,500],"rx":100,"ry":50}])").page(style());
    ASSERT_EQ(round->ink.size(), 1);
    EXPECT_EQ(round->ink[0]->points.size(), 193);
    // The outline starts at the rightmost point, the centre plus rx.
    EXPECT_EQ(round->ink[0]->points[0], QPointF(500, 500));

    QString longLabel(81, QLatin1Char('a'));
    // One point more than the 512 that a path may hold, as the full paths in PageLimits show. The
    // points are equal, so repeated points count too.
    std::string points513 = R"([{"type":"path","points":[)";
    for (int i = 0; i < 513; ++i)
        points513 += std::string(i ? "," : "") + "[1,1]";
    points513 += "]}]";
    // The label rows carry a valid path, so that a page without strokes cannot be the reason they
    // fail; the lone label shows that very failure. A label with no text at all gets the sentence
    // for one that is too long.
    const struct {
        std::string items;
        const char16_t* sentence;
    } faults[] = {
        {R"([{"type":"ellipse","center":[400,500],"rx":400,"ry":50}])", u"円の大きさが不正です。"},
        {R"([{"type":"ellipse","center":[400,500],"rx":100}])", u"円の大きさが不正です。"},
        {R"([{"type":"ellipse","center":[100,100],"rx":150,"ry":50}])", u"円が用紙の範囲外です。"},
        {points513, u"線の点数が不正です。"},
        {R"([{"type":"path","points":[[1,1]]}])", u"線の点数が不正です。"},
        {R"([{"type":"path","points":[[1,1],[2]]}])", u"図の点が不正です。"},
        {R"([{"type":"path","points":[[1,1],[801,2]]}])", u"図が用紙の範囲外です。"},
        {R"([{"type":"path","points":[[1,1],[true,2]]}])", u"図の座標が不正です。"},
        {R"([{"type":"path","points":[[1,1],[2,2]]},{"type":"label","at":[1,1]}])", u"ラベルが長すぎます。"},
        {R"([{"type":"path","points":[[1,1],[2,2]]},{"type":"label","at":[1,1],"text":")" + longLabel.toStdString() + R"("}])",
         u"ラベルが長すぎます。"},
        {R"([{"type":"path","points":[[1,1],[2,2]]},{"type":"point","at":[1,1],"label":""}])", u"ラベルが不正です。"},
        {R"([{"type":"label","at":[1,1],"text":"A"}])", u"線を生成できませんでした。"},
        {R"([{"type":"arc"}])", u"未対応の図の要素です。"},
        {R"([{"points":[[1,1],[2,2]]}])", u"未対応の図の要素です。"},
    };
    // The shown part is cut, because the path with 513 points would flood the message.
    for (const auto& [items, sentence] : faults)
        EXPECT_EQ(failure(figure(items)), QString::fromUtf16(sentence)) << items.substr(0, 120);
}

// This emoji takes two UTF-16 units, so 80 of them are 160 units. If the label check counted
// units, the shortened title would be refused, since a label of 81 letters already is. An empty
// title is an error and is not replaced by a default.
TEST(MathDrawingPage, TitlesAreCutAndCountedInCodePoints) {
    const MathDrawing path = figure(R"([{"type":"path","points":[[1,1],[2,2]]}])");
    EXPECT_EQ(failure(MathDrawing(QString(), path.items())), QStringLiteral("ラベルが不正です。"));
    // 90 emoji: the title keeps 80 of them (160 UTF-16 units), and the label takes them.
    QString emoji;
    for (int i = 0; i < 90; ++i)
        emoji += QStringLiteral("📐");
    const NotePagePtr page = MathDrawing(emoji, path.items()).page(style());
    EXPECT_EQ(page->texts[0]->text, emoji.left(160));
}

TEST(MathDrawingPage, PageLimits) {
    // Builds `full` paths of 512 points and one of `last` points, each within the limit of a
    // single path, so only the page's total can fail.
    auto paths = [](int full, int last) {
        std::string items = "[";
        auto path = [&](int count) {
            items += std::string(items.size() > 1 ? "," : "") + R"({"type":"path","points":[)";
            for (int i = 0; i < count; ++i)
                items += std::string(i ? "," : "") + "[5,5]";
            items += "]}";
        };
        for (int i = 0; i < full; ++i)
            path(512);
        path(last);
        return figure(items + "]");
    };
    // 31 * 512 + 128 = 16,000 points are still drawn; one more is refused.
    EXPECT_EQ(failure(paths(31, 128)), QStringLiteral("<drawn>"));  // 16,000 points
    EXPECT_EQ(failure(paths(31, 129)), QStringLiteral("図が複雑すぎます。"));

    std::string dots = "[";
    // The items are cuboids, whatever the variable is called. Each has 12 edges, so 21 of them
    // make 252 strokes and the fifth edge of the 22nd is number 257. The 96 items themselves are
    // accepted.
    for (int i = 0; i < 96; ++i)
        dots += std::string(i ? "," : "") + R"({"type":"cuboid","origin":[250,300],"size":[300,300],"depth":[130,-100]})";
    EXPECT_EQ(failure(figure(dots + "]")), QStringLiteral("図が複雑すぎます。"));  // 257th stroke
}

namespace {

::testing::AssertionResult closeEnough(const QImage& rendered, const QImage& stored) {
    // Both pictures are brought to the same plain ARGB format, since the painted one has
    // premultiplied colours. The loops use the rendered size, so the two pictures must be equally
    // large.
    const QImage a = rendered.convertToFormat(QImage::Format_ARGB32);
    const QImage b = stored.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts as different once a single channel is off by more than 24, which
            // leaves room for small differences in edge smoothing.
            if (std::abs(qRed(p) - qRed(q)) > 24 || std::abs(qGreen(p) - qGreen(q)) > 24 ||
                std::abs(qBlue(p) - qBlue(q)) > 24 || std::abs(qAlpha(p) - qAlpha(q)) > 24)
                ++differing;
        }
    }
    // Up to one pixel in 200 may differ. A picture of 400 by 566 has 226,400 pixels and may thus
    // have 1,132 that differ.
    if (differing <= qint64(a.width()) * a.height() / 200)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ";
}

QImage painted(const NotePagePtr& page, double scale) {
    QImage image(int(page->width * scale), int(page->height * scale), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it has to be filled before painting.
    image.fill(Qt::white);
    QPainter canvas(&image);
    // The canvas carries the scale, so the ink painter is given the page's own size and works in
    // page units.
    canvas.scale(scale, scale);
    notes::InkPainter painter(page);
    painter.paint(canvas, QSizeF(page->width, page->height));
    return image;
}

}  // namespace

// The two pages differ in shape on purpose: the first leaves spare room above and below the sheet,
// the second to its left and right. Both are painted at half size, as 400 by 566 and 800 by 500
// pixels.
TEST(MathDrawingPageGolden, GraphAndSolidPages) {
    const MathDrawing parabola = figure(R"js([{"type":"graph","box":[100,200,700,800],"range":[-3,3,-1,10],
        "coefficients":[0,0,1],"equation":"y=x^2","points":[{"x":2,"y":4,"guides":true}],
        "boundaries":[{"axis":"x","value":-2,"label":"x=-2"}]},
        {"type":"label","at":[100,880],"text":"頂点 O(0, 0)"}])js",
                                        QStringLiteral("y=x^2 のグラフ"));
    EXPECT_TRUE(testing_support::matchesGolden(painted(parabola.page(style(800, 1132)), 0.5),
                                               QStringLiteral(QV_TEST_DATA_DIR "/golden"), QStringLiteral("math_graph"),
                                               closeEnough));
    // Puts the remaining item kinds on one page: the cuboid with labels and lengths, a dashed
    // ellipse with a labelled centre point, and a small tangent graph whose runs must stop at its
    // box.
    const MathDrawing solid = figure(R"([{"type":"cuboid","origin":[180,300],"size":[300,300],"depth":[130,-100],
        "labels":["A","B","C","D","E","F","G","H"],"dimensions":["3 cm","3 cm","3 cm"]},
        {"type":"ellipse","center":[400,800],"rx":150,"ry":60,"dashed":true},
        {"type":"point","at":[400,800],"label":"P"},
        {"type":"graph","box":[500,650,760,950],"range":[-5,5,-5,5],"function":"tan","ticks":false}])",
                                     QStringLiteral("立方体ABCD-EFGH"));
    EXPECT_TRUE(testing_support::matchesGolden(painted(solid.page(style(1600, 1000)), 0.5),
                                               QStringLiteral(QV_TEST_DATA_DIR "/golden"), QStringLiteral("math_solid"),
                                               closeEnough));
}
