/*
 * Checks how a chart, given as a JSON map of kind, title and rows, turns into drawing. The layout
 * cases feed a map through the helpers to get a ChartLayout and compare its sectors, marks and
 * labels with hand-computed positions, so they need no image. Other cases cover reading damaged
 * maps, building a map from typed text, row colours, repaint decisions and real pixels. The last
 * one switches the process-wide chart painter on and off, and puts it back to null before its
 * assertions run.
 */
#include "aids/NoteChartPainter.h"

#include "documents/RenderNotePage.h"
#include "engine/Futures.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"
#include "model/NoteText.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QPainter>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace notes;

namespace {

namespace json = boost::json;

const QColor kTeal = QColor::fromRgba(0xFF2F6F68);
constexpr double kDegree = std::numbers::pi / 180;

JsonMap chartOf(const char* text) { return JsonMap(json::parse(text).as_object()); }

JsonMap chart(const QString& kind, const QList<double>& values, int labelsFrom = 0) {
    json::array rows;
    for (qsizetype i = 0; i < values.size(); ++i)
        rows.push_back(json::array{json::string("項目" + std::to_string(labelsFrom + i)), values[i]});
    return JsonMap(json::object{{"kind", kind.toStdString()}, {"title", "学習記録"}, {"rows", std::move(rows)}});
}

// Unlike chart(), this writes the values as JSON integers, so integer rows are covered too. They
// add up to 95, the total behind the percentages.
JsonMap defaultChart(const QString& kind) {
    return JsonMap(json::object{{"kind", kind.toStdString()},
                                {"title", "学習記録"},
                                {"rows", json::array{json::array{"国語", 30}, json::array{"数学", 45}, json::array{"英語", 20}}}});
}

// A box of 480 by 320 lays out at scale 1, so the positions expected below are in the chart's own
// units.
ChartLayout layoutOf(const JsonMap& map, QSizeF size = {480, 320}) { return NoteChartPainter(map, kTeal).layout(size); }

QStringList texts(const ChartLayout& layout) {
    QStringList result;
    for (const ChartLabel& label : layout.labels())
        result.append(label.text);
    return result;
}

// Gives the bounds of the filled marks in mark order, leaving out one colour. An invalid QColor()
// equals no valid colour, so passing it leaves none of those out.
QList<QRectF> filledBoxes(const ChartLayout& layout, const QColor& notThis) {
    QList<QRectF> boxes;
    for (const ChartMark& mark : layout.marks) {
        if (mark.kind == ChartMark::Fill && mark.color != notThis)
            boxes.append(mark.path.boundingRect());
    }
    return boxes;
}

}  // namespace

TEST(NoteChart, DonutOfTheDefaultRows) {
    const ChartLayout layout = layoutOf(defaultChart("donut"));
    ASSERT_EQ(layout.sectors.size(), 3);
    const double full[] = {360.0 * 30 / 95, 360.0 * 45 / 95, 360.0 * 20 / 95};
    EXPECT_NEAR(full[0], 113.7, 0.05);
    EXPECT_NEAR(full[1], 170.5, 0.05);
    EXPECT_NEAR(full[2], 75.8, 0.05);
    // Sectors begin at the top, -90 degrees, and follow in row order. Each gives up 0.012 rad of
    // its share, half at either end: the first has 113.7 degrees, or 1.984 rad, and keeps 1.972.
    double start = -90;
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(layout.sectors[i].sweep, full[i] * kDegree - 0.012, 1e-12);
        EXPECT_NEAR(layout.sectors[i].start, start * kDegree + 0.006, 1e-12);
        start += full[i];
    }
    EXPECT_EQ(layout.sectors[1].color, chartRowColor(kTeal, 1));
    const QStringList shown = texts(layout);
    for (const char* text : {"国語  31.6%", "数学  47.4%", "英語  21.1%", "合計", "95"})
        EXPECT_TRUE(shown.contains(QString::fromUtf8(text))) << text;

    EXPECT_TRUE(texts(layoutOf(chart("donut", {1.5, 2}))).contains("3.5"));
}

