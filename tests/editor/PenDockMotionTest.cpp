// The pen dock's motion: the settings card grows out of its slot and fades in, shrinks
// back and lets pointers through while it closes; the body stretches toward a finger
// pulled past its end; and a nib that stops being raised leaves nothing behind.

#include "PenDockFixture.h"

#include "design/NotesBubbleSurface.h"
#include "design/NotesElasticSurface.h"
#include "editor/AnimatedPenSlot.h"

#include "corvelle_ui/motion/SeriesCurves.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QPaintEvent>
#include <QPainter>

using namespace notes;
using notes::testing::PenDockFixture;
using testing_support::ManualAnimationDriver;

namespace {

class PenDockMotionTest : public PenDockFixture {
protected:
    static NotesElasticSurface* elastic(PenDock& d) {
        QWidget* body = d.findChild<QWidget*>(QStringLiteral("movable-pen-dock"));
        return body ? body->findChild<NotesElasticSurface*>() : nullptr;
    }
};

// Records the regions of the window that were painted.
class PaintLog : public QObject {
public:
    explicit PaintLog(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (object == widget_ && event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }

private:
    QWidget* widget_;
};

// A view that paints all of itself.
class OpaqueView : public QWidget {
public:
    explicit OpaqueView(QWidget* parent) : QWidget(parent) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent* event) override { QPainter(this).fillRect(event->rect(), Qt::white); }
};

}  // namespace

TEST_F(PenDockMotionTest, TheCardGrowsOutOfItsSlotAndShrinksBackWithoutTakingPointers) {
    ManualAnimationDriver driver;
    PenDock& d = make(fields(PenKind::ballpoint));
    d.select("ballpoint");
    ASSERT_EQ(d.openId(), "ballpoint");
    driver.advanceBy(PenDock::kPopForwardMs / 2);
    NotesBubbleSurface* card = d.card();
    ASSERT_TRUE(card->isVisible());
    auto* effect = qobject_cast<series::SeriesMotionEffect*>(card->graphicsEffect());
    ASSERT_TRUE(effect);
    const double t = series::SeriesCurves::easeOutCubic().valueForProgress(0.5);
    EXPECT_NEAR(effect->scaleX(), t, 1e-6);
    EXPECT_NEAR(effect->scaleY(), t, 1e-6);
    EXPECT_NEAR(effect->opacity(), t, 1e-6);
    // It grows about the slot it belongs to: the bubble's tip.
    ASSERT_TRUE(effect->origin());
    EXPECT_EQ(*effect->origin(), card->anchor());
    const QPointF slotCentre = QRectF(d.slotOf("ballpoint")->geometry()).center();
    const QPointF slotInDock = d.slotOf("ballpoint")->parentWidget()->mapTo(&d, slotCentre.toPoint());
    EXPECT_NEAR((card->mapTo(&d, effect->origin()->toPoint()) - slotInDock).manhattanLength(), 0, 2);

    // Fully open: no effect, and the card takes pointers.
    driver.advanceBy(PenDock::kPopForwardMs);
    EXPECT_FALSE(card->graphicsEffect());
    const QPoint inCard = card->geometry().center();
    EXPECT_TRUE(d.mask().contains(inCard));
    EXPECT_FALSE(card->testAttribute(Qt::WA_TransparentForMouseEvents));

    // Closing: it shrinks by the same curve and lets pointers through to what lies beneath.
    d.open(std::nullopt);
    driver.advanceBy(PenDock::kPopReverseMs / 2);
    ASSERT_TRUE(card->isVisible());
    effect = qobject_cast<series::SeriesMotionEffect*>(card->graphicsEffect());
    ASSERT_TRUE(effect);
    EXPECT_NEAR(effect->opacity(), t, 1e-6);
    EXPECT_TRUE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_FALSE(d.mask().contains(inCard));
    EXPECT_EQ(d.openId(), "ballpoint");
    driver.advanceBy(PenDock::kPopReverseMs);
    EXPECT_FALSE(d.openId());
    EXPECT_FALSE(card->isVisible());
    EXPECT_FALSE(d.card()) << "a closed card goes";

    // Opened again (a new card), it takes pointers once more.
    d.select("ballpoint");
    driver.advanceBy(PenDock::kPopForwardMs);
    card = d.card();
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_TRUE(d.mask().contains(card->geometry().center()));
}

