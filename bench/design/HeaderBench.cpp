/*
 * Builds a 420 by 800 window with a frosted header over a long list and steps it by hand, counting
 * how often the backdrop is captured and blurred. FrostedSheet leaves the list scrolled to 400;
 * each benchmark makes its own sheet, then clears the counters of the shared scheduler so that the
 * setup is not counted. A step keeps one order: repaint the rows, flush the scheduler, repaint the
 * header. The loops do not turn the event loop, so they use repaint(), which paints at once.
 */
#include "design/NotesFrostedHeader.h"
#include "design/NotesSheetDrag.h"

#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <algorithm>

// A sheet of 200 rows scrolling under a frosted header: one scroll step (the rows move
// by one pixel, the glass recaptures, blurs once and repaints), and a step that repaints
// the sheet without changing what lies under the header (capture and hash only: no new
// blur).

namespace {

using series::BackdropScheduler;

// 200 rows of text, 48 high, with a divider under each.
class Rows : public QWidget {
public:
    static constexpr int kRows = 200;
    static constexpr int kRowHeight = 48;

    explicit Rows(int width) {
        setFixedSize(width, kRows * kRowHeight);
        // Qt does not clear behind an opaque widget, so paintEvent must fill the whole event rect
        // before it draws rows.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        painter.fillRect(event->rect(), Qt::white);
        // Only rows touching the event rect are drawn: y 400 to 471 gives rows 400 / 48 = 8 to 471
        // / 48 = 9.
        const int first = std::max(0, event->rect().top() / kRowHeight);
        const int last = std::min(kRows - 1, event->rect().bottom() / kRowHeight);
        for (int i = first; i <= last; ++i) {
            const QRect row(0, i * kRowHeight, width(), kRowHeight);
            // The right edge lands at x 44 whatever the width, leaving a 28 by 28 square.
            painter.fillRect(row.adjusted(16, 10, -width() + 44, -10), QColor::fromHsv((i * 37) % 360, 120, 220));
            painter.setPen(QColor(0x14, 0x21, 0x2C));
            painter.drawText(row.adjusted(56, 0, -16, 0), Qt::AlignVCenter, QStringLiteral("ノート %1  ページの設定と書き込み").arg(i + 1));
            painter.fillRect(QRect(16, row.bottom(), width() - 32, 1), QColor(0xE4, 0xE8, 0xEC));
        }
    }
};

struct FrostedSheet {
    QWidget window;
    QScrollArea* area = nullptr;
    notes::NotesFrostedHeader* header = nullptr;

    FrostedSheet() {
        window.resize(420, 800);
        auto* surface = new notes::NotesSheetScrollSurface(&window);
        surface->setGeometry(window.rect());
        auto* content = new QWidget;
        area = new QScrollArea(content);
        area->setFrameShape(QFrame::NoFrame);
        area->setGeometry(0, 0, 420, 800);
        area->setWidget(new Rows(420));
        auto* box = new QWidget;
        box->setFixedHeight(72);
        header = new notes::NotesFrostedHeader(box, content);
        header->setGeometry(0, 0, 420, 72);
        surface->setChild(content);
        BackdropScheduler::instance().setIdleInterval(0);
        window.show();
        // The show's pending events go first, because setValue clamps to the range the bar has at
        // that moment.
        QApplication::processEvents();
        area->verticalScrollBar()->setValue(400);  // frosted through and through
        QApplication::processEvents();
        BackdropScheduler::instance().flush();
    }
    // The scheduler outlives the sheet, so an interval of 0 would carry over into benchmarks run
    // later in the process.
    ~FrostedSheet() { BackdropScheduler::instance().setIdleInterval(500); }
};

void BM_FrostedHeaderScrollStep(benchmark::State& state) {
    FrostedSheet sheet;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    QScrollBar* bar = sheet.area->verticalScrollBar();
    scheduler.resetCounters();
    int steps = 0;
    for (auto _ : state) {
        // Values run from 400 to 599 and then jump back 199 pixels; the very first step sets the
        // value the bar already has.
        bar->setValue(400 + (steps % 200));
        sheet.area->viewport()->repaint();
        scheduler.flush();
        sheet.header->repaint();
        ++steps;
    }
    state.counters["blurs_per_step"] = double(scheduler.counters().blurs) / std::max(1, steps);
    state.counters["captures_per_step"] = double(scheduler.counters().captures) / std::max(1, steps);
}
BENCHMARK(BM_FrostedHeaderScrollStep)->Unit(benchmark::kMicrosecond);

// The sheet repaints but nothing under the header moved.
void BM_FrostedHeaderStepUnchanged(benchmark::State& state) {
    FrostedSheet sheet;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    scheduler.resetCounters();
    int steps = 0;
    for (auto _ : state) {
        sheet.area->viewport()->repaint();
        // The bar stays at 400, so the header is invalidated by hand to make the flush capture
        // again.
        series::SeriesBackdrop::invalidate(sheet.header);
        scheduler.flush();
        sheet.header->repaint();
        ++steps;
    }
    state.counters["blurs_per_step"] = double(scheduler.counters().blurs) / std::max(1, steps);
    state.counters["captures_per_step"] = double(scheduler.counters().captures) / std::max(1, steps);
}
BENCHMARK(BM_FrostedHeaderStepUnchanged)->Unit(benchmark::kMicrosecond);

}  // namespace
