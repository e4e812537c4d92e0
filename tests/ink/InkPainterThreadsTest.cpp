// Page painters in worker threads (previews, exports) while the UI thread paints: every
// image must equal the one painted alone. The process-wide caches behind the painter
// (stroke pictures, render bounds, outline and live paths, text fonts, the chart hook)
// would otherwise be changed from several threads at once; under the sanitizer build
// that corrupts them or crashes.

#include "ink/InkPainter.h"
#include "ink/StrokeRenderCache.h"
#include "model/Ink.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <array>
#include <atomic>
#include <cmath>
#include <latch>
#include <random>
#include <thread>
#include <vector>

using namespace notes;

namespace {

constexpr QSize kSize(300, 400);

// A page of a notebook: paper, a few page objects (styled text, a sticky note, a shape,
// a chart) and more strokes than the stroke cache keeps, in every pen, pattern and clip,
// so that painting records, evicts and replays pictures all the time.
std::shared_ptr<NotePage> notebookPage(int index) {
    static const char* const papers[] = {"plain", "ruled", "grid", "dot", "plain"};
    auto page = std::make_shared<NotePage>(NotePageOptions{.paper = papers[index % 5], .width = 300, .height = 400});
    std::mt19937 random(unsigned(17 + index));
    std::uniform_real_distribution<double> unit(0, 1);
    qint64 z = 1;

    auto title = std::make_shared<NoteText>(QStringLiteral("ページ %1 のノート\n二行目").arg(index + 1), 0xFF1F2A36, 20,
                                            10, NoteTextOptions{.z = z++, .width = 220, .height = 60, .fontSize = 18});
    title->selection = {0, 3};
    title->decorate(QStringLiteral("bold"), true);
    title->selection = {};
    auto sticky = std::make_shared<NoteText>(QStringLiteral("付箋"), 0xFF3B3B3B, 180, 300,
                                             NoteTextOptions{.z = z++, .width = 100, .height = 80, .fontSize = 14,
                                                             .sticky = true});
    auto shape = std::make_shared<NoteText>(QString(), 0xFFE67E22, 20, 320,
                                            NoteTextOptions{.z = z++, .shape = "star", .filled = true, .width = 60,
                                                            .height = 60});
    auto chart = std::make_shared<NoteText>(QString(), 0xFF000000, 100, 320,
                                            NoteTextOptions{.z = z++, .chart = JsonMap{}, .width = 60, .height = 50});
    page->texts = {title, sticky, shape, chart};

    static const char* const pens[] = {"pen", "ballpoint", "pencil", "fountain", "brush", "crayon", "permanent"};
    static const char* const patterns[] = {"solid", "solid", "fine", "coarse", "wave:12", "wave:inf"};
    for (int s = 0; s < 300; ++s) {
        const QPointF origin(10 + unit(random) * 260, 80 + unit(random) * 220);
        QList<QPointF> points;
        QList<double> pressures;
        const int count = 4 + int(unit(random) * 20);
        for (int k = 0; k < count; ++k) {
            points.append(origin + QPointF(k * 1.8, 5 * std::sin(k * 0.6 + s)));
            pressures.append(0.6 + 0.5 * unit(random));
        }
        InkOptions options{.z = z++,
                           .penStyle = pens[s % 7],
                           .smooth = s % 5 != 0,
                           .linePattern = patterns[s % 6],
                           .pressures = pressures};
        if (s % 11 == 0)
            options.clips = {GeometryClip({origin, origin + QPointF(20, 0), origin + QPointF(20, 20)}, s % 2 == 0)};
        if (s % 13 == 0)
            options.marker = true;
        const quint32 color = s % 9 == 0 ? 0x99E74C3C : 0xFF000000 | quint32(random() & 0x7F7F7F);
        page->ink.append(std::make_shared<Ink>(points, color, 1 + (s % 4), std::move(options)));
    }
    // An outline region and a cover.
    const QString outline = QStringLiteral("outline:0xFF2C3E50:0.3");
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{30, 370}, {90, 360}, {130, 390}}, 0xFFF7DC6F, 16,
                                           InkOptions{.z = z++, .linePattern = outline}));
    page->ink.append(std::make_shared<Ink>(QList<QPointF>{{200, 60}, {280, 60}}, 0xFF5D6D7E, 14,
                                           InkOptions{.z = z++, .penStyle = "marker", .smooth = true, .cover = true}));
    return page;
}

// A chart painter that draws bars of the object's colour.
void paintBars(QPainter& canvas, const JsonMap&, quint32 color, QSizeF size) {
    for (int i = 0; i < 3; ++i)
        canvas.fillRect(QRectF(6 + i * size.width() / 3, size.height() * (0.3 + 0.2 * i), size.width() / 5,
                               size.height() * (0.7 - 0.2 * i)),
                        QColor::fromRgba(color | 0xFF000000));
}

QImage render(const std::shared_ptr<const NotePage>& page) {
    QImage image(kSize, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter canvas(&image);
    InkPainter(page).paint(canvas, QSizeF(kSize));
    canvas.end();
    return image;
}

}  // namespace

TEST(InkPainterThreads, WorkersAndTheUiThreadPaintWhatEachPaintsAlone) {
    setNoteChartPainter(paintBars);
    constexpr int kPages = 5;  // page 0 on the UI thread, one worker for each other page
    constexpr int kRounds = 2;
    std::vector<std::shared_ptr<const NotePage>> pages;
    std::vector<QImage> alone;
    for (int i = 0; i < kPages; ++i) {
        pages.push_back(notebookPage(i));
        StrokeRenderCache::instance().clear();
        alone.push_back(render(pages.back()));
    }
    StrokeRenderCache::instance().clear();

    std::array<std::atomic<int>, kPages> same{};
    std::latch start(kPages);
    std::vector<std::thread> workers;
    for (int i = 1; i < kPages; ++i) {
        workers.emplace_back([&, i] {
            start.arrive_and_wait();
            for (int round = 0; round < kRounds; ++round)
                same[i] += render(pages[i]) == alone[i] ? 1 : 0;
        });
    }
    start.arrive_and_wait();
    for (int round = 0; round < kRounds; ++round) {
        setNoteChartPainter(paintBars);  // the hook may be installed while workers paint
        same[0] += render(pages[0]) == alone[0] ? 1 : 0;
    }
    for (std::thread& worker : workers)
        worker.join();
    for (int i = 0; i < kPages; ++i)
        EXPECT_EQ(same[i].load(), kRounds) << "page " << i;
    setNoteChartPainter(nullptr);
}
