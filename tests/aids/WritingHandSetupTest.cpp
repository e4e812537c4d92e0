/*
 * Checks the choice of the writing hand, from plain rules to the open sheet. The first group calls
 * static functions directly: moving the pen dock, placing the content, clipping and painting the
 * artwork. The second works on a real window, where openSheet() puts the sheet over a one-page
 * navigator and keeps its future in done. Animations run on a driver that the tests step by hand,
 * while saving is asynchronous and has to be waited for. A closed sheet shows as one route left
 * and a finished future, an open one as two routes.
 */
#include "aids/WritingHandSetup.h"

#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/ImageCompare.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesIcon.h"
#include "shell/IntroductionFlow.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesAppearance.h"
#include "support/TestSupport.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace notes;
using testing_support::ManualAnimationDriver;

namespace {

// A window with a navigator holding one page, and a preferences store over a temporary
// folder that a test can make unwritable.
class HandSetupTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
        store->setSupportFolder(dir.path());
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        // The page widget is made when the route is built; pageContent tracks it and is the
        // context from which the sheet is opened. With a zero transition, one small driver step
        // finishes the push.
        auto page = new series::SeriesPageRoute([this](series::SeriesRoute&) { return pageContent = new QWidget; });
        page->settings().transitionMs = 0;
        navigator->push(page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        driver.advanceBy(1);
    }
    // Destroys the widgets first and runs the events they leave behind, before the factory and the
    // assets folder are reset. Both are process-wide and would otherwise carry over to the next
    // test.
    void TearDown() override {
        window.reset();
        testing_support::turnEventLoop();
        setWritingHandSetupFactory({});
        NotesIcon::setAssetsFolder(QString());
    }

