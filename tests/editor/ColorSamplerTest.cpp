// The page colour sampler over a plain widget standing in for the canvas host, with its
// own preferences store in a temporary folder.

#include "editor/ColorSampler.h"
#include "shell/NotesAppearance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Left half a dark green, right half a half-transparent yellow highlighter over white.
class FakeCanvas : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(QRect(0, 0, width() / 2, height()), QColor(0x24, 0x3C, 0x37));
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), Qt::white);
        // Half-transparent yellow over the white just painted: green shows as about 245 and blue
        // as about 157, and the widget itself stays opaque.
        p.fillRect(QRect(width() / 2, 0, width() - width() / 2, height()), QColor(255, 235, 59, 128));
    }
};

// Gives each test a real window with the canvas inside it, a store writing to a temporary folder,
// and a sampler wired to both through its port. A test starts samplePageColor, waits until
// sampling() is true, picks a pixel in global coordinates, finishes with a colour or nothing, and
// then waits for the answer.
class ColorSamplerTest : public ::testing::Test {
protected:
    // The canvas sits at (50, 40) in the window, so canvas and window coordinates differ and a
    // mix-up between them shows in the results. The port's callbacks capture the fixture and read
    // its fields when called, so a test can change them after the sampler is made.
    void SetUp() override {
        store.setSupportFolder(folder.path());
        window.resize(400, 300);
        canvas = new FakeCanvas;
        canvas->setParent(&window);
        canvas->setGeometry(50, 40, 200, 100);
        window.show();
        ColorSampler::Port port;
        port.editor = [this] { return &window; };
        port.boundary = [this] { return canvas; };
        port.shown = [this] { return shown; };
        port.rebuild = [this] { ++rebuilds; };
        port.notice = [this](const QString& t) { notices << t; };
        port.saveFailed = [this](const QString& t) { saveFailures << t; };
        port.store = &store;
        sampler = std::make_unique<ColorSampler>(port);
    }
    // Lets pending preference writes finish while the temporary folder and the store still exist.
    void TearDown() override { testing_support::waitFor(store.whenIdle()); }
    QPointF global(QPointF inCanvas) const { return canvas->mapToGlobal(inCanvas); }

    QTemporaryDir folder;
    NotesAppearance store;
    QWidget window;
    // Owned by the window through its Qt parent, so it must not be deleted here.
    QWidget* canvas = nullptr;
    bool shown = true;
    int rebuilds = 0;
    // Notices and save failures are collected apart, so a test can tell through which callback a
    // message came.
    QStringList notices;
    QStringList saveFailures;
    // Declared last so that it is destroyed first, before the window and the store its port points
    // to.
    std::unique_ptr<ColorSampler> sampler;
};

TEST_F(ColorSamplerTest, ALiftWithoutMovingTakesTheColourUnderIt) {
    store.paletteColors = {0xFF000000};
    auto answer = sampler->samplePageColor();
    // The call returns before the capture is ready, and picking needs the captured image, so the
    // event loop has to run until sampling begins.
    ASSERT_TRUE(testing_support::waitUntil([&] { return sampler->sampling(); }));
    // One image pixel per canvas unit, so a canvas point can be used directly as a pixel position.
    EXPECT_EQ(sampler->sampleImage().size(), QSize(200, 100));
    EXPECT_EQ(sampler->sampleImage().devicePixelRatio(), 1.0);
    // Down and up at one point.
    sampler->pickPagePixel(global(QPointF(20, 20)));
    ASSERT_EQ(sampler->sampledColor(), 0xFF243C37u);
    EXPECT_EQ(sampler->samplePoint(), QPointF(20, 20));
    // The loupe is placed in window coordinates: 20 + 50 and 20 + 40.
    EXPECT_EQ(sampler->loupePosition(), QPointF(70, 60));
    sampler->finishColorSample(sampler->sampledColor());
    EXPECT_TRUE(sampler->sampleImage().isNull()) << "the capture is released";
    EXPECT_FALSE(sampler->sampledColor());
    EXPECT_EQ(testing_support::waitFor(answer), std::optional<quint32>(0xFF243C37));
    // A new colour goes to the end of the palette, and it is also recorded among the imported
    // ones.
    EXPECT_EQ(store.paletteColors, (QList<quint32>{0xFF000000, 0xFF243C37}));
    EXPECT_TRUE(store.importedPaletteColors.contains(qint64(0xFF243C37)));
    EXPECT_TRUE(saveFailures.isEmpty());
}

