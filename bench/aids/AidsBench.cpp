/*
 * Times the page painter and the drafting aid painter on images in memory. Pages and aid painters
 * are built before the timed loops, so only clearing and painting count. The chart painter is a
 * process-wide hook, set before the first paint and cleared after the last; the ratio is measured
 * by a separate stopwatch once the loop has ended.
 */
#include "aids/NoteChartPainter.h"
#include "ink/WritingAidPainter.h"
#include "ink/InkPainter.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>
#include <boost/json.hpp>

#include <algorithm>
#include <chrono>

// Painting a page of 20 chart objects of 30 rows each through the page painter, against
// the same page without them (the counter "ratio" of the first is its time over the
// second's), and each drafting aid painter at twice the page scale.

namespace {

using namespace notes;
namespace json = boost::json;

std::shared_ptr<NotePage> chartPage(bool withCharts) {
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = "ruled", .width = 800, .height = 1132});
    if (!withCharts)
        return page;
    const QStringList kinds = chartKinds();
    for (int i = 0; i < 20; ++i) {
        json::array rows;
        // Values lie between 1 and 50: row 2 of chart 3 gets (74 + 33) % 50 + 1 = 8. As 37 and 50
        // share no factor, the 30 values of one chart all differ.
        for (int r = 0; r < 30; ++r)
            rows.push_back(json::array{json::string("項目 " + std::to_string(r)), double((r * 37 + i * 11) % 50 + 1)});
        NoteTextOptions options;
        options.chart = JsonMap(json::object{{"kind", kinds[i % kinds.size()].toStdString()}, {"title", "学習記録"},
                                             {"rows", std::move(rows)}});
        options.width = 360;
        options.height = 220;
        options.z = i + 1;
        // Two columns at x 20 and 420, ten rows 112 apart: chart 5 sits at (420, 234). At 220
        // high, each chart overlaps the next in its column.
        page->texts.append(std::make_shared<NoteText>(QString(), 0xFF2F6F68, 20 + (i % 2) * 400, 10 + (i / 2) * 112,
                                                      std::move(options)));
    }
    return page;
}

// Returns the total for all rounds, not a mean, so two results compare only with equal `rounds`.
double paintSeconds(const std::shared_ptr<NotePage>& page, QImage& image, int rounds) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < rounds; ++i) {
        QPainter canvas(&image);
        InkPainter(page).paint(canvas, QSizeF(image.size()));
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InkPainterPageWithCharts(benchmark::State& state) {
    installNoteChartPainter();
    const bool withCharts = state.range(0) != 0;
    const auto page = chartPage(withCharts);
    QImage image(800, 1132, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::white);
        QPainter canvas(&image);
        InkPainter(page).paint(canvas, QSizeF(image.size()));
    }
    if (withCharts) {
        const auto plain = chartPage(false);
        state.counters["ratio"] = paintSeconds(page, image, 5) / std::max(1e-9, paintSeconds(plain, image, 5));
    }
    // Cleared only after the ratio, whose paintSeconds calls need the chart painter too.
    setNoteChartPainter(nullptr);
}
BENCHMARK(BM_InkPainterPageWithCharts)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_WritingAidPainter(benchmark::State& state) {
    const char* kinds[] = {"ruler", "protractor", "compass", "triangle45", "triangle30"};
    DraftingAid aid;
    aid.kind = QString::fromLatin1(kinds[state.range(0)]);
    aid.length = aid.kind == QLatin1String("ruler") ? WritingAidGeometry::kRulerDesignLength : 240;
    state.SetLabel(aid.kind.toStdString());
    const WritingAidPainter painter(aid, QSizeF(800, 1132), 2, QColor::fromRgba(0xFF2F6F68));
    QImage image(painter.canvasSize().toSize(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        image.fill(Qt::transparent);
        QPainter canvas(&image);
        painter.paint(canvas);
    }
}
// Both ends are included, so 0 to 4 index the five entries of `kinds`; the range must change with
// that array.
BENCHMARK(BM_WritingAidPainter)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

}  // namespace
