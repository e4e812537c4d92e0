#include "corvelle_ui/motion/AnimatedValue.h"
#include "corvelle_ui/motion/RouteAnimation.h"
#include "corvelle_ui/motion/SeriesMotionEffect.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QWidget>
#include <gtest/gtest.h>

using namespace series;
using testing_support::ManualAnimationDriver;
using testing_support::renderToImage;

namespace {

class Filled : public QWidget {
public:
    Filled(QColor color, QWidget* parent) : QWidget(parent), m_color(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), m_color); }

private:
    QColor m_color;
};

// A white 200 x 200 stage with a red 40 x 40 square at (80, 80).
struct Stage {
    Filled stage{Qt::white, nullptr};
    Filled* square = new Filled(Qt::red, &stage);
    Stage() {
        stage.resize(200, 200);
        square->setGeometry(80, 80, 40, 40);
    }
    QColor at(int x, int y) { return renderToImage(&stage).pixelColor(x, y); }
};

}  // namespace

TEST(SeriesMotionEffectTest, ScalesAboutTheOriginPastTheWidgetRect) {
    Stage s;
    ASSERT_EQ(s.at(70, 100), QColor(Qt::white));
    SeriesMotionEffect* effect = SeriesMotionEffect::ensure(s.square);
    effect->setScale(1.5);  // 40 -> 60 about the centre (100, 100): 70 .. 130
    EXPECT_EQ(s.at(72, 100), QColor(Qt::red));
    EXPECT_EQ(s.at(127, 127), QColor(Qt::red));
    EXPECT_EQ(s.at(67, 100), QColor(Qt::white));

    effect->setOrigin(QPointF(0, 0));  // about the square's top-left: 80 .. 140
    EXPECT_EQ(s.at(75, 100), QColor(Qt::white));
    EXPECT_EQ(s.at(137, 137), QColor(Qt::red));
}

TEST(SeriesMotionEffectTest, TranslationOpacityAndClip) {
    Stage s;
    SeriesMotionEffect* effect = SeriesMotionEffect::ensure(s.square);
    effect->setTranslation(QPointF(30, 0));  // 110 .. 150
    EXPECT_EQ(s.at(100, 100), QColor(Qt::white));
    EXPECT_EQ(s.at(145, 100), QColor(Qt::red));

    effect->setTranslation({});
    effect->setOpacity(0.5);
    const QColor half = s.at(100, 100);
    EXPECT_NEAR(half.red(), 255, 1);
    EXPECT_NEAR(half.green(), 128, 2);

    effect->setOpacity(1);
    effect->setClipRect(QRectF(0, 0, 20, 40));  // the left half of the square only
    EXPECT_EQ(s.at(90, 100), QColor(Qt::red));
    EXPECT_EQ(s.at(110, 100), QColor(Qt::white));
}

TEST(SeriesMotionEffectTest, BlurSpreadsBeyondTheEdge) {
    Stage s;
    SeriesMotionEffect::ensure(s.square)->setBlurSigma(4);
    const QColor outside = s.at(77, 100);  // 3 px outside the left edge
    const QColor inside = s.at(100, 100);
    EXPECT_LT(outside.green(), 250);       // some red has spread out
    EXPECT_LT(inside.green(), 10);         // the middle stays red
}

TEST(SeriesMotionEffectTest, AttachedEffectLeavesWhenTheAnimationEnds) {
    ManualAnimationDriver driver;
    Stage s;
    const struct {
        const char* name;
        std::function<void(QWidget*, ManualAnimationDriver&)> run;
    } cases[] = {
        {"route animation",
         [](QWidget* w, ManualAnimationDriver& d) {
             RouteAnimation route;
             route.setDuration(100);
             SeriesMotionEffect::attachWhile(w, &route);
             route.forward();
             d.advanceBy(50);
             EXPECT_TRUE(w->graphicsEffect());
             d.advanceBy(50);
         }},
        {"animated value",
         [](QWidget* w, ManualAnimationDriver& d) {
             AnimatedValue<double> value(0.0);
             SeriesMotionEffect::attachWhile(w, &value);
             value.animateTo(1.0, 100);
             d.advanceBy(50);
             EXPECT_TRUE(w->graphicsEffect());
             d.advanceBy(50);
         }},
        {"qt animation",
         [](QWidget* w, ManualAnimationDriver& d) {
             QVariantAnimation animation;
             animation.setStartValue(0.0);
             animation.setEndValue(1.0);
             animation.setDuration(100);
             SeriesMotionEffect::attachWhile(w, &animation);
             animation.start();
             d.advanceBy(50);
             EXPECT_TRUE(w->graphicsEffect());
             d.advanceBy(50);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.run(s.square, driver);
        EXPECT_EQ(s.square->graphicsEffect(), nullptr);
    }
}

// Qt leaves the area under an opaque widget unpainted when it paints the widget's
// ancestors. Under a moving or fading effect that area shows through where the
// transformed content no longer covers it, so the effect must not let descendants count
// as opaque while it is attached.
TEST(SeriesMotionEffectTest, OpaqueDescendantsLeaveNoHole) {
    Stage s;
    s.stage.setAttribute(Qt::WA_DontShowOnScreen);
    s.stage.show();  // Qt counts only visible widgets as opaque
    auto* panel = new QWidget(s.square);  // a scroll viewport, say: fills its background
    panel->setGeometry(0, 0, 40, 40);
    panel->setAutoFillBackground(true);
    QPalette palette = panel->palette();
    palette.setColor(panel->backgroundRole(), Qt::blue);
    panel->setPalette(palette);
    auto* painter = new Filled(Qt::green, s.square);  // paints every pixel itself
    painter->setAttribute(Qt::WA_OpaquePaintEvent);
    painter->setGeometry(20, 20, 20, 20);
    panel->show();
    painter->show();

    SeriesMotionEffect* effect = SeriesMotionEffect::ensure(s.square);
    effect->setOrigin(QPointF(0, 0));
    effect->setScale(0.25);  // the square shrinks to 80 .. 90
    EXPECT_EQ(s.at(82, 82), QColor(Qt::blue));
    EXPECT_EQ(s.at(95, 95), QColor(Qt::white));    // where the panel was
    EXPECT_EQ(s.at(115, 115), QColor(Qt::white));  // where the green widget was

    SeriesMotionEffect::release(s.square);
    EXPECT_EQ(s.at(95, 95), QColor(Qt::blue));
    EXPECT_EQ(s.at(115, 115), QColor(Qt::green));
    EXPECT_EQ(panel->graphicsEffect(), nullptr);
    EXPECT_EQ(painter->graphicsEffect(), nullptr);

    // Destroyed while attached: the shields go with their widgets.
    SeriesMotionEffect::ensure(s.square)->setScale(0.5);
    ASSERT_NE(panel->graphicsEffect(), nullptr);
    delete s.square;
    EXPECT_EQ(s.at(100, 100), QColor(Qt::white));
}

TEST(SeriesMotionEffectTest, EnsureReusesAndReleaseKeepsForeignEffects) {
    QWidget w;
    SeriesMotionEffect* first = SeriesMotionEffect::ensure(&w);
    EXPECT_EQ(SeriesMotionEffect::ensure(&w), first);
    SeriesMotionEffect::release(&w);
    EXPECT_EQ(w.graphicsEffect(), nullptr);

    auto* foreign = new QGraphicsOpacityEffect;
    w.setGraphicsEffect(foreign);
    SeriesMotionEffect::release(&w);
    EXPECT_EQ(w.graphicsEffect(), foreign);
}
