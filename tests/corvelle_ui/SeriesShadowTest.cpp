#include "corvelle_ui/glass/BubbleOutline.h"
#include "corvelle_ui/glass/SeriesShadow.h"

#include "corvelle_ui/support/ImageCompare.h"

#include <QApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace series;

namespace {

QImage canvas(QSize size = QSize(360, 300)) {
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}


class SeriesShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        SeriesShadow::clearCache();
        limit_ = SeriesShadow::cacheLimit();
    }
    void TearDown() override { SeriesShadow::setCacheLimit(limit_); }

private:
    qint64 limit_ = 0;
};

// A white 300 x 300 window that hosts the shadows of what it holds.
void hostOnWhite(QWidget& root) {
    root.resize(300, 300);
    root.setAutoFillBackground(true);
    root.setPalette(QPalette(Qt::white));
    ShadowRegistration::markHost(&root);
}

TEST_F(SeriesShadowTest, NineSliceMatchesTheDirectShadow) {
    const struct {
        QRectF rect;
        qreal radius, blur, spread;
        QPointF offset;
        QColor color;
    } cases[] = {
        {QRectF(60, 60, 240, 160), 16, 28, 0, QPointF(0, 8), QColor(0, 0, 0, 77)},
        {QRectF(60, 60, 240, 160), 999, 16, 0, QPointF(0, 4), QColor(0x26, 0x39, 0x4E, 61)},
        {QRectF(80, 70, 200, 150), 6, 18, 0, QPointF(0, 6), QColor(0, 0, 0, 0x24)},
        {QRectF(80, 70, 200, 150), 18, 10, 4, QPointF(0, 3), QColor(0, 0, 0, 0x33)},
        {QRectF(100, 100, 90, 60), 0, 6, 0, QPointF(2, 2), QColor(200, 30, 30, 255)},
    };
    for (const auto& c : cases) {
        const ShadowStyle style = ShadowStyle::roundedRect(c.rect, c.radius, c.color, c.offset, c.blur, c.spread);
        QImage cached = canvas(), direct = canvas();
        {
            QPainter painter(&cached);
            SeriesShadow::paint(painter, style);
        }
        {
            QPainter painter(&direct);
            SeriesShadow::paintDirect(painter, style);
        }
        EXPECT_TRUE(testing_support::imagesAgree(cached, direct, {.channel = 3})) << "radius " << c.radius << " blur " << c.blur;
        // Something was drawn outside the shape, where only the blur reaches.
        EXPECT_GT(qAlpha(cached.pixel(int(c.rect.center().x()), int(c.rect.bottom() + c.offset.y() + 2))), 0);
    }
}

TEST_F(SeriesShadowTest, ResizingReusesTheSlicedMask) {
    const QColor color(0, 0, 0, 60);
    QImage image = canvas(QSize(800, 600));
    QPainter painter(&image);
    SeriesShadow::paint(painter, ShadowStyle::roundedRect(QRectF(50, 50, 300, 200), 16, color, {}, 28));
    const quint64 misses = SeriesShadow::cacheMisses();
    for (int w = 301; w < 400; w += 7)
        SeriesShadow::paint(painter, ShadowStyle::roundedRect(QRectF(50, 50, w, 200 + w / 3), 16, color, {}, 28));
    EXPECT_EQ(SeriesShadow::cacheMisses(), misses);
    SeriesShadow::paint(painter, ShadowStyle::roundedRect(QRectF(50, 50, 300, 200), 12, color, {}, 28));
    EXPECT_EQ(SeriesShadow::cacheMisses(), misses + 1);
}