TEST_F(ColorSamplerTest, AHighlighterPixelComesBackOpaqueAsShown) {
    auto answer = sampler->samplePageColor();
    ASSERT_TRUE(testing_support::waitUntil([&] { return sampler->sampling(); }));
    // x 150 lies in the right half of the 200 wide canvas, on the highlighter.
    sampler->pickPagePixel(global(QPointF(150, 50)));
    ASSERT_TRUE(sampler->sampledColor());
    const QColor seen = QColor::fromRgba(*sampler->sampledColor());
    EXPECT_EQ(seen.alpha(), 255);
    EXPECT_EQ(seen.red(), 255);
    // An alpha of 128 is close to one half, so the plain average, 245, is near enough with a
    // tolerance of 2 for rounding.
    EXPECT_NEAR(seen.green(), (235 + 255) / 2, 2);
    EXPECT_NEAR(seen.blue(), (59 + 255) / 2, 2);
    // Outside the capture the last sample stays.
    sampler->pickPagePixel(global(QPointF(-5, 50)));
    EXPECT_EQ(sampler->samplePoint(), QPointF(150, 50));
    sampler->finishColorSample(sampler->sampledColor());
    // A missing answer becomes 0, whose alpha is 0, so it fails here too.
    EXPECT_EQ(qAlpha(testing_support::waitFor(answer).value_or(0)), 255);
}

TEST_F(ColorSamplerTest, ACancelAnswersNothingAndAddsNothing) {
    const QList<quint32> before = store.paletteColors;
    auto answer = sampler->samplePageColor();
    ASSERT_TRUE(testing_support::waitUntil([&] { return sampler->sampling(); }));
    sampler->pickPagePixel(global(QPointF(20, 20)));
    // A pixel has already been picked; passing nothing must still discard it rather than save it.
    sampler->finishColorSample(std::nullopt);
    EXPECT_EQ(testing_support::waitFor(answer), std::nullopt);
    EXPECT_EQ(store.paletteColors, before);
    EXPECT_TRUE(sampler->sampleImage().isNull());
}

TEST_F(ColorSamplerTest, AColourAlreadySavedIsNotAddedAgain) {
    // The colour under the pointer is placed in the middle, so moving it to the end would be
    // noticed as well as adding it twice.
    store.paletteColors = {0xFFFFFFFF, 0xFF243C37, 0xFF000000};
    auto answer = sampler->samplePageColor();
    ASSERT_TRUE(testing_support::waitUntil([&] { return sampler->sampling(); }));
    sampler->pickPagePixel(global(QPointF(10, 10)));
    sampler->finishColorSample(sampler->sampledColor());
    EXPECT_EQ(testing_support::waitFor(answer), std::optional<quint32>(0xFF243C37));
    EXPECT_EQ(store.paletteColors, (QList<quint32>{0xFFFFFFFF, 0xFF243C37, 0xFF000000}));
}