TEST_F(PenDockMotionTest, TheBodyStretchesTowardAFingerPastItsEndAndSpringsBack) {
    ManualAnimationDriver driver;
    series::testing::ManualGestureTimers timers;
    store().penDock = "left";
    PenDock& d = make(fields(PenKind::ballpoint));
    NotesElasticSurface* surface = elastic(d);
    ASSERT_TRUE(surface);
    EXPECT_TRUE(surface->isAnchored()) << "a side dock keeps its place along its length";
    const QRect rest = d.mask().boundingRect();

    // A finger on the last slot, pulled below the dock's end, stretches the body.
    const QList<SavedPen> entries = d.dockPens();
    QWidget* slot = d.slotOf(entries.last().id);
    ASSERT_TRUE(slot);
    const QRectF dock = d.dockRect();
    using Kind = series::testing::PointerScript::Kind;
    series::testing::PointerScript script(&d, series::testing::PointerScript::Route::Window);
    const QPointF start(dock.center().x(), dock.bottom() - 10);
    script.press(Kind::Touch, start);
    script.moveTo(Kind::Touch, start + QPointF(0, 30));
    script.moveTo(Kind::Touch, start + QPointF(0, 60));
    driver.advanceBy(100);
    EXPECT_FALSE(d.lifted());
    EXPECT_GT(surface->overshoot().y(), 40);
    EXPECT_FALSE(surface->isAtRest());
    // The stretched look reaches past the body: the pointer region reaches with it.
    EXPECT_GT(d.mask().boundingRect().bottom(), rest.bottom() + 10);

    script.release(Kind::Touch, start + QPointF(0, 60));
    driver.advanceBy(1000);
    EXPECT_TRUE(surface->isAtRest());
    EXPECT_EQ(d.mask().boundingRect(), rest);

    // A top dock's body may shift along its length.
    store().penDock = "top";
    d.setFields(fields(PenKind::ballpoint));
    EXPECT_FALSE(surface->isAnchored());
}

TEST_F(PenDockMotionTest, ANibThatIsNoLongerRaisedLeavesNoTipBesideTheDock) {
    ManualAnimationDriver driver;
    store().penDock = "left";
    // Beneath the dock lies an opaque view, as the page canvas is.
    auto* beneath = new OpaqueView(window.get());
    beneath->setGeometry(window->rect());
    beneath->show();
    PenDock& d = make(fields(PenKind::ballpoint));
    driver.advanceBy(AnimatedPenSlot::kRaiseMs);
    QCoreApplication::processEvents();
    auto* old = static_cast<AnimatedPenSlot*>(d.slotOf("ballpoint"));
    ASSERT_TRUE(old && old->raised());
    // Where the raised nib's tip reaches out of the dock, in the window.
    const QRectF dock = d.dockRect();
    const QPointF centre = old->parentWidget()->mapTo(window.get(), old->geometry().center());
    const QRect tip = QRectF(QPointF(dock.right(), centre.y() - 6), QPointF(dock.right() + 9, centre.y() + 6))
                          .toAlignedRect();

    PaintLog log(beneath);
    d.select("fountain");
    driver.advanceInSteps(AnimatedPenSlot::kRaiseMs + 32);
    QCoreApplication::processEvents();
    EXPECT_FALSE(old->raised());
    EXPECT_EQ(old->nibLength(), AnimatedPenSlot::kNibLength);
    // What lay beneath the old tip was drawn again once the nib had shrunk.
    const QRegion missed = QRegion(tip) - log.painted;
    EXPECT_TRUE(missed.isEmpty()) << "not drawn again: " << missed.boundingRect().x() << ","
                                  << missed.boundingRect().y() << " " << missed.boundingRect().width() << "x"
                                  << missed.boundingRect().height();
    // And the new raised nib reaches out of the dock.
    EXPECT_TRUE(d.mask().contains(QPoint(int(dock.right()) + 4,
                                         int(d.slotOf("fountain")->parentWidget()->mapTo(&d,
                                             d.slotOf("fountain")->geometry().center()).y()))));
}