TEST_F(SeriesShadowTest, AnimatedRadiusBlursOneMaskPerWholePixel) {
    // A growing thumb: the radius passes 11 .. 13.64 in steps of 0.04, one frame each,
    // both as a sliced shadow and as one too small to slice.
    const QColor color(0, 0, 0, 60);
    for (const QRectF rect : {QRectF(50, 50, 300, 200), QRectF(50, 50, 34, 24)}) {
        SeriesShadow::clearCache();
        QImage image = canvas(QSize(400, 300));
        QPainter painter(&image);
        const quint64 misses = SeriesShadow::cacheMisses();
        for (int i = 0; i <= 66; ++i)
            SeriesShadow::paint(painter, ShadowStyle::roundedRect(rect, 11 + 0.04 * i, color, QPointF(0, 2), 6));
        // Radii 11, 12, 13 and 14.
        EXPECT_LE(SeriesShadow::cacheMisses() - misses, 4u) << rect.width();
    }
}

TEST_F(SeriesShadowTest, PathShadowsAreCachedByKeyAndSize) {
    const QSizeF box(300, 200);
    const QPainterPath outline = BubbleOutline::path(BubbleOutline::Side::Top, QPointF(120, 0), box);
    const quint64 key = BubbleOutline::key(BubbleOutline::Side::Top, QPointF(120, 0), box);
    const ShadowStyle style = ShadowStyle::forPath(outline, key, QColor(0, 0, 0, 0x61), QPointF(0, 4), 8);
    QImage cached = canvas(), direct = canvas();
    {
        QPainter painter(&cached);
        SeriesShadow::paint(painter, style);
        const quint64 misses = SeriesShadow::cacheMisses();
        SeriesShadow::paint(painter, style);
        EXPECT_EQ(SeriesShadow::cacheMisses(), misses);
    }
    {
        QPainter painter(&direct);
        SeriesShadow::paintDirect(painter, style);
        SeriesShadow::paintDirect(painter, style);
    }
    EXPECT_TRUE(testing_support::imagesAgree(cached, direct, {.channel = 1}));
}

TEST_F(SeriesShadowTest, CacheStaysWithinItsLimit) {
    SeriesShadow::setCacheLimit(256 * 1024);
    QImage image = canvas(QSize(400, 400));
    QPainter painter(&image);
    auto paint = [&](int i) {
        SeriesShadow::paint(painter, ShadowStyle::roundedRect(QRectF(10, 10, 300, 300), 4 + i % 5,
                                                              QColor(0, 0, 0, 50), {}, 6 + i));
    };
    for (int i = 0; i < 40; ++i) {
        paint(i);
        EXPECT_LE(SeriesShadow::cacheBytes(), 256 * 1024);
    }
    // The most recent shadow is still cached, the oldest is not.
    quint64 misses = SeriesShadow::cacheMisses();
    paint(39);
    EXPECT_EQ(SeriesShadow::cacheMisses(), misses);
    paint(0);
    EXPECT_EQ(SeriesShadow::cacheMisses(), misses + 1);

    // A shadow larger than the whole cache is drawn all the same, and not kept.
    SeriesShadow::setCacheLimit(16 * 1024);
    EXPECT_LE(SeriesShadow::cacheBytes(), 16 * 1024);
    QImage big = canvas(QSize(400, 400));
    QPainter bigPainter(&big);
    SeriesShadow::paint(bigPainter, ShadowStyle::roundedRect(QRectF(40, 40, 300, 300), 40, Qt::black, {}, 60));
    EXPECT_LE(SeriesShadow::cacheBytes(), 16 * 1024);
    EXPECT_GT(qAlpha(big.pixel(190, 345)), 0);
}

class Box : public QWidget {
public:
    Box(QWidget* parent, QColor color) : QWidget(parent), color_(color) {}

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), color_); }

private:
    QColor color_;
};

