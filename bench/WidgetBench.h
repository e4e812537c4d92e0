#pragma once

// Pieces of the benchmarks that drive widgets frame by frame: an animation clock stepped
// by the benchmark and a counter of what a widget repaints.

#include <QAnimationDriver>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QVariantAnimation>

namespace bench_support {

// Animation time stepped by the benchmark, one frame per step, so every iteration is one
// frame whatever the wall clock does.
class FrameClock : public QAnimationDriver {
public:
    FrameClock() {
        install();
        keeper_.setDuration(1000 * 1000);
        keeper_.setLoopCount(-1);
        keeper_.setStartValue(0.0);
        keeper_.setEndValue(1.0);
        keeper_.start();
    }
    ~FrameClock() override {
        keeper_.stop();
        uninstall();
    }
    qint64 elapsed() const override { return elapsed_; }
    void frame(qint64 ms = 16) {
        elapsed_ += ms;
        advance();
    }

private:
    qint64 elapsed_ = 0;
    QVariantAnimation keeper_;
};

// Adds up what the watched widget repaints (install it as an event filter).
class PaintWatch : public QObject {
public:
    qint64 area = 0;
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
            for (const QRect& r : static_cast<QPaintEvent*>(event)->region())
                area += qint64(r.width()) * r.height();
        }
        return false;
    }
};

}  // namespace bench_support
