/*
 * Runs backdrop capture, blurring and refresh scheduling against real widgets and judges them by
 * pixels, counters and pending flags. Most tests build a settled Scene, change something, flush
 * the scheduler and read what it did; the refresh is either requested with invalidate or expected
 * to follow from the change itself. The scheduler is one shared instance, so the fixture clears
 * its caches and counters beforehand and puts its idle interval back afterwards. Tests that leave
 * a refresh pending flush it before they end.
 */
#include "corvelle_ui/glass/BackdropCapture.h"
#include "corvelle_ui/glass/BackdropProvider.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/glass/SeriesGlassPane.h"
#include "corvelle_ui/glass/SeriesShadow.h"
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"

#include "corvelle_ui/support/ImageCompare.h"

#include <QApplication>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace series;

namespace {

class Fill : public QWidget {
public:
    Fill(QWidget* parent, QColor color) : QWidget(parent), color(color) {}
    // Read at paint time, so a new value shows up in later captures; assigning it does not
    // schedule a repaint.
    QColor color;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), color);
    }
};

// Vertical black and white stripes, 8 px each.
class Stripes : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // A 16 px period is 8 px black followed by 8 px of the white fill, so whole periods
        // average 127.5. The mean check in the last test relies on this.
        for (int x = 0; x < width(); x += 16)
            painter.fillRect(x, 0, 8, height(), Qt::black);
    }
};

// Paints blue itself; as a backdrop it offers green.
class FakeCanvas : public QWidget, public BackdropProvider {
public:
    using QWidget::QWidget;
    // Raised by hand in the tests: a notification that reports the number already captured must
    // not lead to a refresh.
    quint64 generation = 1;
    int paintsWhileCapturing = 0;
    int backdropCalls = 0;

    void paintBackdrop(QPainter& painter, const QRectF& rect) override {
        ++backdropCalls;
        painter.fillRect(rect, Qt::green);
    }
    quint64 backdropGeneration() const override { return generation; }

protected:
    void paintEvent(QPaintEvent*) override {
        // Normal window paints arrive here too, so the count is limited to those made during a
        // capture, where paintBackdrop is expected instead.
        if (BackdropCapture::capturing())
            ++paintsWhileCapturing;
        QPainter(this).fillRect(rect(), Qt::blue);
    }
};

// A window with content beneath a route-like stratum that holds one glass pane.
struct Scene {
    // Owns the whole tree: below, route and pane are Qt children that die with the window, so the
    // raw pointers must not outlive the Scene.
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    QWidget* below = nullptr;  // the page beneath the route
    QWidget* route = nullptr;
    SeriesGlassPane* pane = nullptr;

    // A null makeBelow gives a plain white page, and tests that cast below to Fill depend on that.
    // With routeStratum false nothing is marked, and the pane itself becomes the boundary.
    explicit Scene(std::function<QWidget*(QWidget*)> makeBelow = nullptr, bool routeStratum = true) {
        window->resize(400, 300);
        window->setAutoFillBackground(true);
        window->setPalette(QPalette(Qt::white));
        below = makeBelow ? makeBelow(window.get()) : new Fill(window.get(), Qt::white);
        below->setGeometry(window->rect());
        // Created after the page, so it stacks above it: Qt puts later siblings on top.
        route = new QWidget(window.get());
        route->setGeometry(window->rect());
        if (routeStratum)
            SeriesBackdrop::markStratum(route);
        pane = new SeriesGlassPane(route, 30, 16, Qt::transparent);
        // The pane covers x 50 to 349 and y 100 to 179 of the window; the positions sampled in the
        // tests depend on these numbers.
        pane->setGeometry(50, 100, 300, 80);
        // The order matters: the first round delivers show and paint events, the flush runs the
        // pass that is due, and the second round delivers the repaints that follow. Tests can then
        // start with nothing pending.
        window->show();
        QApplication::processEvents();
        BackdropScheduler::instance().flush();
        QApplication::processEvents();
    }

    // Gives a null image while the scheduler has none for this pane. Tests assert isNull before
    // judging colours, because hasReddish finds no pixel in a null image and returns false.
    const QImage& blurred() const {
        static const QImage none;
        const BackdropScheduler::Image image = BackdropScheduler::instance().imageFor(pane->backdrop());
        return image.image ? *image.image : none;
    }
};