TEST_F(SeriesShadowTest, HostPaintsRegisteredShadowsBeneathItsChildren) {
    QWidget host;
    host.resize(300, 300);
    host.setAutoFillBackground(true);
    host.setPalette(QPalette(Qt::white));
    ShadowRegistration::markHost(&host);
    auto* card = new Box(&host, Qt::blue);
    card->setGeometry(100, 100, 100, 60);
    auto* registration = new ShadowRegistration(
        card, ShadowStyle::roundedRect(QRectF(card->rect()), 8, QColor(0, 0, 0, 160), QPointF(0, 6), 16));
    EXPECT_TRUE(registration->hosted());
    EXPECT_EQ(registration->host(), &host);
    host.show();
    QApplication::processEvents();

    QImage shot = host.grab().toImage();
    EXPECT_LT(qGray(shot.pixel(150, 170)), 220);  // below the card: shadow
    EXPECT_EQ(shot.pixel(150, 130), QColor(Qt::blue).rgb());  // the card covers its shadow
    EXPECT_EQ(shot.pixel(20, 20), QColor(Qt::white).rgb());

    // It follows the card.
    card->move(100, 20);
    QApplication::processEvents();
    shot = host.grab().toImage();
    EXPECT_EQ(shot.pixel(150, 170), QColor(Qt::white).rgb());
    EXPECT_LT(qGray(shot.pixel(150, 90)), 220);

    card->hide();
    shot = host.grab().toImage();
    EXPECT_EQ(shot.pixel(150, 90), QColor(Qt::white).rgb());
}

TEST_F(SeriesShadowTest, ADecorationLayerBeneathTheOwnerHostsItsShadow) {
    QWidget root;
    root.resize(300, 300);
    root.setAutoFillBackground(true);
    root.setPalette(QPalette(Qt::white));
    ShadowRegistration::markHost(&root);  // farther away than the layer
    auto* page = new Box(&root, Qt::white);
    page->setGeometry(root.rect());
    auto* decoration = new QWidget(&root);
    decoration->setGeometry(root.rect());
    decoration->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShadowRegistration::markHost(decoration);
    auto* entry = new Box(&root, Qt::blue);
    entry->setGeometry(100, 100, 100, 60);
    ShadowRegistration registration(
        entry, ShadowStyle::roundedRect(QRectF(entry->rect()), 8, QColor(0, 0, 0, 160), QPointF(0, 6), 16));
    EXPECT_EQ(registration.host(), decoration);
    root.show();
    QApplication::processEvents();
    const QImage shot = root.grab().toImage();
    EXPECT_LT(qGray(shot.pixel(150, 170)), 220);
    EXPECT_EQ(shot.pixel(150, 130), QColor(Qt::blue).rgb());
}

TEST_F(SeriesShadowTest, TheShadowFollowsTheOwnersContainersAndStacking) {
    // A control made on its own, its shadowed part inside a container, put into a host's
    // panel afterwards; then the panel moved, and the host layer raised above the panel.
    QWidget root;
    hostOnWhite(root);
    auto* layer = new QWidget(&root);
    layer->setGeometry(root.rect());
    layer->setAttribute(Qt::WA_TransparentForMouseEvents);
    ShadowRegistration::markHost(layer);
    auto* panel = new QWidget(&root);
    panel->setGeometry(40, 40, 200, 120);
    auto* control = new QWidget;
    control->resize(100, 60);
    auto* card = new Box(control, Qt::blue);
    card->setGeometry(control->rect());
    ShadowRegistration registration(
        card, ShadowStyle::roundedRect(QRectF(card->rect()), 8, QColor(0, 0, 0, 160), QPointF(0, 6), 16));
    EXPECT_FALSE(registration.hosted());

    control->setParent(panel);
    control->move(20, 20);
    control->show();
    EXPECT_EQ(registration.host(), layer);
    root.show();
    QApplication::processEvents();
    QImage shot = root.grab().toImage();
    EXPECT_LT(qGray(shot.pixel(110, 130)), 220);  // below the card: shadow
    EXPECT_EQ(shot.pixel(110, 100), QColor(Qt::blue).rgb());

    // The panel moves: the shadow goes with it, and the layer paints where it was.
    QApplication::processEvents();
    panel->move(40, 160);
    QApplication::processEvents();
    shot = root.grab().toImage();
    EXPECT_EQ(shot.pixel(110, 130), QColor(Qt::white).rgb());
    EXPECT_LT(qGray(shot.pixel(110, 250)), 220);
    EXPECT_EQ(shot.pixel(110, 220), QColor(Qt::blue).rgb());

    // The layer raised above the panel would paint over the card: the root takes over.
    layer->raise();
    EXPECT_EQ(registration.host(), &root);
    QApplication::processEvents();
    shot = root.grab().toImage();
    EXPECT_EQ(shot.pixel(110, 220), QColor(Qt::blue).rgb());
    EXPECT_LT(qGray(shot.pixel(110, 250)), 220);
    // And lowered again beneath it, the layer hosts the shadow again.
    layer->lower();
    EXPECT_EQ(registration.host(), layer);
}

