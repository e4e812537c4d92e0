#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/NoteActionRow.h"
#include "design/NotesGlassChoices.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPointingDevice>
#include <benchmark/benchmark.h>

#include "WidgetBench.h"

// One pointer move of a press-and-drag over a glass list of 40 rows opened over a page:
// the highlight follows the pointer from row to row (argument 0), or the pointer is below
// the panel and stretches it (argument 1). A move must never capture or blur the backdrop
// again: the counters report the blurs and captures of the opening (one each) and per
// move (none), and the list's and the page's areas repainted per move in panels.

namespace {

using bench_support::FrameClock;
using bench_support::PaintWatch;

using series::SeriesChoiceOption;
using series::SeriesView;

// A page with ruled lines under the panel.
class RuledPage : public QWidget {
protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter p(this);
        p.fillRect(event->rect(), QColor(0xF4, 0xF1, 0xEA));
        p.setPen(QColor(0x9B, 0xB4, 0xD0));
        for (int y = 40; y < height(); y += 28)
            p.drawLine(0, y, width(), y);
    }
};

void sendMouse(QWidget* target, QEvent::Type type, QPointF window, Qt::MouseButtons buttons) {
    const QPointF local = target->mapFrom(target->window(), window);
    QMouseEvent event(type, local, window, target->mapToGlobal(local), Qt::LeftButton, buttons, Qt::NoModifier,
                      QPointingDevice::primaryPointingDevice());
    QApplication::sendEvent(target, &event);
}

void BM_GlassChoicesDragMove(benchmark::State& state) {
    const bool stretching = state.range(0) == 1;
    FrameClock clock;
    QWidget window;
    window.resize(1024, 768);
    auto* navigator = new series::SeriesNavigator(&window);
    navigator->setGeometry(window.rect());
    auto* page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new RuledPage; });
    page->settings().transitionMs = 0;
    navigator->push(page);

    series::BackdropScheduler& scheduler = series::BackdropScheduler::instance();
    scheduler.setIdleInterval(0);
    window.show();
    QApplication::processEvents();
    scheduler.flush();
    scheduler.resetCounters();

    QList<SeriesChoiceOption> options;
    for (int i = 0; i < 40; ++i) {
        SeriesChoiceOption o;
        o.value = i;
        o.label = SeriesView::text(QStringLiteral("選択肢 %1").arg(i + 1));
        options.append(o);
    }
    auto future = notes::showNotesGlassChoices(navigator, QRectF(900, 20, 42, 42), options);
    for (int i = 0; i < 40; ++i) {
        clock.frame();
        QApplication::processEvents();
    }
    scheduler.flush();
    QApplication::processEvents();
    const auto opening = scheduler.counters();

    auto* list = navigator->top()->content()->findChild<notes::NotesGlassChoices*>();
    if (!list)
        list = qobject_cast<notes::NotesGlassChoices*>(navigator->top()->content());
    if (!list) {
        state.SkipWithError("no list");
        return;
    }
    const QRect panel(list->mapTo(&window, QPoint()), list->size());
    QWidget* leaf = list->rowBox(1)->findChild<notes::NoteActionRow*>();
    const double x = panel.center().x();
    const double top = panel.top() + 60;
    const double bottom = panel.bottom() - 60;
    const QPointF start(x, top);
    sendMouse(leaf, QEvent::MouseButtonPress, start, Qt::LeftButton);
    sendMouse(leaf, QEvent::MouseMove, start + QPointF(0, 8), Qt::LeftButton);
    for (int i = 0; i < 30; ++i) {
        clock.frame();
        QApplication::processEvents();
    }

    PaintWatch watch;
    list->installEventFilter(&watch);
    PaintWatch pageWatch;
    QWidget* pageContent = page->content();
    pageContent->installEventFilter(&pageWatch);
    scheduler.resetCounters();
    int moves = 0;
    for (auto _ : state) {
        // Down and back over the rows, or to and fro below the panel, 3 px a move.
        const int phase = moves % 200;
        const double along = phase < 100 ? phase : 200 - phase;
        const QPointF at = stretching ? QPointF(x, panel.bottom() + 60 + along * 3)
                                      : QPointF(x, top + (bottom - top) * along / 100);
        sendMouse(leaf, QEvent::MouseMove, at, Qt::LeftButton);
        // Animations started by the move join the clock on the next turn of the loop.
        QApplication::processEvents();
        clock.frame();
        QApplication::processEvents();
        ++moves;
    }
    state.counters["blurs_at_opening"] = double(opening.blurs);
    state.counters["captures_at_opening"] = double(opening.captures);
    state.counters["blurs_per_move"] = double(scheduler.counters().blurs) / std::max(1, moves);
    state.counters["captures_per_move"] = double(scheduler.counters().captures) / std::max(1, moves);
    state.counters["list_area_per_move_in_panels"] =
        double(watch.area) / std::max(1, moves) / (double(panel.width()) * panel.height());
    state.counters["page_area_per_move_in_panels"] =
        double(pageWatch.area) / std::max(1, moves) / (double(panel.width()) * panel.height());
    state.counters["stretch_scale_y"] = list->stretch().scaleY;
    list->removeEventFilter(&watch);
    pageContent->removeEventFilter(&pageWatch);
    sendMouse(leaf, QEvent::MouseButtonRelease, QPointF(5, 700), Qt::NoButton);
    scheduler.setIdleInterval(500);
}
BENCHMARK(BM_GlassChoicesDragMove)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
