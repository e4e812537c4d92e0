/*
 * Opens the introduction in a shown window and drives it from the welcome page through the login
 * offer to the hand setup, with fakes in place of the login and the real setup. SetUp() installs
 * the fakes before the window exists; open() then shows the flow, tests click or call next(), and
 * settle() lets posted work and animations run before the checks. The flow and the fake setup
 * share one preferences store in a temporary folder, so what was saved can be read back. The last
 * test checks the fitting of the illustration without a window.
 */
#include "AppearanceTestSupport.h"

#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "shell/IntroductionFlow.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesSnackBar.h"
#include "shell/SeriesOnboardingArt.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace notes;
using testing_support::ManualAnimationDriver;

namespace {

// A stand-in for the writing-hand setup: its button stores the left hand, saves and
// reports the save the way the real setup does.
class FakeHandSetup : public QPushButton {
public:
    FakeHandSetup(const WritingHandSetupOptions& options, std::function<void()> afterSave)
        : QPushButton(QStringLiteral("left")), options_(options), afterSave_(std::move(afterSave)) {
        setObjectName(QStringLiteral("fake-hand-setup"));
        connect(this, &QPushButton::clicked, this, [this] {
            // Set before update(), so that the save started there already contains the new hand.
            options_.appearance->handedness = QStringLiteral("left");
            // The save may finish after this button has been deleted with its page, so the
            // continuation checks a guarded pointer and does not capture the raw one.
            QPointer<FakeHandSetup> self(this);
            engine::whenDone(options_.appearance->update(), [self](QFuture<bool> saved) {
                // A failed save reports nothing, and the introduction stays on the hand setup.
                if (!self || !saved.result())
                    return;
                // Runs between the hand's save and onSaved, which lets a test change the store
                // before the completion is written.
                if (self->afterSave_)
                    self->afterSave_();
                if (self->options_.onSaved)
                    self->options_.onSaved();
            });
        });
    }
    WritingHandSetupOptions options_;
    std::function<void()> afterSave_;
};

// A shown window with a navigator holding one page, the preferences store over a
// temporary folder, and the injection points set to fakes.
class IntroductionTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
        // The factory and the login are set outside the fixture, and both functions capture it, so
        // TearDown() has to take them back.
        setWritingHandSetupFactory([this](const WritingHandSetupOptions& options) {
            handOptions = options;
            // The hook is copied here, so a test must set afterHandSaved before the flow creates
            // its hand setup.
            return new FakeHandSetup(options, afterHandSaved);
        });
        setNotesIntroductionLogin([this](QWidget*, bool registration) {
            ++loginsOpened;
            lastRegistration = registration;
            // The promise is kept open so that the test can look at the busy state before it
            // answers.
            login = engine::startedPromise<std::optional<bool>>();
            return login->future();
        });
        window = std::make_unique<QWidget>();
        window->resize(size);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        auto page = new series::SeriesPageRoute([this](series::SeriesRoute&) { return pageContent = new QWidget; });
        // Without a transition the base page is in place at once, and pageContent can serve as the
        // widget from which the introduction is opened.
        page->settings().transitionMs = 0;
        navigator->push(page);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        driver.advanceBy(1);
    }
    void TearDown() override {
        // A login left open by a test is ended with an empty answer while the window still exists,
        // so no unfinished wait outlives it.
        if (login && !login->future().isFinished()) {
            login->addResult(std::optional<bool>());
            login->finish();
        }
        // The window goes first and the event loop runs once, so work posted by its widgets is
        // handled while the fakes and the store are still there.
        window.reset();
        testing_support::turnEventLoop();
        setWritingHandSetupFactory({});
        setNotesIntroductionLogin({});
        NotesIcon::setAssetsFolder(QString());
    }

    QFuture<void> open(bool preview = false) {
        QFuture<void> done = showNotesIntroduction(pageContent, preview, store.store.get());
        // Moves the animation clock past the route's entrance before the flow is looked up.
        driver.advanceInSteps(400);
        flow = window->findChild<IntroductionFlow*>();
        return done;
    }
    void settle(int ms = 600) {
        // A finished future may start an animation only once its continuation has run, so the loop
        // turns before the clock moves. It turns again afterwards for anything the end of the
        // animation posted.
        testing_support::turnEventLoop();
        driver.advanceInSteps(ms);
        testing_support::turnEventLoop();
    }
    void answerLogin(std::optional<bool> answer) {
        login->addResult(answer);
        login->finish();
        // The flow can disappear while the answer is handled; the guarded pointer then turns null
        // and ends the wait.
        testing_support::waitUntil([&] { return !flow || !flow->busy(); });
        settle();
    }
    void chooseHand() {
        // The setup must already have been created, so tests move to the last page before calling
        // this.
        auto* hand = window->findChild<FakeHandSetup*>();
        ASSERT_TRUE(hand);
        hand->click();
    }

    QSize size{1280, 800};
    ManualAnimationDriver driver;
    StoreFixture store;
    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    QPointer<QWidget> pageContent;
    // Turns null when the flow is deleted. Each open() looks it up again, so an earlier flow must
    // be removed before a second one is opened.
    QPointer<IntroductionFlow> flow;
    // The options most recently passed to the factory, kept so that a test can check what the flow
    // asked for.
    WritingHandSetupOptions handOptions;
    std::function<void()> afterHandSaved;
    int loginsOpened = 0;
    bool lastRegistration = false;
    std::shared_ptr<QPromise<std::optional<bool>>> login;
};

}  // namespace