// One pixel is enough. The margin of 40 ignores greys and faint traces: a quarter of red over
// white is about (255, 191, 191), a lead of 64, and counts; a tenth is about (255, 229, 229), a
// lead of 26, and does not.
bool hasReddish(const QImage& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb px = image.pixel(x, y);
            if (qRed(px) > qGreen(px) + 40 && qRed(px) > qBlue(px) + 40)
                return true;
        }
    }
    return false;
}

class BackdropTest : public ::testing::Test {
protected:
    void SetUp() override {
        BackdropScheduler& scheduler = BackdropScheduler::instance();
        // The scheduler outlives the test, so its interval is saved for TearDown. Caches and
        // counters are cleared so that no image or total from an earlier test is read.
        idle_ = scheduler.idleInterval();
        scheduler.setIdleInterval(0);
        scheduler.dropCaches();
        scheduler.resetCounters();
    }
    void TearDown() override {
        BackdropScheduler::instance().setIdleInterval(idle_);
        // Pauses nest, so a setPaused(true) without its partner would carry over and stop captures
        // in later tests.
        EXPECT_FALSE(BackdropScheduler::instance().paused());
    }
    // Returned by value, so a result kept before an action is a snapshot that later captures do
    // not change.
    static BackdropScheduler::Counters counters() { return BackdropScheduler::instance().counters(); }

private:
    int idle_ = 0;
};

// The same red square is put at the same window position under four different parents; its place
// relative to the marked route alone decides whether the blurred image may show it.
TEST_F(BackdropTest, RedAboveTheBoundaryNeverReachesTheBackdrop) {
    // Where the red widget goes, and whether it lies beneath the boundary.
    const struct {
        const char* name;
        std::function<QWidget*(Scene&)> parent;
        bool beneath;
    } cases[] = {
        {"child of the pane", [](Scene& s) { return static_cast<QWidget*>(s.pane); }, false},
        {"route content above the pane", [](Scene& s) { return s.route; }, false},
        {"window child above the route", [](Scene& s) { return s.window.get(); }, false},
        {"page beneath the route", [](Scene& s) { return s.below; }, true},
    };
    for (const auto& c : cases) {
        Scene scene;
        QWidget* parent = c.parent(scene);
        auto* red = new Fill(parent, Qt::red);
        // Goes through window coordinates so that the square covers the same spot for each parent:
        // (120, 10) in the pane is (170, 110) in the window, and 60 x 60 from there stays within
        // the pane.
        const QPoint at = parent->mapFrom(scene.window.get(), scene.pane->mapTo(scene.window.get(), QPoint(120, 10)));
        red->setGeometry(QRect(at, QSize(60, 60)));
        red->show();
        if (!c.beneath)
            red->raise();
        // Needed for the three cases that expect no red: an image taken before the square existed
        // would let them pass without testing anything.
        SeriesBackdrop::invalidate(scene.window.get());
        BackdropScheduler::instance().flush();
        ASSERT_FALSE(scene.blurred().isNull()) << c.name;
        EXPECT_EQ(hasReddish(scene.blurred()), c.beneath) << c.name;
    }
}

TEST_F(BackdropTest, ASurfaceWithoutStratumLeavesOutItsOwnChildren) {
    Scene scene(nullptr, false);
    auto* red = new Fill(scene.pane, Qt::red);
    red->setGeometry(100, 10, 60, 60);
    red->show();
    SeriesBackdrop::invalidate(scene.pane);
    BackdropScheduler::instance().flush();
    // With no marked ancestor the pane is its own stratum, which is why its red child stays out of
    // the capture although it lies right on the glass.
    EXPECT_EQ(scene.pane->backdrop()->stratum(), scene.pane);
    ASSERT_FALSE(scene.blurred().isNull());
    EXPECT_FALSE(hasReddish(scene.blurred()));
}