TEST(NoteChart, PieGapsShrinkForNarrowSectorsAndVanishForOneRow) {
    // A sweep of 0.04 rad leaves a gap of a quarter of it, not 0.012.
    const double small = 0.04 / (2 * std::numbers::pi);
    // The two values add up to 1, so the first sector's full sweep is exactly 0.04; minus a gap of
    // 0.01 that makes 0.03.
    const ChartLayout narrow = layoutOf(chart("pie", {small, 1 - small}));
    EXPECT_NEAR(narrow.sectors[0].sweep, 0.03, 1e-12);
    const ChartLayout single = layoutOf(chart("pie", {5}));
    ASSERT_EQ(single.sectors.size(), 1);
    EXPECT_NEAR(single.sectors[0].sweep, 2 * std::numbers::pi, 1e-12);

    // Twelve rows: twelve sectors, ten legend entries.
    const ChartLayout twelve = layoutOf(chart("pie", QList<double>(12, 1)));
    EXPECT_EQ(twelve.sectors.size(), 12);
    EXPECT_EQ(texts(twelve).filter(QStringLiteral("%")).size(), 10);

    // A negative value or a zero total draws only the title.
    for (const QList<double>& values : {QList<double>{-1, 5}, QList<double>{0, 0}}) {
        const ChartLayout refused = layoutOf(chart("donut", values));
        EXPECT_TRUE(refused.sectors.isEmpty());
        EXPECT_EQ(texts(refused), QStringList{"学習記録"});
    }
}

TEST(NoteChart, BarsHangFromTheZeroLine) {
    const ChartLayout layout = layoutOf(chart("bar", {-10, 20}));
    ASSERT_TRUE(layout.zeroLine);
    // The plot spans y 56 to 271, 215 high, for values from -10 to 20. Zero lies a third of the
    // way up, 215 / 3 = 71.7 above the bottom.
    EXPECT_NEAR(*layout.zeroLine, 271 - 215.0 / 3, 1e-9);
    EXPECT_NEAR(*layout.zeroLine, 199.3, 0.05);
    // Skips the title, which comes first. Five axis numbers divide the range of 30 into steps of
    // 7.5.
    EXPECT_EQ(texts(layout).mid(1, 5), (QStringList{"20.0", "12.5", "5.0", "-2.5", "-10.0"}));
    const QList<QRectF> bars = filledBoxes(layout, QColor());
    ASSERT_EQ(bars.size(), 2);
    EXPECT_NEAR(bars[0].top(), *layout.zeroLine, 1e-9);  // below the line
    EXPECT_NEAR(bars[0].bottom(), 271, 1e-9);
    EXPECT_NEAR(bars[1].bottom(), *layout.zeroLine, 1e-9);  // above it
    EXPECT_NEAR(bars[1].top(), 56, 1e-9);

    // All-zero values have no range to divide by, so the line rests on the bottom edge and the
    // bars have no height.
    const ChartLayout zeros = layoutOf(chart("bar", {0, 0, 0}));
    EXPECT_NEAR(*zeros.zeroLine, 271, 1e-9);
    for (const QRectF& bar : filledBoxes(zeros, QColor()))
        EXPECT_EQ(bar.height(), 0);

    const ChartLayout horizontal = layoutOf(chart("horizontal", {-10, 20}));
    EXPECT_NEAR(*horizontal.zeroLine, 110 + 350.0 / 3, 1e-9);
}

TEST(NoteChart, TableWritesValuesWithAPoint) {
    const ChartLayout layout = layoutOf(chart("table", {30, 2.25}));
    EXPECT_EQ(texts(layout), (QStringList{"学習記録", "項目0", "30.0", "項目1", "2.25"}));
    EXPECT_EQ(chartNumberText(-0.5), "-0.5");
    EXPECT_EQ(chartNumberText(1e12), "1000000000000.0");
    EXPECT_EQ(chartNumberText(0.1 + 0.2), "0.30000000000000004");
}

TEST(NoteChart, ScalesIntoItsBoxAndCentres) {
    const ChartLayout layout = layoutOf(defaultChart("bar"), QSizeF(240, 320));
    // The smaller ratio wins: 240 / 480 = 0.5 against 320 / 320 = 1. The chart is then 160 high,
    // and half of the remaining 160 goes above it.
    EXPECT_EQ(layout.scale, 0.5);
    EXPECT_EQ(layout.origin, QPointF(0, 80));
    EXPECT_EQ(layoutOf(defaultChart("bar"), QSizeF(960, 320)).origin, QPointF(240, 0));
    EXPECT_EQ(layoutOf(defaultChart("bar"), QSizeF(0, 320)).marks.size(), 0);
    EXPECT_EQ(layoutOf(defaultChart("bar"), QSizeF(100, -1)).marks.size(), 0);
}