TEST_F(IntroductionTest, WalksThroughTheThreeStepsWithTheirProgress) {
    open();
    ASSERT_TRUE(flow);
    EXPECT_EQ(flow->step(), 0);
    EXPECT_EQ(flow->progress()->accessibleName(), QStringLiteral("はじめの設定、3ステップ中1"));
    EXPECT_EQ(flow->page(0)->title()->text(), QStringLiteral("ようこそ、Quillvaneへ。"));
    EXPECT_EQ(flow->page(0)->primaryButton()->text(), QStringLiteral("はじめる"));
    // The bar of the current step is 22 wide and the others are 6, so the widths show which step
    // is marked.
    EXPECT_EQ(flow->progress()->barWidth(0), 22);
    EXPECT_EQ(flow->progress()->barWidth(1), 6);

    flow->page(0)->primaryButton()->click();
    settle();
    EXPECT_EQ(flow->step(), 1);
    // step() is the whole step, while position() can lie between two pages during a move; at rest
    // the two agree.
    EXPECT_EQ(flow->position(), 1);
    EXPECT_EQ(flow->progress()->accessibleName(), QStringLiteral("はじめの設定、3ステップ中2"));
    EXPECT_EQ(flow->progress()->barWidth(0), 6);
    EXPECT_EQ(flow->progress()->barWidth(1), 22);
    const IntroductionPage* offer = flow->page(1);
    EXPECT_EQ(offer->title()->text(), QStringLiteral("ログインしませんか？"));
    EXPECT_EQ(offer->primaryButton()->text(), QStringLiteral("ログイン"));
    EXPECT_EQ(offer->registrationButton()->text(), QStringLiteral("新しいアカウントを作成"));
    EXPECT_EQ(offer->guestButton()->text(), QStringLiteral("今はログインせずにはじめる"));
    // The outlined and text buttons follow the filled one after a gap of 8.
    EXPECT_EQ(offer->registrationButton()->y() - offer->primaryButton()->geometry().bottom() - 1, 8);
    EXPECT_EQ(offer->guestButton()->y(), offer->registrationButton()->geometry().bottom() + 1);

    flow->page(1)->guestButton()->click();
    settle();
    EXPECT_EQ(flow->step(), 2);
    EXPECT_EQ(flow->progress()->accessibleName(), QStringLiteral("はじめの設定、3ステップ中3"));
    // The hand setup is embedded in first-launch mode, told of the 56 above it.
    EXPECT_TRUE(handOptions.firstLaunch);
    EXPECT_TRUE(handOptions.embedded);
    EXPECT_EQ(handOptions.extraOffset, 56);
    EXPECT_EQ(handOptions.appearance, store.store.get());
    // The setup fills the whole page view; it is told of the space above through extraOffset and
    // is not moved down.
    EXPECT_EQ(flow->handSetup()->geometry(), flow->pageView()->rect());
}