TEST_F(SeriesShadowTest, AControlParkedBeyondItsContainersEdgeTakesItsShadowAlong) {
    // A side panel slid out beyond the layer's right edge (as a closed panel waits there),
    // its control's shadow reaching back over the edge; slid in, and out again.
    QWidget root;
    hostOnWhite(root);
    auto* layer = new QWidget(&root);
    layer->setGeometry(root.rect());
    auto* panel = new QWidget(layer);
    panel->setGeometry(300, 40, 80, 200);
    auto* card = new Box(panel, Qt::blue);
    card->setGeometry(10, 10, 60, 160);
    ShadowRegistration registration(
        card, ShadowStyle::roundedRect(QRectF(card->rect()), 8, QColor(0, 0, 0, 160), QPointF(0, 6), 16));
    root.show();
    QApplication::processEvents();
    const QPoint edge(297, 120);  // inside the root, 3 px from its edge
    QImage shot = root.grab().toImage();
    EXPECT_EQ(shot.pixel(edge), QColor(Qt::white).rgb()) << "parked: no shadow at the edge";

    panel->move(200, 40);
    QApplication::processEvents();
    shot = root.grab().toImage();
    EXPECT_LT(qGray(shot.pixel(205, 120)), 220) << "in: the shadow beside the card";

    panel->move(300, 40);
    QApplication::processEvents();
    shot = root.grab().toImage();
    EXPECT_EQ(shot.pixel(edge), QColor(Qt::white).rgb()) << "out again";
    EXPECT_EQ(shot.pixel(205, 120), QColor(Qt::white).rgb());
}

// Content spread under a pointer-transparent layer that hosts the shadows of controls
// stacked above it (an editor's chrome over its canvas), the layer clipped or not.
struct LayeredScene {
    QWidget root;
    Box* content;
    QWidget* layer;
    Box* passive;  // a control on the layer itself
    Box* card;     // a control above the layer, with a shadow
    ShadowRegistration* shadow;
    int layerPaints = 0;

    explicit LayeredScene(bool clipped) {
        root.resize(400, 300);
        content = new Box(&root, Qt::white);
        content->setGeometry(root.rect());
        content->setAttribute(Qt::WA_OpaquePaintEvent);
        layer = new QWidget(&root);
        layer->setGeometry(root.rect());
        layer->setAttribute(Qt::WA_TransparentForMouseEvents);
        if (clipped)
            ShadowRegistration::markClippedHost(layer);
        else
            ShadowRegistration::markHost(layer);
        passive = new Box(layer, Qt::green);
        passive->setGeometry(300, 240, 60, 30);
        card = new Box(&root, Qt::blue);
        card->setGeometry(40, 40, 100, 60);
        shadow = new ShadowRegistration(
            card, ShadowStyle::roundedRect(QRectF(card->rect()), 8, QColor(0, 0, 0, 160), QPointF(0, 6), 16));
        root.show();
        QApplication::processEvents();
    }

    QRect shadowBounds() const { return shadow->style().paintedBounds().translated(card->pos()).toAlignedRect(); }
};