TEST_F(BackdropTest, AClippedShadowHostIsCapturedWhole) {
    // Glass above a layer that hosts a card's shadow: at the capture's small scale the
    // clipped layer gives the same image as an unclipped one.
    auto captureWith = [](bool clipped) {
        // Stacking from bottom to top is stripes, shadow host, glass. The card sits inside the
        // glass widget, but its shadow is drawn by the host beneath, so the capture below the
        // glass contains the shadow.
        QWidget window;
        window.resize(400, 300);
        auto* stripes = new Stripes(&window);
        stripes->setGeometry(window.rect());
        auto* layer = new QWidget(&window);
        layer->setGeometry(window.rect());
        if (clipped)
            ShadowRegistration::markClippedHost(layer);
        else
            ShadowRegistration::markHost(layer);
        auto* glass = new QWidget(&window);
        glass->setGeometry(window.rect());
        auto* card = new Fill(glass, Qt::blue);
        // Position and size are not multiples of 8, so at scale 0.125 the card's edges fall
        // between small pixels (97 / 8 = 12.125), where a clip that cuts too much would change the
        // result.
        card->setGeometry(97, 83, 101, 57);
        // Declared after the window, so it is destroyed first, and it stays alive until the
        // capture has been taken.
        ShadowRegistration shadow(card, ShadowStyle::roundedRect(QRectF(card->rect()), 12, QColor(0, 0, 0, 200),
                                                                 QPointF(0, 5), 23));
        window.show();
        QApplication::processEvents();
        // Proves that the two runs really differ: the clipped host carries a mask and the plain
        // one does not. Otherwise the comparison below would mean nothing.
        EXPECT_EQ(!layer->mask().isEmpty(), clipped);
        return BackdropCapture::capture(glass, window.rect(), 0.125).image;
    };
    EXPECT_EQ(captureWith(true), captureWith(false));
}

TEST_F(BackdropTest, ProvidersDrawTheirBackdropInsteadOfBeingRendered) {
    const struct {
        const char* name;
        bool nested;  // inside a plain container
    } cases[] = {{"direct", false}, {"nested", true}};
    for (const auto& c : cases) {
        FakeCanvas* canvas = nullptr;
        Scene scene([&](QWidget* window) -> QWidget* {
            if (!c.nested)
                return canvas = new FakeCanvas(window);
            auto* container = new QWidget(window);
            canvas = new FakeCanvas(container);
            // Scene sizes just the widget it is handed, here the container, so the nested canvas
            // needs its own geometry.
            canvas->setGeometry(0, 0, 400, 300);
            return container;
        });
        // A lower bound, because the number of passes during set-up is not what this test fixes.
        // The zero on the next line is exact: a single ordinary paint during a capture is a
        // failure.
        EXPECT_GE(canvas->backdropCalls, 1) << c.name;
        EXPECT_EQ(canvas->paintsWhileCapturing, 0) << c.name;
        const QImage& image = scene.blurred();
        ASSERT_FALSE(image.isNull()) << c.name;
        // Green in the middle means paintBackdrop supplied the pixels; blue would mean the
        // widget's own paintEvent did.
        const QRgb middle = image.pixel(image.width() / 2, image.height() / 2);
        EXPECT_GT(qGreen(middle), 200) << c.name;
        EXPECT_LT(qBlue(middle), 40) << c.name;
    }
}

TEST_F(BackdropTest, ProviderGenerationDecidesWhetherToRefresh) {
    FakeCanvas* canvas = nullptr;
    Scene scene([&](QWidget* window) { return canvas = new FakeCanvas(window); });
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    ASSERT_FALSE(scheduler.pending(scene.window.get()));
    // Still generation 1, which the Scene's set-up has already captured, so the notification has
    // to be ignored.
    BackdropProvider::notifyChanged(canvas);
    EXPECT_FALSE(scheduler.pending(scene.window.get()));
    canvas->generation = 2;
    BackdropProvider::notifyChanged(canvas);
    EXPECT_TRUE(scheduler.pending(scene.window.get()));
    scheduler.flush();
}

TEST_F(BackdropTest, PausedUpdatesCaptureOnceOnUnpause) {
    Scene scene;
    auto* block = new Fill(scene.below, Qt::darkCyan);
    block->setGeometry(0, 90, 40, 40);
    block->show();
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    // Takes the new block into the image first, so that its own capture is not counted against the
    // paused stretch.
    scheduler.flush();
    const quint64 captures = counters().captures;

    scheduler.setPaused(true);
    // Pauses are counted, so two calls need two releases; the single release further down must not
    // restart captures.
    scheduler.setPaused(true);
    // Each round gives several reasons to refresh: moved content, an update, a moved pane, an
    // explicit invalidate and, once, a route change. While paused, a flush must leave them pending
    // instead of capturing.
    for (int i = 0; i < 200; ++i) {
        block->move(i, 90);
        block->update();
        scene.pane->move(50 + i % 7, 100);
        SeriesBackdrop::invalidate(scene.window.get());
        if (i == 100)
            scheduler.notifyRouteChange(scene.route);
        QApplication::processEvents();
        scheduler.flush();
    }
    EXPECT_EQ(counters().captures, captures);
    EXPECT_TRUE(scheduler.pending(scene.window.get()));

    scheduler.setPaused(false);  // still paused once
    scheduler.flush();
    EXPECT_EQ(counters().captures, captures);

    scheduler.setPaused(false);
    scheduler.flush();
    // The extra round shows that the repaints after the catch-up capture do not cause another one:
    // 200 rounds of requests end in exactly one capture.
    QApplication::processEvents();
    scheduler.flush();
    EXPECT_EQ(counters().captures, captures + 1);
    EXPECT_FALSE(scheduler.pending(scene.window.get()));
}