TEST_F(IntroductionTest, ProgressBarsAndPagesMoveOverTimeOrAtOnceWithReducedMotion) {
    open();
    flow->next(1);
    // Stops the clock partway through the move, where the position must lie strictly between the
    // two pages.
    driver.advanceInSteps(140, 10);
    EXPECT_GT(flow->position(), 0);
    EXPECT_LT(flow->position(), 1);
    driver.advanceInSteps(400, 10);
    EXPECT_EQ(flow->position(), 1);
    EXPECT_EQ(flow->progress()->barWidth(1), 22);

    // In force until the end of the test. The checks after next(2) therefore hold without the
    // clock being advanced.
    testing_support::ReducedMotionScope reduced;
    flow->next(2);
    EXPECT_EQ(flow->position(), 2);
    EXPECT_EQ(flow->progress()->barWidth(2), 22);
    EXPECT_EQ(flow->progress()->barWidth(1), 6);
    EXPECT_EQ(QColor::fromRgba(flow->progress()->barColor(2)),
              QColor::fromRgba(series::Theme::of(flow->progress()).colorScheme.primary));
}

TEST_F(IntroductionTest, TheIllustrationStaysOnTheFirstTwoPagesAndSlidesOutTowardTheHandSetup) {
    open();
    const int w = flow->pageView()->width();
    const QRect atRest = flow->art()->geometry();
    EXPECT_EQ(atRest.x(), 24);
    // A margin of 24 on each side takes 48 off the width.
    EXPECT_EQ(atRest.width(), w - 48);
    EXPECT_EQ(atRest.height(), int(flow->pageLayout().artHeight));
    EXPECT_EQ(atRest.y(), int(std::lround(flow->pageLayout().artTop)));
    EXPECT_GT(atRest.height(), 200);
    // Clicks have to pass through the illustration to the page it shares the space with.
    EXPECT_TRUE(flow->art()->testAttribute(Qt::WA_TransparentForMouseEvents));
    flow->next(1);
    settle();
    // Moving between the first two pages leaves the illustration exactly where it was; only the
    // move to the hand setup takes it away.
    EXPECT_EQ(flow->art()->geometry(), atRest);
    testing_support::ReducedMotionScope reduced;
    flow->next(2);
    EXPECT_FALSE(flow->art()->isVisible());
}

TEST_F(IntroductionTest, ThePageLayoutGivesWayOnShortScreens) {
    open();
    // At a height of 1200 there is room to spare, so the illustration gets its full height and not
    // what happens to be left over.
    const IntroductionPageLayout tall = IntroductionPageLayout::measure(flow, QSizeF(540, 1200));
    EXPECT_EQ(tall.artHeight, 285);
    // The 8 is the gap between the first two buttons; the third follows the second directly.
    EXPECT_EQ(tall.buttonBlockHeight, 8 + tall.buttonHeights[0] + tall.buttonHeights[1] + tall.buttonHeights[2]);
    for (double h : tall.buttonHeights)
        EXPECT_GE(h, 56);
    EXPECT_EQ(tall.textBlockHeight, 16 + tall.titleHeight +
                                        IntroductionText::measure(flow, IntroductionText::Role::Subtitle,
                                                                  introduction_text::kWelcomeSubtitle, 540 - 48));

    // The free height E bounds the illustration; it vanishes at 0 while the texts and
    // buttons keep their sizes.
    const double fixed = 24 + tall.buttonBlockHeight + 20 + tall.textBlockHeight + 24;
    struct Case {
        double height;
        double art;
    };
    // With 100 to spare the illustration is 100 high; with nothing to spare it is 0. At 50 too
    // little the free height is -50, and the result must stop at 0 and not turn negative.
    for (const Case& c : {Case{fixed + 100, 100}, Case{fixed, 0}, Case{fixed - 50, 0}}) {
        const IntroductionPageLayout l = IntroductionPageLayout::measure(flow, QSizeF(540, c.height));
        EXPECT_EQ(l.artHeight, c.art) << c.height;
        EXPECT_EQ(l.buttonBlockHeight, tall.buttonBlockHeight);
        EXPECT_EQ(l.textBlockHeight, tall.textBlockHeight);
        // Even when the contents do not fit, the illustration's top must not move above the page.
        EXPECT_GE(l.artTop, 0);
    }
}