    // Puts a plain file where the store would need a folder, so the support folder cannot be
    // created and saving fails, whatever rights the test runs with.
    void blockWrites() {
        QFile blocker(QDir(dir.path()).filePath(QStringLiteral("blocked")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        store->setSupportFolder(blocker.fileName() + QStringLiteral("/support"));
    }
    boost::json::object saved() const {
        QFile file(QDir(dir.path()).filePath(QStringLiteral("notes_appearance.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray text = file.readAll();
        return boost::json::parse(boost::json::string_view(text.constData(), text.size())).as_object();
    }
    // The first turn lets queued work start its animations, the steps then play them, and the last
    // turn runs what their end has queued.
    void settle(int ms = 600) {
        testing_support::turnEventLoop();
        driver.advanceInSteps(ms);
        testing_support::turnEventLoop();
    }
    WritingHandSetup* openSheet(bool firstLaunch) {
        done = chooseWritingHand(pageContent, firstLaunch, store.get());
        settle();
        return window->findChild<WritingHandSetup*>();
    }
    // Clicks through the window at the widget's centre, so unlike click() it also shows that
    // nothing covers the widget there.
    void tap(QWidget* widget) {
        QTest::mouseClick(widget->window()->windowHandle(), Qt::LeftButton, {},
                          widget->mapTo(widget->window(), widget->rect().center()));
    }

    ManualAnimationDriver driver;
    QTemporaryDir dir;
    std::unique_ptr<NotesAppearance> store = std::make_unique<NotesAppearance>();
    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> pageContent;
    QFuture<void> done;
};

}  // namespace

TEST(HandSetupRulesTest, ThePenDockIsMirroredWhenTheHandChangesSides) {
    struct Case {
        const char* name;
        std::optional<QString> previous;
        QString chosen;
        QString dock;
        double along;
        QString dockAfter;
        double alongAfter;
    };
    const QString left = QStringLiteral("left");
    const QString right = QStringLiteral("right");
    const QString top = QStringLiteral("top");
    const QString bottom = QStringLiteral("bottom");
    // On the top or bottom edge the dock stays and its position flips, 0.2 becoming 1 - 0.2 = 0.8;
    // on a side edge the dock changes sides and its position stays. With no earlier hand, or the
    // same one, nothing moves.
    const Case cases[] = {
        {"right to left on the top edge", right, left, top, 0.2, top, 0.8},
        {"right to left on the bottom edge", right, left, bottom, 0.25, bottom, 0.75},
        {"right to left on the right edge", right, left, right, 0.3, left, 0.3},
        {"left to right on the left edge", left, right, left, 0.3, right, 0.3},
        {"none to right", std::nullopt, right, top, 0.2, top, 0.2},
        {"none to left", std::nullopt, left, right, 0.2, left, 0.2},
        {"left to left", left, left, top, 0.2, top, 0.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NotesAppearance store;
        store.penDock = c.dock;
        store.penDockAlong = c.along;
        WritingHandSetup::mirrorPenDock(store, c.previous, c.chosen);
        EXPECT_EQ(store.penDock, c.dockAfter);
        EXPECT_DOUBLE_EQ(store.penDockAlong, c.alongAfter);
    }
}

TEST(HandSetupRulesTest, TheContentMovesByTheSetupsOffsetAndSafeArea) {
    struct Case {
        bool firstLaunch;
        double offset, textScale, safeTop, safeBottom;
        double shift;
    };
    // In the first row 84 - 52 - 12 leaves 20, half of it is 10, and the offset of 56 takes off
    // 28, giving -18. In the last, the safe areas turn that 10 into 0. The 52 grows to 64 once the
    // scaled text is larger than 22.
    const Case cases[] = {
        {true, 56, 1, 0, 0, (84 - 52 - 12) / 2.0 - 28},
        {false, 0, 1, 0, 0, (132 - 52 - 12) / 2.0},
        {false, 0, 1.1, 0, 0, (132 - 64 - 12) / 2.0},    // 21 x 1.1 = 23.1 > 22
        {false, 0, 22 / 21.0, 0, 0, (132 - 52 - 12) / 2.0},  // exactly 22 is not larger
        {true, 0, 1, 40, 20, (84 - 52 - 12) / 2.0 - 10},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(WritingHandSetup::contentShift(c.firstLaunch, c.offset, c.textScale, c.safeTop, c.safeBottom),
                         c.shift);
}

TEST(HandSetupRulesTest, TheArtworkClipCutsOnlyTheTopRightCorner) {
    // The artwork is measured on a square of 627, with the cut corner lying right of x 485 and
    // above y 175. The points near those edges sit one unit to either side.
    const double s = 627;
    const QPainterPath square = HandArtworkClipper::clip(QSizeF(s, s));
    EXPECT_TRUE(square.contains(QPointF(10, 10)));
    EXPECT_TRUE(square.contains(QPointF(484, 10)));
    EXPECT_FALSE(square.contains(QPointF(486, 10)));
    EXPECT_FALSE(square.contains(QPointF(600, 174)));
    EXPECT_TRUE(square.contains(QPointF(600, 176)));
    EXPECT_TRUE(square.contains(QPointF(600, 600)));
    // A wide box centres the artwork square: the corner moves with it.
    const QPainterPath wide = HandArtworkClipper::clip(QSizeF(400, 200));
    // In a 400 by 200 box the artwork square is 200 wide and starts at x 100, so the corner is at
    // about (254.7, 55.8). The cut runs on to the right edge of the box, past the square's end at
    // 300.
    const double x = (400 - 200) / 2.0 + 485.0 / 627 * 200;
    const double y = 175.0 / 627 * 200;
    EXPECT_TRUE(wide.contains(QPointF(x - 1, 1)));
    EXPECT_FALSE(wide.contains(QPointF(x + 1, 1)));
    EXPECT_FALSE(wide.contains(QPointF(399, y - 1)));
    EXPECT_TRUE(wide.contains(QPointF(399, y + 1)));
}

TEST(HandSetupRulesTest, TheIllustrationIsTintedOnlyInTheDarkThemeAndMirroredForTheRightHand) {
    NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
    ASSERT_FALSE(WritingHandIllustration::artwork().isNull());
    const auto render = [](bool left, bool dark) {
        QImage image(200, 200, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        WritingHandIllustration::paint(painter, QSizeF(200, 200), left, dark, 0xFFE0E4E2);
        return image;
    };
    const QImage light = render(true, false);
    const QImage dark = render(true, true);
    const QImage mirrored = render(false, false);
    QSet<QRgb> lightInk;
    int compared = 0;
    for (int y = 0; y < 200; ++y) {
        for (int x = 0; x < 200; ++x) {
            const QColor l = light.pixelColor(x, y);
            // Partly covered edge pixels are skipped, since blending leaves them without an exact
            // colour to compare.
            if (l.alpha() < 255)
                continue;
            ++compared;
            lightInk.insert(l.rgb());
            EXPECT_EQ(dark.pixelColor(x, y).rgb(), QColor(0xE0, 0xE4, 0xE2).rgb());
        }
    }
    // The right hand is the left one flipped (edges resampled a little differently).
    EXPECT_TRUE(testing_support::imagesAgree(mirrored, light.mirrored(true, false), {.channel = 160, .pixels = 900}));
    // The same allowance has to fail for the unflipped image, or the match above would prove
    // nothing.
    EXPECT_FALSE(testing_support::imagesAgree(mirrored, light, {.channel = 160, .pixels = 900}));
    // Guards against an almost empty image, for which the loop would have checked next to nothing.
    EXPECT_GT(compared, 500);
    EXPECT_TRUE(lightInk.contains(QColor(0x24, 0x3C, 0x37).rgb()));  // the artwork's own colour
    NotesIcon::setAssetsFolder(QString());
}

TEST_F(HandSetupTest, ChoosingAHandSavesItAndClosesTheSheet) {
    // Set before the sheet opens, as it starts from the stored hand. Going from right to left
    // flips 0.2 to the 0.8 expected in the file.
    store->penDock = QStringLiteral("top");
    store->penDockAlong = 0.2;
    store->handedness = QStringLiteral("right");
    WritingHandSetup* setup = openSheet(false);
    ASSERT_TRUE(setup);
    EXPECT_EQ(setup->selected(), QStringLiteral("right"));
    EXPECT_TRUE(setup->confirmButton()->isEnabled());
    ASSERT_TRUE(setup->cancelButton());
    EXPECT_EQ(setup->cancelButton()->text(), QStringLiteral("キャンセル"));

    tap(setup->card(QStringLiteral("left")));
    EXPECT_EQ(setup->selected(), QStringLiteral("left"));
    setup->confirmButton()->click();
    // Checked before the event loop runs again, while the save is still pending. Both buttons are
    // locked, so it cannot be started twice or cancelled halfway.
    EXPECT_TRUE(setup->saving());
    EXPECT_EQ(setup->confirmButton()->text(), QStringLiteral("保存中…"));
    EXPECT_FALSE(setup->confirmButton()->isEnabled());
    EXPECT_FALSE(setup->cancelButton()->isEnabled());
    testing_support::waitFor(done);
    EXPECT_EQ(navigator->routes().size(), 1);
    const boost::json::object file = saved();
    EXPECT_EQ(file.at("handedness").as_string(), "left");
    EXPECT_EQ(file.at("penDock").as_string(), "top");
    EXPECT_DOUBLE_EQ(file.at("penDockAlong").as_double(), 0.8);
}

TEST_F(HandSetupTest, AFailedSaveRestoresTheValuesAndStaysOpen) {
    store->penDock = QStringLiteral("right");
    store->penDockAlong = 0.3;
    store->handedness = QStringLiteral("right");
    WritingHandSetup* setup = openSheet(false);
    ASSERT_TRUE(setup);
    // Choosing left would move the dock to the left edge, so after the failed write the hand, the
    // edge and the position have to be put back together.
    blockWrites();
    setup->select(QStringLiteral("left"));
    setup->confirm();
    testing_support::waitUntil([&] { return !setup->saving(); });
    EXPECT_EQ(store->handedness, QStringLiteral("right"));
    EXPECT_EQ(store->penDock, QStringLiteral("right"));
    EXPECT_EQ(store->penDockAlong, 0.3);
    EXPECT_EQ(setup->errorText(), QStringLiteral("保存できませんでした。もう一度お試しください。"));
    EXPECT_TRUE(setup->findChild<QWidget*>(QStringLiteral("writing-hand-error"))->isVisible());
    EXPECT_EQ(setup->confirmButton()->text(), QStringLiteral("この向きではじめる"));
    EXPECT_TRUE(setup->confirmButton()->isEnabled());
    EXPECT_EQ(navigator->routes().size(), 2);
    EXPECT_FALSE(done.isFinished());
}

TEST_F(HandSetupTest, CancelClosesWithoutChanges) {
    store->handedness = QStringLiteral("right");
    WritingHandSetup* setup = openSheet(false);
    setup->select(QStringLiteral("left"));
    setup->cancelButton()->click();
    testing_support::waitFor(done);
    // The choice lives in the sheet until it is confirmed, so neither the store nor the file has
    // seen it.
    EXPECT_EQ(store->handedness, QStringLiteral("right"));
    EXPECT_FALSE(QFile::exists(store->filePath()));
}

TEST_F(HandSetupTest, OnFirstLaunchTheSheetCannotBeClosedWithoutAHand) {
    WritingHandSetup* setup = openSheet(true);
    ASSERT_TRUE(setup);
    EXPECT_FALSE(setup->cancelButton());
    EXPECT_FALSE(setup->selected());
    EXPECT_FALSE(setup->confirmButton()->isEnabled());
    // Tries two ways out, a route pop and the Escape key; neither may close the sheet while no
    // hand is chosen.
    navigator->maybePop();
    QTest::keyClick(setup, Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigator->routes().size(), 2);
    EXPECT_FALSE(done.isFinished());
}

TEST_F(HandSetupTest, TheCardsGrowAndShrinkWithTheChoice) {
    WritingHandSetup* setup = openSheet(true);
    WritingHandCard* left = setup->card(QStringLiteral("left"));
    WritingHandCard* right = setup->card(QStringLiteral("right"));
    EXPECT_EQ(left->objectName(), QStringLiteral("writing-hand-left"));
    EXPECT_TRUE(setup->findChild<QWidget*>(QStringLiteral("writing-hand-scale-right")));
    EXPECT_TRUE(setup->findChild<QWidget*>(QStringLiteral("writing-hand-content")));
    EXPECT_EQ(left->illustrationScale(), 1);
    setup->select(QStringLiteral("right"));
    // 130 ms lands inside the animation, where the scale is between 1 and 1.07; another 200 ms is
    // enough to reach the end.
    driver.advanceInSteps(130, 10);
    EXPECT_GT(right->illustrationScale(), 1);
    EXPECT_LT(right->illustrationScale(), 1.07);
    driver.advanceInSteps(200, 10);
    EXPECT_DOUBLE_EQ(right->illustrationScale(), 1.07);
    EXPECT_DOUBLE_EQ(left->illustrationScale(), 0.93);
    EXPECT_TRUE(right->isChosen());

    // From here to the end of the test changes apply at once, so the new scales are read without
    // stepping the driver.
    testing_support::ReducedMotionScope reduced;
    setup->select(QStringLiteral("left"));
    EXPECT_DOUBLE_EQ(left->illustrationScale(), 1.07);
    EXPECT_DOUBLE_EQ(right->illustrationScale(), 0.93);
    // The illustration box is as high as the card is wide, within 120 .. 200.
    EXPECT_EQ(WritingHandCard::illustrationHeight(90), 120);
    EXPECT_EQ(WritingHandCard::illustrationHeight(150), 150);
    EXPECT_EQ(WritingHandCard::illustrationHeight(260), 200);
}

TEST_F(HandSetupTest, TheIntroductionEndsWithTheChosenHand) {
    // Makes WritingHandSetup the page on which the introduction ends; TearDown removes it again.
    WritingHandSetup::install();
    QFuture<void> intro = showNotesIntroduction(pageContent, false, store.get());
    settle();
    auto* flow = window->findChild<IntroductionFlow*>();
    ASSERT_TRUE(flow);
    testing_support::ReducedMotionScope reduced;
    flow->next(2);
    auto* setup = qobject_cast<WritingHandSetup*>(flow->handSetup());
    ASSERT_TRUE(setup);
    EXPECT_FALSE(setup->cancelButton());
    tap(setup->card(QStringLiteral("left")));
    tap(setup->confirmButton());
    testing_support::waitFor(intro);
    settle();
    EXPECT_EQ(navigator->routes().size(), 1);
    const boost::json::object file = saved();
    EXPECT_EQ(file.at("handedness").as_string(), "left");
    EXPECT_TRUE(file.at("onboardingComplete").as_bool());
}
