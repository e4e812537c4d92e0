#include "ink/HandwrittenLoop.h"
#include "ink/LiveStrokeFilter.h"
#include "ink/StrokeEnd.h"
#include "model/Ink.h"

#include <QList>
#include <benchmark/benchmark.h>
#include <cmath>
#include <random>
#include <vector>

namespace {

using namespace std::chrono_literals;
using notes::PenTime;

struct Sample {
    QPointF position;
    PenTime time;
    double contact;
    double width;
};

// Handwriting-like samples at 240 Hz: a wandering curve with jitter, pressure changes,
// now and then a spike off the line and a light turn.
std::vector<Sample> handwriting(int count) {
    std::mt19937 random(42);
    std::uniform_real_distribution<double> jitter(-0.05, 0.05);
    std::vector<Sample> samples;
    samples.reserve(size_t(count));
    double angle = 0;
    QPointF at(100, 100);
    for (int i = 0; i < count; ++i) {
        angle += 0.08 * std::sin(i * 0.05) + jitter(random);
        at += QPointF(std::cos(angle), std::sin(angle)) * 1.2;
        QPointF position = at + QPointF(jitter(random), jitter(random));
        double contact = 0.5 + 0.2 * std::sin(i * 0.03);
        if (i % 97 == 50)
            position += QPointF(0, 25);  // a spike
        if (i % 131 == 70) {
            contact = 0.08;  // a light turn
            position += QPointF(-std::sin(angle), std::cos(angle)) * 1.5;
        }
        samples.push_back({position, PenTime(i * 4167), contact, 0.6 + contact});
    }
    return samples;
}

// The pen samples of one stroke through the editor's filter; the counter is the cost
// per sample, which should not grow with the stroke.
void BM_LiveStrokeFilterPerSample(benchmark::State& state) {
    const std::vector<Sample> samples = handwriting(int(state.range(0)));
    notes::LiveStrokeFilter filter(0.15, 60ms);
    for (auto _ : state) {
        filter.reset();
        size_t accepted = 0;
        for (const Sample& s : samples)
            accepted += filter.add(s.position, s.time, s.contact, s.width, 1.5).size();
        accepted += filter.finish().size();
        benchmark::DoNotOptimize(accepted);
    }
    state.counters["per_sample"] = benchmark::Counter(double(samples.size()),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}
BENCHMARK(BM_LiveStrokeFilterPerSample)->Arg(100)->Arg(10000);

// A finished stroke of `count` samples: an oval written round once, ending a few pixels
// short of its start (closed at pen-up), or an open wave (left open).
struct Finished {
    QList<QPointF> points;
    QList<double> pressures;
    QList<PenTime> times;
    QList<double> contacts;
};

Finished finishedStroke(int count, bool loop) {
    Finished f;
    for (int i = 0; i < count; ++i) {
        const double t = double(i) / (count - 1);
        const QPointF p = loop ? QPointF(400 + 300 * std::cos(t * 6.2), 400 + 200 * std::sin(t * 6.2))
                               : QPointF(t * 1500, 400 + 60 * std::sin(t * 40));
        f.points.append(p);
        f.pressures.append(1.0 + 0.2 * std::sin(i * 0.1));
        f.times.append(PenTime(i * 4167));
        f.contacts.append(0.5);
    }
    return f;
}

// The whole pen-up step of the editor on a stroke: lift-off clean-up, pressures cut to
// the points, loop closing.
void BM_PenUpCleanup(benchmark::State& state) {
    const bool loop = state.range(1) != 0;
    const Finished f = finishedStroke(int(state.range(0)), loop);
    const PenTime penUp = f.times.last() + 8ms;
    for (auto _ : state) {
        state.PauseTiming();
        notes::Ink stroke(f.points, 0xff000000u, 2.0, {.smooth = true, .pressures = f.pressures});
        state.ResumeTiming();
        notes::stabilizeStrokeEnd(stroke.points, f.times, penUp, f.contacts, 1.5);
        stroke.pressures.setLength(stroke.points.size());
        const bool closed = notes::closeHandwrittenLoop(stroke, 1.5);
        if (closed != loop)
            state.SkipWithError("the stroke did not end as expected");
        benchmark::DoNotOptimize(stroke.points.size());
    }
}
BENCHMARK(BM_PenUpCleanup)->ArgNames({"samples", "loop"})->Args({2000, 0})->Args({2000, 1});

}  // namespace