// Counts the paint events of one widget.
class PaintCounter : public QObject {
public:
    explicit PaintCounter(QWidget* widget) { widget->installEventFilter(this); }
    int paints = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

TEST_F(SeriesShadowTest, AClippedHostKeepsToItsShadowsAndChildren) {
    LayeredScene scene(true);
    QWidget* layer = scene.layer;
    EXPECT_TRUE(ShadowRegistration::isClippedHost(layer));
    EXPECT_EQ(layer->mask(), ShadowRegistration::clippedHostArea(layer));
    EXPECT_EQ(layer->mask(), QRegion(scene.shadowBounds()) + scene.passive->geometry());

    // It follows the controls: moved, hidden, shown, and a new child.
    scene.card->move(200, 60);
    EXPECT_EQ(layer->mask(), QRegion(scene.shadowBounds()) + scene.passive->geometry());
    scene.passive->hide();
    EXPECT_EQ(layer->mask(), QRegion(scene.shadowBounds()));
    scene.card->hide();
    EXPECT_FALSE(layer->mask().intersects(QRect(0, 0, 400, 300)));
    scene.card->show();
    auto* late = new Box(layer, Qt::red);
    late->setGeometry(10, 250, 20, 20);
    late->show();
    EXPECT_EQ(layer->mask(), QRegion(scene.shadowBounds()) + late->geometry());

    // Held while many things move, measured once at the release.
    ShadowRegistration::holdClippedHost(layer);
    scene.card->move(20, 150);
    late->move(300, 10);
    EXPECT_FALSE(layer->mask().contains(QPoint(305, 15)));
    ShadowRegistration::releaseClippedHost(layer);
    EXPECT_EQ(layer->mask(), QRegion(scene.shadowBounds()) + late->geometry());

    // A style that grows the shadow grows the area before it is painted.
    scene.shadow->setStyle(ShadowStyle::roundedRect(QRectF(-20, -20, 140, 100), 8, QColor(0, 0, 0, 160), {}, 30));
    EXPECT_TRUE(layer->mask().contains(scene.shadowBounds()));
}

TEST_F(SeriesShadowTest, AClippedHostLooksTheSameAndStaysOutOfRepaintsElsewhere) {
    LayeredScene clipped(true);
    LayeredScene plain(false);
    EXPECT_EQ(clipped.root.grab().toImage(), plain.root.grab().toImage());

    // A repaint of the content away from the controls and their shadows paints the
    // content alone; one that touches a shadow composes the layer too.
    PaintCounter layerPaints(clipped.layer), contentPaints(clipped.content), plainLayerPaints(plain.layer);
    clipped.content->repaint(QRect(200, 150, 20, 20));
    plain.content->repaint(QRect(200, 150, 20, 20));
    EXPECT_EQ(contentPaints.paints, 1);
    EXPECT_EQ(layerPaints.paints, 0);
    EXPECT_EQ(plainLayerPaints.paints, 1);
    clipped.content->repaint(QRect(60, 100, 20, 20));
    EXPECT_EQ(layerPaints.paints, 1);
    EXPECT_EQ(clipped.root.grab().toImage(), plain.root.grab().toImage());
}

// Gathers the regions one widget is asked to paint.
class PaintedRegion : public QObject {
public:
    explicit PaintedRegion(QWidget* widget) { widget->installEventFilter(this); }
    QRegion painted;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent*>(event)->region();
        return false;
    }
};

TEST_F(SeriesShadowTest, WhereAShadowOfAClippedHostWasTheContentBeneathIsPaintedAgain) {
    // The content is opaque and painted on its own: the only repaint that clears a shadow
    // the control took away is one of the content where the shadow lay.
    const struct {
        const char* name;
        std::function<void(LayeredScene&)> act;
    } cases[] = {
        {"moved", [](LayeredScene& s) { s.card->move(220, 150); }},
        {"hidden", [](LayeredScene& s) { s.card->hide(); }},
        {"moved while held",
         [](LayeredScene& s) {
             ShadowRegistration::holdClippedHost(s.layer);
             s.card->move(220, 150);
             ShadowRegistration::releaseClippedHost(s.layer);
         }},
        {"shrunk",
         [](LayeredScene& s) {
             s.shadow->setStyle(ShadowStyle::roundedRect(QRectF(30, 20, 40, 20), 8, QColor(0, 0, 0, 160), {}, 4));
         }},
        {"gone", [](LayeredScene& s) { delete s.shadow; }},
    };
    for (const auto& c : cases) {
        LayeredScene scene(true);
        const QRect before = scene.shadowBounds();
        PaintedRegion content(scene.content);
        c.act(scene);
        // A registration that goes narrows the layer on a later turn, then it repaints.
        QApplication::processEvents();
        QApplication::processEvents();
        const QRegion left = QRegion(before) - scene.layer->mask();
        EXPECT_FALSE(left.isEmpty()) << c.name;
        EXPECT_EQ(content.painted.intersected(left), left) << c.name;
    }
}

