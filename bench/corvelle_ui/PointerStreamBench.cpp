// Cost of one pen sample through the kit's pointer stream: a tablet move delivered to the
// leaf of three nested areas, with one listener and a drag recogniser that has won the
// pointer, against the same event delivered to a plain widget.

#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include <QApplication>
#include <QPointingDevice>
#include <QTabletEvent>
#include <QWidget>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

const QPointingDevice* benchPen() {
    static const QPointingDevice* pen = new QPointingDevice(
        QStringLiteral("bench pen"), 7001, QInputDevice::DeviceType::Stylus,
        QPointingDevice::PointerType::Pen,
        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure |
            QInputDevice::Capability::XTilt | QInputDevice::Capability::YTilt,
        1, 3, QString(), QPointingDeviceUniqueId::fromNumericId(7001), qApp);
    return pen;
}

void sendPen(QWidget* to, QEvent::Type type, QPointF pos, quint64 ms) {
    QTabletEvent ev(type, benchPen(), pos, to->mapToGlobal(pos), 0.5, 10.f, -20.f, 0.f, 0.0,
                    0.f, Qt::NoModifier,
                    type == QEvent::TabletMove ? Qt::NoButton : Qt::LeftButton,
                    type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton);
    ev.setTimestamp(ms);
    QApplication::sendEvent(to, &ev);
}

struct Nest {
    Nest() {
        top = std::make_unique<QWidget>();
        top->resize(800, 800);
        mid = new QWidget(top.get());
        mid->setGeometry(20, 20, 760, 760);
        leaf = new QWidget(mid);
        leaf->setGeometry(20, 20, 720, 720);
    }
    std::unique_ptr<QWidget> top;
    QWidget* mid;
    QWidget* leaf;
};

void runMoves(benchmark::State& state, QWidget* target) {
    quint64 ms = 1000;
    sendPen(target, QEvent::TabletPress, {10, 10}, ms);
    qreal x = 10;
    for (auto _ : state) {
        x = x > 700 ? 10 : x + 1;
        sendPen(target, QEvent::TabletMove, {x, 10 + x / 2}, ++ms);
    }
    sendPen(target, QEvent::TabletRelease, {x, 10}, ++ms);
    state.SetItemsProcessed(state.iterations());
}

void BM_PenMoveThroughThreeAreas(benchmark::State& state) {
    Nest nest;
    for (QWidget* w : {nest.top.get(), nest.mid, nest.leaf}) series::PointerArea::attach(w);
    qint64 seen = 0;
    series::PointerArea::attach(nest.mid)->addListener(
        series::contactPhases(), [&](series::PointerEvent& ev) { seen += ev.pointer; });
    auto* drag = new series::DragRecognizer(series::DragRecognizer::Axis::Free);
    series::PointerArea::attach(nest.leaf)->addRecognizer(drag);
    qreal travelled = 0;
    QObject::connect(drag, &series::DragRecognizer::dragUpdate,
                     [&](const series::DragDetails& d) { travelled += d.delta.x(); });
    runMoves(state, nest.leaf);
    benchmark::DoNotOptimize(seen);
    benchmark::DoNotOptimize(travelled);
}
BENCHMARK(BM_PenMoveThroughThreeAreas);

// The same event to the same widgets without the stream, for the ratio.
void BM_PenMoveToPlainWidget(benchmark::State& state) {
    Nest nest;
    runMoves(state, nest.leaf);
}
BENCHMARK(BM_PenMoveToPlainWidget);

}  // namespace