TEST_F(IntroductionTest, ThePhoneLayoutTakesTheSmallerIllustration) {
    size = QSize(400, 1000);
    // SetUp() has already built the window at the default size, so changing the member alone would
    // have no effect.
    window->resize(size);
    navigator->setGeometry(window->rect());
    open();
    // The height of 1200 leaves ample room here too, so 220 is the phone layout's own limit,
    // against 285 in the wide one.
    EXPECT_EQ(IntroductionPageLayout::measure(flow, QSizeF(400, 1200)).artHeight, 220);
}

TEST_F(IntroductionTest, LoggingInOpensOneLoginPageAndASuccessGoesToTheHandSetup) {
    open();
    flow->next(1);
    settle();
    flow->page(1)->registrationButton()->click();
    flow->page(1)->primaryButton()->click();  // a second tap while busy does nothing
    EXPECT_EQ(loginsOpened, 1);
    // The registration button's tap was the one that counted; the later tap on the login button
    // opened nothing and did not replace the flag.
    EXPECT_TRUE(lastRegistration);
    EXPECT_TRUE(flow->busy());
    EXPECT_FALSE(flow->page(1)->primaryButton()->isEnabled());
    EXPECT_FALSE(flow->page(1)->guestButton()->isEnabled());
    // Leaving the page is refused as well, so the login's answer still finds the offer it was
    // opened from.
    flow->next(2);  // nothing while busy
    EXPECT_EQ(flow->position(), 1);

    answerLogin(true);
    EXPECT_FALSE(flow->busy());
    EXPECT_TRUE(flow->page(1)->primaryButton()->isEnabled());
    EXPECT_EQ(flow->step(), 2);
}

TEST_F(IntroductionTest, ALoginWithoutSuccessReturnsToTheOffer) {
    // A login that reports false and one that ends without an answer must lead to the same place.
    for (const std::optional<bool> answer : {std::optional<bool>(false), std::optional<bool>()}) {
        open();
        flow->next(1);
        settle();
        flow->page(1)->primaryButton()->click();
        answerLogin(answer);
        EXPECT_EQ(flow->step(), 1);
        EXPECT_EQ(flow->position(), 1);
        EXPECT_FALSE(flow->busy());
        EXPECT_FALSE(store.store->onboardingComplete);
        // The offer stays open after a failed login, so the route is taken away by hand; otherwise
        // the next pass would open a second introduction over this one.
        navigator->removeRoute(navigator->top());
        settle();
    }
}

TEST_F(IntroductionTest, WithoutAnInstalledLoginTheOfferStays) {
    // Takes away the login installed by SetUp(), leaving the flow nothing to open.
    setNotesIntroductionLogin({});
    open();
    flow->next(1);
    settle();
    flow->page(1)->primaryButton()->click();
    // The flow must not stay busy when there is no login to wait for, or its buttons would remain
    // disabled.
    testing_support::waitUntil([&] { return !flow->busy(); });
    settle();
    EXPECT_EQ(flow->step(), 1);
}

TEST_F(IntroductionTest, ChoosingTheHandCompletesTheIntroduction) {
    QFuture<void> done = open();
    flow->next(2);
    settle();
    chooseHand();
    testing_support::waitFor(done);
    settle();
    // Only the base page is left once the introduction has closed itself.
    EXPECT_EQ(navigator->routes().size(), 1);
    EXPECT_TRUE(store.store->onboardingComplete);
    const boost::json::object saved = store.readObject();
    EXPECT_EQ(saved.at("handedness").as_string(), "left");
    EXPECT_TRUE(saved.at("onboardingComplete").as_bool());
    // The next start reads the completed introduction.
    StoreFixture next;
    // Points a second store at the first one's folder, so the flag below comes from the saved file
    // and not from the first store's memory.
    next.store->setSupportFolder(store.dir.path());
    next.load();
    EXPECT_TRUE(next.store->onboardingComplete);
}