TEST_F(SeriesShadowTest, WithoutHostTheOwnerPaintsTheFallback) {
    QWidget parent;
    auto* card = new QWidget(&parent);
    card->resize(120, 120);
    ShadowRegistration registration(card, ShadowStyle::roundedRect(QRectF(20, 20, 80, 80), 8, Qt::black, {}, 10));
    EXPECT_FALSE(registration.hosted());
    QImage image = canvas(QSize(120, 120));
    {
        QPainter painter(&image);
        registration.paintFallback(painter);
    }
    EXPECT_GT(qAlpha(image.pixel(60, 103)), 0);
}

TEST_F(SeriesShadowTest, ElevationIsOneShadowHalfItsHeightDown) {
    const ShadowStyle style = ShadowStyle::elevation(QRectF(0, 0, 100, 50), 16, 8, QColor(0, 0, 0, 0x61));
    EXPECT_EQ(style.offset, QPointF(0, 4));
    EXPECT_EQ(style.blur, 8);
}

TEST(BubbleOutlineTest, AnchorClampsWithGuardedBounds) {
    const struct {
        qreal low, high, v, expected;
    } clamps[] = {{48, 252, 0, 48}, {48, 252, 1000, 252}, {48, 252, 100, 100}, {48, 32, 0, 40}, {48, 32, 90, 40}};
    for (const auto& c : clamps)
        EXPECT_EQ(guardedClamp(c.v, c.low, c.high), c.expected) << c.low << ".." << c.high << " " << c.v;

    const struct {
        QSizeF box;
        QPointF anchor, expected;
    } anchors[] = {
        {QSizeF(300, 200), QPointF(0, 0), QPointF(48, 48)},
        {QSizeF(300, 200), QPointF(1000, 500), QPointF(252, 152)},
        {QSizeF(80, 60), QPointF(0, 500), QPointF(40, 30)},  // narrower and lower than 96 px
    };
    for (const auto& c : anchors)
        EXPECT_EQ(BubbleOutline::clampedAnchor(c.anchor, c.box), c.expected);
}

TEST(BubbleOutlineTest, ArrowSitsOnTheNamedSide) {
    const QSizeF box(300, 200);
    const QPointF anchor(120, 80);
    const struct {
        const char* side;
        QPointF tip;
    } cases[] = {{"left", {6.5, 80}}, {"right", {293.5, 80}}, {"top", {120, 6.5}},
                 {"bottom", {120, 193.5}}, {"sideways", {120, 193.5}}};
    for (const auto& c : cases) {
        const QPainterPath path = BubbleOutline::path(BubbleOutline::sideFrom(c.side), anchor, box);
        EXPECT_TRUE(path.contains(c.tip)) << c.side;
        EXPECT_TRUE(path.contains(QPointF(150, 100))) << c.side;
        EXPECT_FALSE(path.contains(QPointF(10, 10))) << c.side;
    }
    // A top bubble 300 wide with its anchor at x = 1000 points at x = 252.
    const QPainterPath clamped = BubbleOutline::path(BubbleOutline::Side::Top, QPointF(1000, 0), box);
    EXPECT_TRUE(clamped.contains(QPointF(252, 7)));
    EXPECT_FALSE(clamped.contains(QPointF(262, 7)));
    // Keys follow the clamped anchor.
    EXPECT_EQ(BubbleOutline::key(BubbleOutline::Side::Top, QPointF(1000, 0), box),
              BubbleOutline::key(BubbleOutline::Side::Top, QPointF(2000, 0), box));
    EXPECT_NE(BubbleOutline::key(BubbleOutline::Side::Top, QPointF(100, 0), box),
              BubbleOutline::key(BubbleOutline::Side::Bottom, QPointF(100, 0), box));
}

}  // namespace