// A stratum that fills the window gives an image that holds wherever the pane sits, so moving
// needs no new capture. A pane that is its own stratum has to be captured again.
TEST_F(BackdropTest, MovingASurfaceRecapturesOnlyOutsideAWholeWindowStratum) {
    const struct {
        const char* name;
        bool routeStratum;
        bool recaptures;
    } cases[] = {{"route stratum", true, false}, {"own stratum", false, true}};
    for (const auto& c : cases) {
        Scene scene(nullptr, c.routeStratum);
        const quint64 captures = counters().captures;
        for (int i = 1; i <= 100; ++i) {
            scene.pane->move(50, 100 + i);
            QApplication::processEvents();
        }
        BackdropScheduler::instance().flush();
        // Compares with greater-than because the number of captures over 100 moves is left open;
        // the route case still demands no increase at all.
        EXPECT_EQ(counters().captures > captures, c.recaptures) << c.name;
    }
}

TEST_F(BackdropTest, UnchangedCaptureNeitherBlursNorRepaints) {
    Scene scene;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    // Delivers outstanding paints first, so that the counts taken next do not grow for reasons
    // unrelated to the invalidate.
    QApplication::processEvents();
    const quint64 paints = scene.pane->backdrop()->paintCount();
    const BackdropScheduler::Counters before = counters();

    SeriesBackdrop::invalidate(scene.window.get());
    scheduler.flush();
    QApplication::processEvents();
    // The capture itself still happens, since its result is what shows that nothing changed; the
    // blur and the repaint after it are saved.
    EXPECT_EQ(counters().captures, before.captures + 1);
    EXPECT_EQ(counters().blurs, before.blurs);
    EXPECT_EQ(counters().consumerRepaints, before.consumerRepaints);
    EXPECT_EQ(scene.pane->backdrop()->paintCount(), paints);

    // The cast holds because this Scene was built without makeBelow, so the page is a Fill.
    static_cast<Fill*>(scene.below)->color = Qt::darkBlue;
    scene.below->update();
    SeriesBackdrop::invalidate(scene.window.get());
    scheduler.flush();
    QApplication::processEvents();
    EXPECT_EQ(counters().blurs, before.blurs + 1);
    EXPECT_EQ(counters().consumerRepaints, before.consumerRepaints + 1);
    EXPECT_GT(scene.pane->backdrop()->paintCount(), paints);
}

TEST_F(BackdropTest, SurfacesOfOneStratumShareCaptureAndBlurPerSigma) {
    Scene scene;
    auto* second = new SeriesGlassPane(scene.route, 30);
    second->setGeometry(50, 200, 100, 40);
    auto* third = new SeriesGlassPane(scene.route, 9);
    third->setGeometry(200, 200, 100, 40);
    second->show();
    third->show();
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    // Gives the two added panes their first images, so that the counts taken next cover just the
    // colour change.
    scheduler.flush();
    const BackdropScheduler::Counters before = counters();
    static_cast<Fill*>(scene.below)->color = Qt::gray;
    SeriesBackdrop::invalidate(scene.window.get());
    scheduler.flush();
    EXPECT_EQ(counters().captures, before.captures + 1);
    // Three panes but two blurs: the pane made by Scene and the second one both use 30 and share a
    // result.
    EXPECT_EQ(counters().blurs, before.blurs + 2);  // sigma 30 and sigma 9
}

TEST_F(BackdropTest, ScrollingBeneathGlassAsksForARefresh) {
    QScrollArea* area = nullptr;
    Scene scene([&](QWidget* window) {
        area = new QScrollArea(window);
        auto* content = new Stripes;
        content->resize(380, 2000);
        area->setWidget(content);
        return area;
    });
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    ASSERT_FALSE(scheduler.pending(scene.window.get()));
    // No invalidate here: the scroll alone has to mark the window. The content is 2000 px tall in
    // a 300 px window, so 120 is well within the scroll range.
    area->verticalScrollBar()->setValue(120);
    EXPECT_TRUE(scheduler.pending(scene.window.get()));
    scheduler.flush();
}

