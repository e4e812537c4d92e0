/*
 * Sends scripted mouse, touch and pen input to nested widgets and checks what the areas attached
 * to them report: order, local positions, cancellation, hover, and which contacts are left to Qt's
 * own widgets. The fixture's record() attaches an area and writes each event it sees into a shared
 * text log, which the tests compare line by line. A PointerScript plays the input in the
 * coordinates of the widget it was made with. The window has to be exposed before input starts,
 * and the log has to outlive the widgets, because destroying them can still deliver cancels.
 */
#include "corvelle_ui/gestures/DragRecognizer.h"
#include "corvelle_ui/input/GlobalPointerWatch.h"
#include "corvelle_ui/input/PointerArea.h"
#include "support/PointerScript.h"

#include <QApplication>
#include <QLineEdit>
#include <QScrollArea>
#include <QScroller>
#include <QTabletEvent>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

using namespace series;
using namespace series::testing;
using Kind = PointerScript::Kind;

namespace {

// Gives the first word of a log line. The pan and zoom phases fall to the default and share one
// word, so the log cannot tell them apart.
QString phaseName(PointerPhase p) {
    switch (p) {
    case PointerPhase::Down: return QStringLiteral("down");
    case PointerPhase::Move: return QStringLiteral("move");
    case PointerPhase::Up: return QStringLiteral("up");
    case PointerPhase::Cancel: return QStringLiteral("cancel");
    case PointerPhase::Hover: return QStringLiteral("hover");
    default: return QStringLiteral("panzoom");
    }
}

// A window holding mid (at 50,50) holding leaf (at 50,50), each 100 px smaller.
class ThreeLevels : public ::testing::Test {
protected:
    void SetUp() override {
        top = std::make_unique<QWidget>();
        top->resize(300, 300);
        mid = new QWidget(top.get());
        mid->setGeometry(50, 50, 200, 200);
        leaf = new QWidget(mid);
        // The leaf's origin is 50 + 50 = 100 in the window, so leaf 10,20 is mid 60,70 and top
        // 110,120. The positions expected in the tests follow from this.
        leaf->setGeometry(50, 50, 100, 100);
        top->show();
        // A failed ASSERT in SetUp keeps the test body from running, so no input goes to a window
        // that is not exposed yet.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(top.get()));
    }

    // Pointers still down are cancelled while the log still exists.
    void TearDown() override { top.reset(); }

    // Logs "<phase> <capture|bubble> <name> <x>,<y>" for every event the area sees.
    void record(QWidget* w, const QString& name, PointerPhases phases = contactPhases()) {
        PointerArea* area = PointerArea::attach(w);
        for (ListenerPhase when : {ListenerPhase::Capture, ListenerPhase::Bubble}) {
            const QString tag = when == ListenerPhase::Capture ? QStringLiteral("capture")
                                                               : QStringLiteral("bubble");
            // The name and tag are captured by value because the listener outlives this call. One
            // event gives a widget two lines, one for each listener phase.
            area->addListener(phases, when, [this, name, tag](PointerEvent& ev) {
                log << QStringLiteral("%1 %2 %3 %4,%5")
                           .arg(phaseName(ev.phase), tag, name)
                           .arg(ev.position.x())
                           .arg(ev.position.y());
                // Grows in step with the log, so kinds.last() belongs to the newest line.
                kinds << ev.kind;
            });
        }
    }