TEST(NoteChart, DrawsAtMostThirtyRows) {
    QList<double> values;
    for (int i = 0; i < 10000; ++i)
        values.append(i);
    const JsonMap many = chart("line", values);
    // The cut is made while reading, so the rows past the thirtieth do not reach the layout.
    EXPECT_EQ(ChartData::read(many).rows.size(), 30);
    EXPECT_EQ(layoutOf(chart("line", values.mid(0, 31))).drawnRows, 30);
    EXPECT_EQ(texts(layoutOf(chart("bar", values.mid(0, 31)))).filter(QStringLiteral("項目")).size(), 30);
}

TEST(NoteChart, ReadsMalformedMapsLeniently) {
    struct Case {
        const char* map;
        const char* kind;
        const char* title;
        QList<ChartRow> rows;
    };
    // A kind or title that is not a string reads as empty, and rows that are not an array as no
    // rows. A row is kept if it is an array of two; "12", null, true and 1e999 count as 0, and
    // numbers are held within -1e12 to 1e12. A name that is not a string becomes its JSON text.
    // 18446744073709551615 is above the signed 64-bit range and still has to reach the upper
    // limit.
    const Case cases[] = {
        {R"({})", "", "", {}},
        {R"({"kind":3,"title":["x"],"rows":{"a":1}})", "", "", {}},
        {R"({"kind":"pie","title":null,"rows":"1,2"})", "pie", "", {}},
        {R"({"kind":"bar","rows":[["a","12"],["b",null],["c",true],["d",1e999]]})", "bar", "", {{"a", 0}, {"b", 0}, {"c", 0}, {"d", 0}}},
        {R"({"kind":"bar","rows":[["a"],["b",1,2],"c",5,null,{"x":1},["e",2]]})", "bar", "", {{"e", 2}}},
        {R"({"kind":"table","rows":[[7,1e15],[null,-1e15],[[1,2],0.5],[{"k":"v"},-3]]})", "table", "",
         {{"7", 1e12}, {"null", -1e12}, {"[1,2]", 0.5}, {R"({"k":"v"})", -3}}},
        {R"({"kind":"donut","title":"t","rows":[[1.5,18446744073709551615]]})", "donut", "t", {{"1.5", 1e12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.map);
        const ChartData data = ChartData::read(chartOf(c.map));
        EXPECT_EQ(data.kind, QString::fromUtf8(c.kind));
        EXPECT_EQ(data.title, QString::fromUtf8(c.title));
        EXPECT_EQ(data.rows, c.rows);
        // Every kind paints them without failing.
        for (const QString& kind : chartKinds() + QStringList{"", "radar"}) {
            JsonMap map = chartOf(c.map);
            map.set(u"kind", kind);
            QImage image(120, 80, QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            QPainter painter(&image);
            NoteChartPainter(map, kTeal).paint(painter, image.size());
        }
    }
}

TEST(NoteChart, LongLabelsStopAfterTwoLines) {
    const QString word = QStringLiteral("長い項目名");
    ChartLabel label{word.repeated(20000), QPointF(0, 0), 100, 10};
    QImage image(120, 200, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        NoteChartPainter::paintLabel(painter, label, Qt::black);
    }
    // Rows are scanned downwards, so the last one with ink wins; -1 would mean a blank image and
    // fail the first check.
    int lowest = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixel(x, y) != qRgb(255, 255, 255))
                lowest = y;
        }
    }
    EXPECT_GT(lowest, 12);  // a second line was drawn
    EXPECT_LT(lowest, 32);  // and no third
}

TEST(NoteChart, RepaintsWhenWhatItDrawsChanges) {
    const NoteChartPainter base(defaultChart("bar"), kTeal);
    EXPECT_FALSE(NoteChartPainter(defaultChart("bar"), kTeal).shouldRepaint(base));
    EXPECT_TRUE(NoteChartPainter(defaultChart("bar"), Qt::red).shouldRepaint(base));
    EXPECT_TRUE(NoteChartPainter(defaultChart("pie"), kTeal).shouldRepaint(base));
    JsonMap retitled = defaultChart("bar");
    retitled.set(u"title", QStringLiteral("別"));
    EXPECT_TRUE(NoteChartPainter(retitled, kTeal).shouldRepaint(base));
    // Just the third value differs, 21 against 20, so a change in one row is enough.
    EXPECT_TRUE(NoteChartPainter(chart("bar", {30, 45, 21}), kTeal).shouldRepaint(NoteChartPainter(chart("bar", {30, 45, 20}), kTeal)));
}

