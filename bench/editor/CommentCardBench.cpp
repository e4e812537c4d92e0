// A pen sample on a comment card: the sample joins the card's live stroke and the card is
// painted again, as the next frame does. Ratio to watch: a card holding 200 strokes against
// one holding 2 (at most 1.3).

#include "editor/InlineCommentCard.h"

#include "corvelle_ui/canvas/CanvasPaintContext.h"
#include "corvelle_ui/input/PointerEvent.h"
#include "model/ObjectComment.h"

#include <QImage>
#include <QPainter>
#include <benchmark/benchmark.h>

#include <cmath>

using namespace notes;

namespace {

void BM_CommentCard_PenSample(benchmark::State& state) {
    auto comment = std::make_shared<ObjectComment>(QPointF(10, 10), QStringList{}, QStringLiteral("メモ"));
    for (int i = 0; i < state.range(0); ++i) {
        QList<QPointF> points;
        // Points run from x 0.05 to 0.92. The base height rises 0.0047 per stroke and wraps at
        // 0.9: stroke 180 sits at 0.896, stroke 181 at 0.0007.
        for (int k = 0; k < 30; ++k)
            points << QPointF(0.05 + 0.9 * k / 30, std::fmod(0.05 + i * 0.0047, 0.9) + 0.02 * std::sin(k * 0.6));
        comment->drawing << std::make_shared<Ink>(points, 0xFF243C37, 2.0 / 236,
                                                  InkOptions{.pressures = QList<double>(points.size(), 1.0)});
    }
    InlineCommentCard card;
    InlineCommentCardInputs inputs;
    // Shared with the card, so strokes taken from the drawing below also leave what the card
    // paints.
    inputs.comment = comment;
    inputs.drawEnabled = true;
    card.setInputs(inputs);
    QImage screen(260, 180, QImage::Format_ARGB32_Premultiplied);
    qint64 pointer = 1;
    int sample = 0;
    auto send = [&](series::PointerPhase phase) {
        series::PointerEvent e;
        e.pointer = pointer;
        e.kind = series::PointerKind::Stylus;
        e.phase = phase;
        // The count runs on across strokes: x sweeps 20 to 219, then jumps back to 20, while y
        // stays within 30 to 90.
        e.position = QPointF(20 + (sample % 200), 60 + 30 * std::sin(sample * 0.1));
        ++sample;
        card.onPointer(e);
    };
    auto paint = [&] {
        QPainter painter(&screen);
        card.paint(painter, {});
    };
    // Pen-down comes before timing, so the first timed move already extends a live stroke.
    send(series::PointerPhase::Down);
    paint();
    for (auto _ : state) {
        for (int k = 0; k < 32; ++k) {
            send(series::PointerPhase::Move);
            paint();
        }
        state.PauseTiming();
        send(series::PointerPhase::Up);
        // Drops the last stroke after the lift; otherwise the drawing would grow each round and
        // blur the 2 against 200 comparison.
        comment->drawing.removeLast();
        ++pointer;
        send(series::PointerPhase::Down);
        state.ResumeTiming();
    }
    // Counts only the 32 timed moves; the untimed lift and pen-down are left out.
    state.SetItemsProcessed(state.iterations() * 32);
}
BENCHMARK(BM_CommentCard_PenSample)->Arg(2)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
