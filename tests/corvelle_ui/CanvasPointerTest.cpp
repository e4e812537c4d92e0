/*
 * Follows mouse and tablet input from the host widget to page nodes, canvas-wide listeners and
 * gesture recognizers. The fixture and the logging recognizers write to one shared string list, so
 * comparing that list checks who was reached and in what order. Mouse input is sent through the
 * window, while tablet events are delivered straight to the host. The last test joins input and
 * painting: pen samples handled by the paper become points of the live stroke, and the repaint
 * counts are checked as they arrive.
 */
#include "corvelle_ui/canvas/CanvasAnchoredWidget.h"
#include "corvelle_ui/canvas/CanvasHost.h"
#include "corvelle_ui/gestures/GestureRecognizer.h"
#include "corvelle_ui/input/PointerArea.h"

#include "CanvasTestNodes.h"
#include "support/TestSupport.h"

#include <QPointingDevice>
#include <QTabletEvent>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>
#include <memory>

using namespace series;
using namespace canvas_test;

namespace {

// Phases without a name of their own become "other", so an unexpected one shows up as a mismatch
// in the log.
QString phaseName(PointerPhase phase) {
    switch (phase) {
    case PointerPhase::Down: return QStringLiteral("down");
    case PointerPhase::Move: return QStringLiteral("move");
    case PointerPhase::Up: return QStringLiteral("up");
    case PointerPhase::Cancel: return QStringLiteral("cancel");
    default: return QStringLiteral("other");
    }
}

// Logs when it joins a pointer's arena and every event it is routed.
class LoggingRecognizer : public GestureRecognizer {
public:
    // Borrows the log, which has to outlive the recognizer. In the tests the fixture is declared
    // first and so is destroyed last.
    LoggingRecognizer(QString name, QStringList* log) : name_(std::move(name)), log_(log) {}
    // Writes its entry before the base class decides, so it marks the moment the recognizer is
    // asked. The method is const, but the list is reached through a pointer and can still be
    // appended to.
    bool isPointerAllowed(const PointerEvent& event) const override {
        log_->append(name_ + QStringLiteral(":joins"));
        return GestureRecognizer::isPointerAllowed(event);
    }
    // Logs and stores the event before tracking is stopped, so the final up is in the log as well.
    // The position is kept as it is delivered, which lets a test see which coordinates the
    // recognizer was given.
    void handleEvent(const PointerEvent& event) override {
        log_->append(name_ + QLatin1Char(':') + phaseName(event.phase));
        lastPosition = event.position;
        stopTrackingIfPointerNoLongerDown(event);
    }
    QPointF lastPosition;

private:
    QString name_;
    QStringList* log_;
};

const QPointingDevice* stylus() {
    // One static device serves all the events. QTabletEvent refers to its device and does not own
    // it, so the device has to outlive each event.
    static const QPointingDevice device(QStringLiteral("test stylus"), 0x5151, QInputDevice::DeviceType::Stylus,
                                        QPointingDevice::PointerType::Pen,
                                        QInputDevice::Capability::Position | QInputDevice::Capability::Pressure,
                                        1, 3);
    return &device;
}

void sendTablet(QWidget* widget, QEvent::Type type, QPointF at, quint64 timestampMs) {
    // A release carries no held buttons and no pressure; a press or a move carries the left button
    // and a pressure of 0.6.
    const Qt::MouseButtons buttons = type == QEvent::TabletRelease ? Qt::NoButton : Qt::LeftButton;
    QTabletEvent event(type, stylus(), at, widget->mapToGlobal(at), type == QEvent::TabletRelease ? 0.0 : 0.6, 0, 0,
                       0, 0, 0, Qt::NoModifier, Qt::LeftButton, buttons);
    event.setTimestamp(timestampMs);
    // sendEvent delivers before it returns, so the event can live on the stack, and the widget has
    // handled the sample by the next line of the test.
    QCoreApplication::sendEvent(widget, &event);
}

// A host in a window: a page box at (40, 30) holding a page surface of 300 x 400 that
// logs its pointers.
struct Fixture {
    QWidget window;
    // Adding it to the layout makes the window its parent, and the window then deletes it.
    CanvasHost* host = new CanvasHost;
    BoxNode* surface = nullptr;
    QStringList log;
    // Positions as the surface's handler receives them, in the surface's own coordinates.
    QList<QPointF> surfacePositions;