TEST(NoteChart, BuildsTheMapFromTheEditorsFields) {
    const auto map = buildChartMap("bar", " 題 ", {{"国語", " 30 "}, {"数学", "-2.5"}, {"英語", "+1e3"}});
    ASSERT_TRUE(map);
    EXPECT_EQ(map->encoded(), QByteArray(R"({"kind":"bar","title":" 題 ","rows":[["国語",30.0],["数学",-2.5],["英語",1000.0]]})"));

    struct Refusal {
        const char* kind;
        QList<std::pair<QString, QString>> rows;
    };
    // Refused are text that is not wholly a number, values that are not finite, sizes above 1e12,
    // circle charts with a negative value or a zero total, and a chart without rows.
    const Refusal refusals[] = {
        {"bar", {{"a", "1x"}}},        {"bar", {{"a", "abc"}}},      {"bar", {{"a", ""}}},
        {"bar", {{"a", "inf"}}},       {"bar", {{"a", "Infinity"}}}, {"bar", {{"a", "NaN"}}},
        {"bar", {{"a", "1e400"}}},     {"bar", {{"a", "1000000000001"}}},
        {"pie", {{"a", "-1"}, {"b", "3"}}}, {"donut", {{"a", "0"}, {"b", "0"}}},
        {"table", {}},
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.kind);
        EXPECT_FALSE(buildChartMap(refusal.kind, "", refusal.rows));
    }
    EXPECT_TRUE(buildChartMap("bar", "", {{"a", "-1000000000000"}}));
    EXPECT_TRUE(buildChartMap("bar", "", {{"a", "0"}, {"b", "0"}}));
    EXPECT_TRUE(buildChartMap("pie", "", {{"a", "0"}, {"b", "0.5"}}));
    EXPECT_EQ(chartValueError(), "数値を確認してください。円グラフは0以上・合計0より大きい値が必要です。");
}

TEST(NoteChart, RowColoursTurnTheHue) {
    const QColor base = QColor::fromHslF(0.5, 0.8, 0.5);
    // Hue offsets in degrees for rows 0 to 5. Row 5 returns to the base hue but differs from row 0
    // in saturation, 0.44 against 0.32, and in lightness, 0.49 against 0.39.
    const double turns[] = {0, 24, -28, 52, -52, 0};
    for (int i = 0; i < 6; ++i) {
        const QColor row = chartRowColor(base, i).toHsl();
        EXPECT_NEAR(row.hslHueF() * 360, 180 + turns[i], 0.1) << i;
        EXPECT_NEAR(row.hslSaturationF(), 0.32 + 0.06 * (i % 3), 0.002);
        EXPECT_NEAR(row.lightnessF(), 0.39 + 0.1 * (i % 4), 0.002);
    }
    // 3.6 - 28 is below zero, so the hue wraps round to 335.6.
    EXPECT_NEAR(chartRowColor(QColor::fromHslF(0.01, 0.5, 0.5), 2).hslHueF() * 360, 3.6 - 28 + 360, 0.1);
    EXPECT_EQ(chartRowColor(QColor(10, 20, 30, 128), 0).alpha(), 128);
}

// The page painter and page renders draw chart objects once the painter is installed.
TEST(NoteChart, RenderedPagesShowCharts) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "plain", .width = 600, .height = 400});
    page->texts.append(std::make_shared<NoteText>(QString(), 0xFF2F6F68, 60, 40,
                                                  NoteTextOptions{.chart = chart("bar", {5, 10}), .width = 480, .height = 320}));
    const auto render = [&] {
        QImage image;
        image.loadFromData(testing_support::waitFor(renderNotePage(page)), "PNG");
        return image;
    };
    // The painter is shared by the whole process: it is cleared first in case it was already
    // installed, and again before the assertions, so a failing ASSERT cannot leave it behind.
    setNoteChartPainter(nullptr);
    const QImage without = render();
    installNoteChartPainter();
    const QImage with = render();
    setNoteChartPainter(nullptr);
    ASSERT_EQ(with.size(), QSize(600, 400));
    // The second bar (value 10) fills its whole column in the row colour.
    const QPointF barCentre = QPointF(60, 40) + QPointF(48 + 1.5 * 205, 150);
    // The second column starts at 48 + 205, so its centre is 355.5 in the chart and 415.5 on the
    // page. Without a painter that spot stays paper white.
    EXPECT_EQ(without.pixelColor(barCentre.toPoint()), QColor(Qt::white));
    EXPECT_EQ(with.pixelColor(barCentre.toPoint()).rgb(), chartRowColor(kTeal, 1).rgb());
}