TEST_F(ColorSamplerTest, AFailedWriteStillAnswersTheColourAndTakesTheAdditionBack) {
    // A folder that cannot be made: its parent is a file.
    QFile blocker(QDir(folder.path()).filePath(QStringLiteral("file")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // Set before sampling starts, so that the save made on finishing goes to the folder that
    // cannot be created.
    store.setSupportFolder(blocker.fileName() + QStringLiteral("/prefs"));
    store.paletteColors = {0xFF000000};
    auto answer = sampler->samplePageColor();
    ASSERT_TRUE(testing_support::waitUntil([&] { return sampler->sampling(); }));
    sampler->pickPagePixel(global(QPointF(20, 20)));
    sampler->finishColorSample(sampler->sampledColor());
    // Waiting for the answer also waits for the failed write, so the palette checked below is the
    // one after the colour has been taken out again.
    EXPECT_EQ(testing_support::waitFor(answer), std::optional<quint32>(0xFF243C37));
    EXPECT_EQ(store.paletteColors, QList<quint32>{0xFF000000});
    EXPECT_FALSE(store.importedPaletteColors.contains(qint64(0xFF243C37)));
    EXPECT_EQ(saveFailures, QStringList{QStringLiteral("ペン設定を保存できませんでした。")});
    EXPECT_TRUE(notices.isEmpty()) << "the start sentence is for capture failures";
}

TEST_F(ColorSamplerTest, ACaptureFailureSaysItCouldNotStart) {
    // An empty canvas leaves nothing to capture. Sampling never begins, so the test waits for the
    // answer directly instead of for sampling().
    canvas->resize(0, 0);
    auto answer = sampler->samplePageColor();
    EXPECT_EQ(testing_support::waitFor(answer), std::nullopt);
    EXPECT_EQ(notices, QStringList{QStringLiteral("スポイトを開始できませんでした。")});
    EXPECT_FALSE(sampler->sampling());
}

TEST_F(ColorSamplerTest, AnEditorClosedBeforeTheCaptureAnswersNothing) {
    auto answer = sampler->samplePageColor();
    // Cleared after the call has returned but before the event loop runs again, so the sampler has
    // to look at it when the delayed capture comes. A closed editor ends the request silently,
    // unlike a failed capture.
    shown = false;
    EXPECT_EQ(testing_support::waitFor(answer), std::nullopt);
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_TRUE(sampler->sampleImage().isNull());
}

TEST(ColorLoupeTest, TheLoupeStaysOnScreen) {
    // The loupe is 88 square, centred on the finger across and ending 24 above it: (500, 500)
    // gives 500 - 44 = 456 and 500 - 24 - 88 = 388. It keeps 8 from the sides, so the largest left
    // is 1280 - 88 - 8 = 1184, and 8 below the safe top, so a finger at y 40 with a safe top of 30
    // gives 38.
    struct Case {
        QPointF finger;
        double safeTop;
        QPointF topLeft;
    } cases[] = {
        {{0, 0}, 24, {8, 32}},
        {{500, 500}, 0, {456, 388}},
        {{1279, 799}, 0, {1184, 687}},
        {{1279, 40}, 30, {1184, 38}},
    };
    for (const Case& c : cases) {
        const QRectF loupe = ColorSampler::loupeRect(c.finger, QSizeF(1280, 800), c.safeTop);
        EXPECT_EQ(loupe.topLeft(), c.topLeft) << c.finger.x() << "," << c.finger.y();
        EXPECT_EQ(loupe.size(), QSizeF(88, 88));
        EXPECT_GE(loupe.left(), 8);
        EXPECT_GE(loupe.top(), c.safeTop + 8);
    }
}

TEST(ColorLoupeTest, ThePixelsBecomeSharpBlocks) {
    QImage picture(40, 40, QImage::Format_ARGB32);
    picture.fill(Qt::white);
    picture.setPixel(20, 20, qRgb(255, 0, 0));
    QImage loupe(88, 88, QImage::Format_ARGB32_Premultiplied);
    loupe.fill(Qt::transparent);
    {
        QPainter painter(&loupe);
        // Each picture pixel covers 4 units. The sampled column 25 and row 20 both start at 44, so
        // the view begins at column 14 and row 9, and the red pixel's column 20 starts at (20 -
        // 14) * 4 = 24.
        ColorSampler::paintLoupe(painter, QRectF(0, 0, 88, 88), picture, QPointF(25.5, 20.5), 0xFF0000FF);
    }
    // 22 pixels across 88: the red pixel, 6 left of the sample point's block, is the
    // sharp block from x 24 to 28 and y 44 to 48.
    EXPECT_EQ(QColor(loupe.pixel(25, 45)), QColor(Qt::red));
    EXPECT_EQ(QColor(loupe.pixel(27, 47)), QColor(Qt::red));
    // Just past the block's edge at 28, where smooth scaling would leave a pink blend.
    EXPECT_EQ(QColor(loupe.pixel(29, 45)), QColor(Qt::white));
    EXPECT_EQ(QColor(loupe.pixel(30, 30)), QColor(Qt::white));
    // The ring in the sampled colour.
    EXPECT_EQ(QColor(loupe.pixel(44, 2)).blue(), 255);
}

}  // namespace