    Fixture() {
        window.resize(400, 500);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(host);
        host->root()->setTransform(QTransform::fromTranslate(40, 30));
        surface = host->root()->addChild(std::make_unique<BoxNode>(QRectF(0, 0, 300, 400), Qt::white));
        surface->setPointerHandler([this](PointerEvent& event) {
            log.append(QStringLiteral("surface:") + phaseName(event.phase));
            surfacePositions.append(event.position);
        });
        host->addCanvasListener(
            [this](PointerEvent& event) { log.append(QStringLiteral("canvas:") + phaseName(event.phase)); });
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    // Rounds to whole pixels, so tests should pick whole host coordinates if they go on to compare
    // positions exactly.
    QPoint inWindow(QPointF hostPoint) const { return host->mapTo(&window, hostPoint.toPoint()); }
};

}  // namespace

TEST(CanvasPointers, ThePageLevelHandlerRunsBeforeTheCanvasWideHandlerForEachEvent) {
    Fixture f;
    LoggingRecognizer nodeRecognizer(QStringLiteral("surface-recognizer"), &f.log);
    LoggingRecognizer canvasRecognizer(QStringLiteral("canvas-recognizer"), &f.log);
    f.surface->addRecognizer(&nodeRecognizer);
    f.host->addCanvasRecognizer(&canvasRecognizer);
    // The view zoomed 2x: node positions are page-box coordinates.
    f.host->setViewTransform(QTransform::fromScale(2, 2));

    // The press at (180, 160) is halved by the zoom and loses the page offset (40, 30), which
    // gives (50, 50) on the surface. The move and the release at (190, 170) give (55, 55).
    QTest::mousePress(f.window.windowHandle(), Qt::LeftButton, {}, f.inWindow(QPointF(180, 160)));
    QTest::mouseMove(f.window.windowHandle(), f.inWindow(QPointF(190, 170)));
    QTest::mouseRelease(f.window.windowHandle(), Qt::LeftButton, {}, f.inWindow(QPointF(190, 170)));

    const QStringList expected = {
        "surface:down", "surface-recognizer:joins", "canvas:down", "canvas-recognizer:joins",
        "surface:move", "canvas:move",              "surface-recognizer:move", "canvas-recognizer:move",
        "surface:up",   "canvas:up",                "surface-recognizer:up",   "canvas-recognizer:up",
    };
    // For each event the surface comes before the canvas. On the down each recognizer is asked
    // right after the handler of its own level and gets no event of its own; on the move and the
    // up both handlers run before either recognizer.
    EXPECT_EQ(f.log, expected);
    ASSERT_EQ(f.surfacePositions.size(), 3);
    EXPECT_EQ(f.surfacePositions[0], QPointF(180 / 2.0 - 40, 160 / 2.0 - 30));
    EXPECT_EQ(nodeRecognizer.lastPosition, QPointF(190 / 2.0 - 40, 170 / 2.0 - 30));
    // A canvas-wide recognizer is given host coordinates, untouched by the zoom and the page
    // offset that the node's recognizer sees applied.
    EXPECT_EQ(canvasRecognizer.lastPosition, QPointF(190, 170));
    EXPECT_TRUE(f.host->pointerPath(1).isEmpty());
}

TEST(CanvasPointers, BlockedNodesGetNothingWhileCanvasWideHandlersRun) {
    Fixture f;
    f.host->setPointerBlocked(true);
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, f.inWindow(QPointF(100, 100)));
    EXPECT_EQ(f.log, (QStringList{"canvas:down", "canvas:up"}));