    // Declared before the log, so by member order alone it would be destroyed after it. TearDown()
    // resets it earlier, while the listeners can still append.
    std::unique_ptr<QWidget> top;
    QWidget* mid = nullptr;
    QWidget* leaf = nullptr;
    QStringList log;
    QList<PointerKind> kinds;
};

TEST_F(ThreeLevels, CaptureRunsRootToLeafAndBubbleLeafToRootWithLocalPositions) {
    record(top.get(), QStringLiteral("top"));
    record(mid, QStringLiteral("mid"));
    record(leaf, QStringLiteral("leaf"));
    const QStringList downOrder = {
        QStringLiteral("down capture top 110,120"),  QStringLiteral("down capture mid 60,70"),
        QStringLiteral("down capture leaf 10,20"),   QStringLiteral("down bubble leaf 10,20"),
        QStringLiteral("down bubble mid 60,70"),     QStringLiteral("down bubble top 110,120"),
    };
    for (Kind kind : {Kind::Mouse, Kind::Touch, Kind::Pen}) {
        SCOPED_TRACE(int(kind));
        log.clear();
        PointerScript script(leaf, PointerScript::Route::Window);
        script.press(kind, {10, 20});
        EXPECT_EQ(log, downOrder);
        // The path stays fixed although the pointer leaves the leaf.
        log.clear();
        script.wait(10);
        // Leaf x -30 is 50 + 50 - 30 = 70 in the window: outside the leaf, but still reported to
        // it.
        script.moveTo(kind, {-30, 20});
        // Three areas with two phases give six lines. Index 2 is the leaf's capture, 3 its bubble
        // and 5 the window's bubble; the ASSERT guards these reads.
        ASSERT_EQ(log.size(), 6);
        EXPECT_EQ(log[2], QStringLiteral("move capture leaf -30,20"));
        EXPECT_EQ(log[5], QStringLiteral("move bubble top 70,120"));
        log.clear();
        script.release(kind, {-30, 20});
        ASSERT_EQ(log.size(), 6);
        EXPECT_TRUE(log[3].startsWith(QStringLiteral("up bubble leaf")));
    }
}

TEST_F(ThreeLevels, TargetIsTheDeepestWidgetEvenWithoutAnArea) {
    QWidget* target = nullptr;
    PointerArea::attach(mid)->addListener(PointerPhase::Down, [&](PointerEvent& ev) {
        target = ev.target;
    });
    PointerScript script(mid, PointerScript::Route::Window);
    // Mid 60,60 is leaf 10,10, so the leaf is hit although only mid has an area to report it.
    script.penDown({60, 60});
    EXPECT_EQ(target, leaf);
    script.penUp({60, 60});
}

TEST_F(ThreeLevels, AttachIsIdempotentAndDisabledAreasAreSkipped) {
    EXPECT_EQ(PointerArea::attach(mid), PointerArea::attach(mid));
    EXPECT_EQ(PointerArea::of(mid), PointerArea::attach(mid));
    // of() only looks an area up; attach() is what creates one.
    EXPECT_EQ(PointerArea::of(leaf), nullptr);
    record(top.get(), QStringLiteral("top"), PointerPhase::Down);
    record(mid, QStringLiteral("mid"), PointerPhase::Down);
    // The disabled area drops out of the path, yet the window still gets its own position: leaf
    // 5,5 is 105,105 there.
    PointerArea::of(mid)->setEnabled(false);
    PointerScript script(leaf, PointerScript::Route::Window);
    script.tap(Kind::Mouse, {5, 5});
    EXPECT_EQ(log, (QStringList{QStringLiteral("down capture top 105,105"),
                                QStringLiteral("down bubble top 105,105")}));
}

TEST_F(ThreeLevels, AreaAcceptsSoNoMouseIsSynthesisedAndParentsSeeNothingOfQt) {
    int parentPresses = 0;
    struct Counter : QObject {
        int* n;
        explicit Counter(int* c) : n(c) {}
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::MouseButtonPress || e->type() == QEvent::TouchBegin ||
                e->type() == QEvent::TabletPress)
                ++*n;
            // Returning false lets the event go on, so counting does not change the delivery under
            // test.
            return false;
        }
    } counter(&parentPresses);
    // The filter sits on the parent because Qt passes an ignored press up to it. A count of zero
    // shows that the leaf's area accepted all three kinds of press.
    mid->installEventFilter(&counter);
    PointerArea::attach(leaf)->addListener(contactPhases(), [](PointerEvent&) {});
    PointerScript script(leaf, PointerScript::Route::Window);
    for (Kind kind : {Kind::Mouse, Kind::Touch, Kind::Pen}) {
        script.tap(kind, {10, 10});
        // Leaves time for a mouse press made late from the touch or pen to reach the filter before
        // the count is checked.
        script.wait(500);
    }
    EXPECT_EQ(parentPresses, 0);
}

// One row of the native field test: the value written to the property, whether mid's area gets a
// Down, and how many mouse presses arrive at the field. Qt makes that mouse press out of a touch
// nobody accepted.
struct NativeCase {
    const char* name;
    bool flagged;
    bool areaSeesDown;
    int fieldPresses;
};