TEST_F(BackdropTest, WindowResizeAndThemeChangeAskForARefresh) {
    Scene scene;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    scene.window->resize(420, 320);
    EXPECT_TRUE(scheduler.pending(scene.window.get()));
    // Clears the request from the resize; otherwise the theme check below would pass on the
    // leftover flag.
    scheduler.flush();
    scheduler.notifyThemeChange();
    EXPECT_TRUE(scheduler.pending(scene.window.get()));
    scheduler.flush();
}

TEST_F(BackdropTest, ThemeInstalledAboveTheGlassAsksForARefreshWhenItChanges) {
    Scene scene;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    SeriesTheme::install(scene.window.get(), Theme::fromScheme(SeriesColors::scheme(Brightness::Light)));
    SeriesBackdrop::invalidate(scene.window.get());
    scheduler.flush();  // the pass finds the theme above the glass
    ASSERT_FALSE(scheduler.pending(scene.window.get()));
    // Light to dark is a real change, and no invalidate follows, so the pending flag must come
    // from the installed theme itself.
    SeriesTheme::install(scene.window.get(), Theme::fromScheme(SeriesColors::scheme(Brightness::Dark)));
    EXPECT_TRUE(scheduler.pending(scene.window.get()));
    scheduler.flush();
}

TEST_F(BackdropTest, IdleCheckAsksForARefreshWhileGlassIsVisible) {
    Scene scene;
    BackdropScheduler& scheduler = BackdropScheduler::instance();
    scheduler.setIdleInterval(0);
    ASSERT_FALSE(scheduler.pending(scene.window.get()));
    // Called directly, so the test does not have to wait for a timer.
    scheduler.idleCheck();
    EXPECT_TRUE(scheduler.pending(scene.window.get()));
    scheduler.flush();
    // The flush before this cleared the flag, so the final check shows that a hidden pane gives
    // the idle check no reason to ask again.
    scene.pane->hide();
    scheduler.idleCheck();
    EXPECT_FALSE(scheduler.pending(scene.window.get()));
}

TEST_F(BackdropTest, KeptImageMatchesTheDirectFillAndFollowsTint) {
    Scene scene([](QWidget* window) { return new Stripes(window); });
    scene.pane->setTint(QColor(20, 120, 220, 90));
    const QImage direct = scene.pane->grab().toImage();  // first paint here: direct fill
    const QImage kept = scene.pane->grab().toImage();    // second: kept from now on
    const QImage blit = scene.pane->grab().toImage();
    EXPECT_TRUE(testing_support::imagesAgree(kept, direct, {.channel = 2}));
    // Exact, unlike the comparison above, which allows a channel difference of 2: once the image
    // is kept, repeated paints must be identical.
    EXPECT_EQ(kept, blit);

    scene.pane->setTint(QColor(220, 20, 20, 200));
    const QImage red = scene.pane->grab().toImage();
    // (150, 40) is the centre of the 300 x 80 pane. A plain blend of this tint over grey puts red
    // about (220 - 20) * 200 / 255 = 157 above blue, so 80 leaves room, while an image kept from
    // the old bluish tint would fail.
    EXPECT_GT(qRed(red.pixel(150, 40)), qBlue(red.pixel(150, 40)) + 80);
    // Outside the rounded corner nothing is drawn.
    EXPECT_EQ(qAlpha(red.pixel(0, 0)), 0);
}

TEST_F(BackdropTest, GlassOverStripesShowsTheBlur) {
    Scene scene([](QWidget* window) { return new Stripes(window); });
    const QImage shot = scene.window->grab().toImage();
    // A row through the pane's middle, away from its rounded ends, and one above it.
    auto spread = [&](int y, int from, int to, int* mean) {
        // Starting low at 255 and high at 0 lets the first pixel set both.
        int low = 255, high = 0, sum = 0;
        for (int x = from; x < to; ++x) {
            const int v = qGray(shot.pixel(x, y));
            low = std::min(low, v);
            high = std::max(high, v);
            sum += v;
        }
        *mean = sum / (to - from);
        return high - low;
    };
    int insideMean = 0, outsideMean = 0;
    // Columns 80 to 319 hold 15 whole stripe periods, so an even blur lies near 127, inside the 90
    // to 165 band. Row 60 is above the pane and must keep nearly the full black to white range.
    EXPECT_LE(spread(140, 80, 320, &insideMean), 40);
    EXPECT_GT(insideMean, 90);
    EXPECT_LT(insideMean, 165);
    EXPECT_GE(spread(60, 80, 320, &outsideMean), 250);
}

}  // namespace