    // Blocked in the middle of a contact: the rest of it reaches no node either.
    f.log.clear();
    f.host->setPointerBlocked(false);
    QTest::mousePress(f.window.windowHandle(), Qt::LeftButton, {}, f.inWindow(QPointF(100, 100)));
    f.host->setPointerBlocked(true);
    QTest::mouseRelease(f.window.windowHandle(), Qt::LeftButton, {}, f.inWindow(QPointF(100, 100)));
    // The surface saw the contact begin but gets neither its up nor a cancel. A node's handler
    // cannot count on an end for each down.
    EXPECT_EQ(f.log, (QStringList{"surface:down", "canvas:down", "canvas:up"}));
}

TEST(CanvasPointers, APointerOnAnAnchoredControlReachesOnlyTheCanvasWideHandlers) {
    Fixture f;
    auto* control = new QWidget;
    control->resize(80, 40);
    PointerArea::attach(control);
    auto* anchored = new CanvasAnchoredWidget(f.host, control);
    anchored->setAnchor(QPointF(100, 100));  // over the page surface
    control->show();
    // The click is at (120, 120) from the page's origin, 20 units in from the control's corner at
    // (100, 100). The surface lies under the same point, so a "surface" entry in the log would
    // mean that the pointer had passed through the control.
    QTest::mouseClick(f.window.windowHandle(), Qt::LeftButton, {}, f.inWindow(QPointF(40 + 120, 30 + 120)));
    EXPECT_EQ(f.log, (QStringList{"canvas:down", "canvas:up"}));
}

TEST(CanvasPointers, TabletMovesRepaintOnlyTheLiveNodeWithTheSegmentRects) {
    CanvasHost host;
    host.resize(600, 800);
    host.root()->setTransform(QTransform::fromTranslate(50, 40));
    const QRectF page(0, 0, 500, 700);
    auto* paper = host.root()->addChild(std::make_unique<BoxNode>(page, Qt::white));
    paper->setRetained(true);
    auto* ink = host.root()->addChild(std::make_unique<StrokesNode>(page, 1200));
    ink->setRetained(true);
    auto* live = host.root()->addChild(std::make_unique<LiveNode>(page));
    // The page surface writes: every pen sample becomes a point of the live stroke.
    paper->setPointerHandler([live](PointerEvent& event) {
        // Ink and live node lie above the paper but have the Ignore policy, so the pen reaches the
        // paper's handler. The release is left out, as it would add a second point at the last
        // position.
        if (event.phase == PointerPhase::Down || event.phase == PointerPhase::Move)
            live->addPoint(event.position);
    });
    host.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&host));
    testing_support::drainPostedEvents();
    const int paperPaints = paper->paintCount();
    const int inkPaints = ink->paintCount();
    const int livePaints = live->paintCount();
    host.setRecordUpdates(true);

    quint64 time = 1000;
    // The press adds the first point at page position (50, 260). With no segment yet it marks
    // nothing, so the 200 moves account for all the expected rects.
    sendTablet(&host, QEvent::TabletPress, QPointF(100, 300), time);
    QList<QRect> expected;
    QPointF last(100 - 50, 300 - 40);
    for (int i = 1; i <= 200; ++i) {
        const QPointF at(100 + i * 2.0, 300 + 40 * std::sin(i / 9.0));
        const QPointF local = at - QPointF(50, 40);
        // The first move goes to about (102, 304.4) on the host. Its segment, grown by 2.5 on each
        // side, aligns outward to x 97, y 297, 8 wide and 10 high.
        expected.append(live->deviceTransform().mapRect(live->segmentRect(last, local)).toAlignedRect());
        last = local;
        sendTablet(&host, QEvent::TabletMove, at, time += 4);
        testing_support::drainPostedEvents();
    }
    sendTablet(&host, QEvent::TabletRelease, last + QPointF(50, 40), time += 4);
    testing_support::drainPostedEvents();

    // One point from the press and 200 from the moves.
    EXPECT_EQ(live->points().size(), 201);
    EXPECT_EQ(host.recordedUpdates(), expected);
    EXPECT_EQ(paper->paintCount(), paperPaints);
    EXPECT_EQ(ink->paintCount(), inkPaints);
    EXPECT_GT(live->paintCount(), livePaints);
    EXPECT_LE(live->paintCount() - livePaints, 200);
}