TEST_F(ThreeLevels, TouchOnANativeTextFieldReachesTheField) {
    const NativeCase cases[] = {
        {"flagged field", true, false, 1},
        {"unflagged field", false, true, 0},
    };
    for (const NativeCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto* field = new QLineEdit(mid);
        field->setGeometry(0, 0, 100, 30);
        field->show();
        field->setProperty(PointerArea::nativePointerProperty, c.flagged);
        int downs = 0;
        // Both rows use the same area of mid, so the id is kept to remove the listener again. Left
        // in place, it would hold a reference to a counter that ended with its row.
        const int id = PointerArea::attach(mid)->addListener(PointerPhase::Down,
                                                             [&](PointerEvent&) { ++downs; });
        int presses = 0;
        struct Counter : QObject {
            int* n;
            explicit Counter(int* c) : n(c) {}
            bool eventFilter(QObject*, QEvent* e) override {
                if (e->type() == QEvent::MouseButtonPress) ++*n;
                return false;
            }
        } counter(&presses);
        field->installEventFilter(&counter);
        PointerScript script(mid, PointerScript::Route::Window);
        script.touchDown(0, {20, 10});
        script.wait(30);
        script.touchUp(0, {20, 10});
        EXPECT_EQ(downs > 0, c.areaSeesDown);
        EXPECT_EQ(presses, c.fieldPresses);
        PointerArea::attach(mid)->removeListener(id);
        delete field;
    }
}

TEST_F(ThreeLevels, TouchOnAScrollerViewportIsLeftToTheScroller) {
    auto* scroll = new QScrollArea(mid);
    scroll->setGeometry(0, 0, 150, 150);
    // Needs no parent here, since setWidget() takes ownership. At 600 high in a 150 high area it
    // gives the scroller something to move.
    auto* content = new QWidget;
    content->resize(150, 600);
    scroll->setWidget(content);
    scroll->show();
    struct Row {
        const char* name;
        bool scroller;
        bool areaSeesDown;
    };
    for (const Row r : {Row{"plain viewport", false, true}, Row{"viewport with a scroller", true, false}}) {
        SCOPED_TRACE(r.name);
        // The scroller is created by this call and then stays with the viewport, so the plain row
        // has to run first.
        if (r.scroller) QScroller::scroller(scroll->viewport());
        int downs = 0;
        const int id = PointerArea::attach(mid)->addListener(PointerPhase::Down,
                                                             [&](PointerEvent&) { ++downs; });
        PointerScript script(mid, PointerScript::Route::Window);
        script.touchDown(0, {40, 40});
        script.wait(30);
        script.touchUp(0, {40, 40});
        EXPECT_EQ(downs > 0, r.areaSeesDown);
        PointerArea::attach(mid)->removeListener(id);
    }
}

TEST_F(ThreeLevels, HidingCancelsThePointerAlongItsPath) {
    record(mid, QStringLiteral("mid"));
    record(leaf, QStringLiteral("leaf"));
    auto* drag = new DragRecognizer(DragRecognizer::Axis::Free);
    PointerArea::attach(leaf)->addRecognizer(drag);
    int cancels = 0;
    QObject::connect(drag, &DragRecognizer::dragCancel, [&] { ++cancels; });
    PointerScript script(leaf, PointerScript::Route::Widget);
    script.touchDown(0, {10, 10});
    log.clear();
    // The log is compared straight afterwards with no wait, so the cancel has to be delivered
    // before hide() returns. It carries the last known position, leaf 10,10 and mid 60,60.
    leaf->hide();
    EXPECT_EQ(log, (QStringList{QStringLiteral("cancel capture mid 60,60"),
                                QStringLiteral("cancel capture leaf 10,10"),
                                QStringLiteral("cancel bubble leaf 10,10"),
                                QStringLiteral("cancel bubble mid 60,60")}));
    EXPECT_EQ(cancels, 1);
    EXPECT_TRUE(PointerArea::of(leaf)->activePointers().isEmpty());
    log.clear();
    script.wait(10);
    script.touchMove(0, {20, 20});
    script.touchUp(0, {20, 20});
    EXPECT_TRUE(log.isEmpty()) << "the rest of a cancelled contact is dropped";
}