TEST_F(IntroductionTest, AFailedCompletionSaveSaysSoAndTheIntroductionReturns) {
    // The hand is saved; then the folder goes away before the completion is written.
    afterHandSaved = [this] {
        // An ordinary file placed where a folder would be needed. No folder can be created beneath
        // a file, so the next save fails without any change to access rights.
        QFile blocker(QDir(store.dir.path()).filePath(QStringLiteral("blocked")));
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        store.store->setSupportFolder(blocker.fileName() + QStringLiteral("/support"));
    };
    navigator->overlay();  // the snack bar's host
    QFuture<void> done = open();
    flow->next(2);
    settle();
    chooseHand();
    // The introduction's future finishes although the completion could not be saved: the failure
    // is shown in a message and does not hold the user in the flow.
    testing_support::waitFor(done);
    EXPECT_FALSE(store.store->onboardingComplete);
    auto* bar = window->findChild<NotesSnackBar*>();
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->message(), QStringLiteral("初回設定を保存できませんでした。設定から確認できます。"));
    EXPECT_TRUE(bar->timerActive());
    // The hand chosen stays saved; the completion does not.
    const boost::json::object saved = store.readObject();
    EXPECT_EQ(saved.at("handedness").as_string(), "left");
    EXPECT_FALSE(saved.at("onboardingComplete").as_bool());
}

TEST_F(IntroductionTest, OnlyThePreviewCanBeDismissed) {
    QFuture<void> done = open();
    // Neither a back request nor Escape may close the first-launch introduction, so both the base
    // page and the introduction must still be on the navigator.
    navigator->maybePop();
    QTest::keyClick(flow, Qt::Key_Escape);
    settle();
    EXPECT_EQ(navigator->routes().size(), 2);
    EXPECT_FALSE(done.isFinished());
    // removeRoute() takes the route off without asking it, unlike maybePop(), which clears the way
    // for the preview.
    navigator->removeRoute(navigator->top());
    settle();

    QFuture<void> preview = open(true);
    navigator->maybePop();
    testing_support::waitFor(preview);
    EXPECT_EQ(navigator->routes().size(), 1);
    EXPECT_FALSE(store.store->onboardingComplete);
    // Nothing in this test has saved the preferences, so the file must not exist; dismissing the
    // preview must not create it.
    EXPECT_FALSE(QFile::exists(store.path()));
}

TEST_F(IntroductionTest, APreviewThatEndsWithAHandSavesNoCompletion) {
    QFuture<void> done = open(true);
    flow->next(2);
    settle();
    chooseHand();
    testing_support::waitFor(done);
    EXPECT_FALSE(store.store->onboardingComplete);
    // The file exists because choosing the hand saves it in a preview too. Only the completion
    // flag is held back.
    EXPECT_FALSE(store.readObject().at("onboardingComplete").as_bool());
}

TEST(OnboardingArtTest, FitsTheImageInsideItsBox) {
    struct Case {
        QSizeF image, box;
        QRectF fitted;
    };
    // The smaller of the two scales applies and the rest is centred. In a 492 x 400 box the width
    // decides: 492 / 1200 = 0.41, so the height is 700 * 0.41 = 287 and y is 113 / 2 = 56.5. In a
    // box 100 high the height decides, giving a width of about 171.4 and x of about 160.3. A box
    // without height yields an empty rectangle at the origin, not one centred at x 246.
    const Case cases[] = {
        {{1200, 700}, {492, 400}, {QPointF(0.0, (400 - 287) / 2.0), QSizeF(492, 287)}},
        {{1200, 700}, {492, 100}, {QPointF((492 - 100 * 1200 / 700.0) / 2, 0), QSizeF(100 * 1200 / 700.0, 100)}},
        {{1200, 700}, {492, 0}, {}},
    };
    for (const Case& c : cases) {
        const QRectF got = SeriesOnboardingArt::fittedRect(c.image, c.box);
        // Compared with a tolerance, as 1200 / 700 has no exact value in floating point.
        EXPECT_NEAR(got.x(), c.fitted.x(), 1e-9);
        EXPECT_NEAR(got.y(), c.fitted.y(), 1e-9);
        EXPECT_NEAR(got.width(), c.fitted.width(), 1e-9);
        EXPECT_NEAR(got.height(), c.fitted.height(), 1e-9);
    }
    // This test does not use the fixture, so it sets the assets folder itself and clears it again
    // for the tests that follow.
    NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
    EXPECT_EQ(SeriesOnboardingArt::image().size(), QSize(1200, 700));
    NotesIcon::setAssetsFolder(QString());
}