TEST_F(ThreeLevels, ApplicationGoingInactiveCancelsAndPenLeavingCancelsOnlyPens) {
    // Cancels alone are recorded, on one widget, so each cancelled pointer adds exactly two lines.
    record(leaf, QStringLiteral("leaf"), PointerPhase::Cancel);
    PointerScript script(leaf);
    script.touchDown(0, {10, 10});
    script.penDown({20, 20});
    // Sent to the application, not to a widget: a pen leaving proximity has no position that would
    // choose one.
    QTabletEvent leave(QEvent::TabletLeaveProximity, FakeDevices::pen(), {}, {}, 0, 0, 0, 0, 0,
                       0, {}, Qt::NoButton, {});
    QApplication::sendEvent(qApp, &leave);
    // Two lines mean one cancel, the pen's. The touch stays down until the application goes
    // inactive, which brings the count to four.
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(kinds.last(), PointerKind::Stylus);
    QApplicationStateChangeEvent inactive(Qt::ApplicationInactive);
    QApplication::sendEvent(qApp, &inactive);
    ASSERT_EQ(log.size(), 4);
    EXPECT_EQ(kinds.last(), PointerKind::Touch);
    script.touchUp(0, {10, 10});
}

TEST_F(ThreeLevels, HoverNeedsTheSwitchAndSwitchesTracking) {
    record(leaf, QStringLiteral("leaf"), PointerPhase::Hover);
    // Listening for hover is not enough. Without mouse tracking Qt sends a widget moves only while
    // a button is held, and setHover() is what turns tracking on.
    EXPECT_FALSE(leaf->hasMouseTracking());
    PointerArea::of(leaf)->setHover(true);
    EXPECT_TRUE(leaf->hasMouseTracking());
    EXPECT_TRUE(leaf->hasTabletTracking());
    PointerScript script(leaf);
    script.mouseMove({3, 4});
    script.penHover({5, 6});
    EXPECT_EQ(log, (QStringList{QStringLiteral("hover capture leaf 3,4"),
                                QStringLiteral("hover bubble leaf 3,4"),
                                QStringLiteral("hover capture leaf 5,6"),
                                QStringLiteral("hover bubble leaf 5,6")}));
    PointerArea::of(leaf)->setHover(false);
    EXPECT_FALSE(leaf->hasMouseTracking());
}

TEST_F(ThreeLevels, ListenersMayRemoveThemselvesWhileRunning) {
    PointerArea* area = PointerArea::attach(leaf);
    int first = 0, second = 0;
    int id = 0;
    // The id is captured by reference because addListener() returns it after the lambda is made; a
    // copy would still hold 0. The second listener has to run on both taps, including the one
    // during which the first removes itself.
    id = area->addListener(PointerPhase::Down, [&](PointerEvent&) {
        ++first;
        area->removeListener(id);
    });
    area->addListener(PointerPhase::Down, [&](PointerEvent&) { ++second; });
    PointerScript script(leaf);
    script.tap(Kind::Mouse, {1, 1});
    script.tap(Kind::Mouse, {1, 1});
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
}

TEST_F(ThreeLevels, GlobalWatchReportsEachPressOnce) {
    QList<PointerPress> presses;
    auto c = QObject::connect(GlobalPointerWatch::instance(), &GlobalPointerWatch::pressed,
                              [&](const PointerPress& p) { presses << p; });
    // No areas: Qt propagates the press from leaf to mid to top.
    PointerScript script(leaf, PointerScript::Route::Window);
    script.tap(Kind::Mouse, {10, 10});
    script.wait(400);
    script.tap(Kind::Pen, {10, 10});
    // The watch outlives this test, so a connection left behind would write into a list that no
    // longer exists.
    QObject::disconnect(c);
    // The pen tap counts once, although Qt also makes mouse events from a pen event nobody
    // accepts, and although a press passes through three widgets.
    ASSERT_EQ(presses.size(), 2);
    EXPECT_EQ(presses[0].kind, PointerKind::Mouse);
    EXPECT_EQ(presses[1].kind, PointerKind::Stylus);
    EXPECT_EQ(presses[0].screenPosition, QPointF(leaf->mapToGlobal(QPoint(10, 10))));
}

}  // namespace
