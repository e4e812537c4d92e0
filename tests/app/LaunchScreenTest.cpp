// The launch screen: the icon for the first frame, the cross-fade to the library, and
// what follows once per start (the introduction, the what's-new check, or nothing).

#include "LaunchFixture.h"

#include "account_ui/NotesAccountCompletionGate.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "library/LibraryScreen.h"

#include <QPainter>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::waitUntil;

using Launch = testing::LaunchFixture;

// Follows the launch screen from its first picture to the end of what it does once per start.
// Apart from the first test, which renders a bare screen, the tests load preferences, prepare a
// version answer or a login link where one matters, and only then put the screen on a navigator
// with showLaunchScreen(), so the start finds its inputs in place. The fixture counts
// introductions, version questions and what's-new sheets. Where a test waits for followUpFinished,
// that signal marks the point from which those counts are final.
TEST_F(Launch, TheFirstFrameShowsTheRoundedIconCentred) {
    loadPreferences();
    QWidget host;
    host.resize(400, 300);
    auto* launch = new LaunchScreen(&host);
    launch->resize(host.size());
    // Rendered before the first frame has been produced: the icon page.
    const QImage image = testing_support::renderToImage(launch);
    // Still false after rendering, so the pixels checked below belong to the icon page and not to
    // the library.
    EXPECT_FALSE(launch->ready());
    // The icon starts at (138, 88), so (5, 5) gives the plain page colour that the other pixels
    // are compared with.
    const QColor background = image.pixelColor(5, 5);
    // (400 - 124) / 2 is 138 and (300 - 124) / 2 is 88. QRect::right() is the last column inside,
    // 138 + 124 - 1 = 261, so right() + 1 is the first column of the page.
    const QRect icon((400 - 124) / 2, (300 - 124) / 2, 124, 124);
    // Inside the icon: its blue; just outside it and in its rounded corners: the page.
    EXPECT_NE(image.pixelColor(icon.left() + 20, icon.center().y()), background);
    EXPECT_NE(image.pixelColor(icon.right() - 2, icon.center().y()), background);
    EXPECT_EQ(image.pixelColor(icon.right() + 1, icon.center().y()), background);
    EXPECT_NE(image.pixelColor(icon.left() + 2, icon.center().y()), background);
    EXPECT_EQ(image.pixelColor(icon.left() - 1, icon.center().y()), background);
    // With radius 30 the corner's arc is centred 30 px in from both edges. The pixel at 3, 3 lies
    // about 37 px from that centre and is cut off, the one at 12, 12 about 25 px and is kept. A
    // radius of 43 or more would cut that one off too.
    EXPECT_EQ(image.pixelColor(icon.left() + 3, icon.top() + 3), background) << "the corner is rounded";
    EXPECT_NE(image.pixelColor(icon.left() + 12, icon.top() + 12), background) << "radius 30, not more";
}

TEST_F(Launch, AfterTheFirstFrameTheLibraryCrossFadesInOver120Ms) {
    loadPreferences();
    NotesAppearance::instance().onboardingComplete = true;
    // Made before the screen, so the fade moves with advanceBy() and not with the clock: the
    // opacity is still exactly 1.0 below, however long the wait for ready() took.
    testing_support::ManualAnimationDriver driver;
    LaunchScreen* launch = showLaunchScreen();
    ASSERT_NE(launch, nullptr);
    ASSERT_TRUE(waitUntil([&] { return launch->ready(); }));
    // The library is not the content itself: the account gate is, and the library is the gate's
    // child.
    auto* gate = qobject_cast<NotesAccountCompletionGate*>(launch->content());
    ASSERT_NE(gate, nullptr);
    EXPECT_NE(qobject_cast<LibraryScreen*>(gate->child()), nullptr);
    EXPECT_DOUBLE_EQ(launch->iconOpacity(), 1.0);
    // 60 of 120 ms is half the fade, so the icon is at 1 - 60 / 120 = 0.5. The next 60 ms end it
    // at exactly 0.
    driver.advanceBy(60);
    EXPECT_NEAR(launch->iconOpacity(), 0.5, 0.01);
    driver.advanceBy(60);
    EXPECT_DOUBLE_EQ(launch->iconOpacity(), 0.0);
}

TEST_F(Launch, AFirstStartShowsTheIntroductionThenAcknowledgesTheVersionWithoutWhatsNew) {
    loadPreferences();
    reportVersion(kNotesVersion);
    showLaunchScreen();
    ASSERT_TRUE(waitUntil([&] { return introductions == 1; }));
    // A question that was only posted so far would not be counted yet. Running the posted events
    // first makes the 0 below meaningful.
    drainPostedEvents();
    EXPECT_EQ(versionQuestions(), 0) << "nothing is asked while the introduction is open";

    // Set before finish(), because this flag is what tells a completed introduction from one that
    // was left. The next test differs in leaving it out.
    NotesAppearance::instance().onboardingComplete = true;
    // A spy counts only what is emitted after its creation, so it has to exist before finish()
    // sets the follow-up going.
    QSignalSpy finished(screen.data(), &LaunchScreen::followUpFinished);
    introduction->finish();
    introduction.reset();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(whatsNewSheets, 0);
    EXPECT_EQ(NotesAppearance::instance().lastAcknowledgedUpdate, kNotesVersion);
    EXPECT_EQ(introductions, 1);
}

TEST_F(Launch, AnIntroductionLeftUnfinishedAcknowledgesNothing) {
    loadPreferences();
    reportVersion(kNotesVersion);
    showLaunchScreen();
    ASSERT_TRUE(waitUntil([&] { return introductions == 1; }));
    QSignalSpy finished(screen.data(), &LaunchScreen::followUpFinished);
    // onboardingComplete is still false here, so the follow-up ends without a version question and
    // without storing a version.
    introduction->finish();
    introduction.reset();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(versionQuestions(), 0);
    EXPECT_FALSE(NotesAppearance::instance().lastAcknowledgedUpdate.has_value());
}

// One answer of the platform with the number of sheets and the stored version it must lead to.
struct VersionCase {
    const char* what;
    std::optional<QString> reported;  // none: nothing answers the channel
    int whatsNewSheets;
    // None means that the stored version stays at the 2.0.0 which the test loads.
    std::optional<QString> acknowledged;
};

class LaunchVersions : public Launch, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(LaunchVersions, ACompletedFirstRunChecksTheInstalledVersion) {
    const VersionCase& c = GetParam();
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true,"lastAcknowledgedUpdate":"2.0.0"})"));
    // Makes sure the JSON was taken in. Otherwise the introduction would open and the checks below
    // would be about another path.
    ASSERT_TRUE(NotesAppearance::instance().onboardingComplete);
    if (c.reported)
        reportVersion(*c.reported);
    showLaunchScreen();
    // The spy needs the screen, so it can only be made after showing. This relies on the signal
    // coming later, from the event loop that waitUntil runs.
    QSignalSpy finished(screen.data(), &LaunchScreen::followUpFinished);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(introductions, 0);
    EXPECT_EQ(whatsNewSheets, c.whatsNewSheets) << c.what;
    EXPECT_EQ(NotesAppearance::instance().lastAcknowledgedUpdate.value_or(QString()), c.acknowledged.value_or(QStringLiteral("2.0.0")))
        << c.what;
}

// Only the answer equal to kNotesVersion shows the sheet and is stored. A different answer or none
// still finishes the follow-up but changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Versions, LaunchVersions,
    ::testing::Values(VersionCase{"this version", kNotesVersion, 1, kNotesVersion},
                      VersionCase{"another version", QStringLiteral("2.1.1"), 0, std::nullopt},
                      VersionCase{"no answer on this platform", std::nullopt, 0, std::nullopt}));

TEST_F(Launch, AnAcknowledgedVersionIsNotAskedAgain) {
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true,"lastAcknowledgedUpdate":"2.1.0"})"));
    reportVersion(kNotesVersion);
    showLaunchScreen();
    QSignalSpy finished(screen.data(), &LaunchScreen::followUpFinished);
    // The signal comes even when there is nothing to ask, which gives the zero counts a definite
    // end to wait for.
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(versionQuestions(), 0);
    EXPECT_EQ(whatsNewSheets, 0);
}

TEST_F(Launch, ALoginLinkSkipsTheIntroductionAndTheVersionCheck) {
    loadPreferences();
    reportVersion(kNotesVersion);
    // The preferences are those of a first start, so without this link, received before the screen
    // is shown, the introduction would open.
    NotesLoginLinks::instance()->receive(testing::deviceLoginLink());
    LaunchScreen* launch = showLaunchScreen();
    ASSERT_TRUE(waitUntil([&] { return launch->ready(); }));
    drainPostedEvents();
    EXPECT_EQ(introductions, 0);
    EXPECT_EQ(versionQuestions(), 0);
}

TEST_F(Launch, NothingShowsOnceAnotherPageCoversTheLaunchScreen) {
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true})"));
    // The version answer arrives only after a notebook has been opened.
    auto answer = std::make_shared<engine::MethodResultCallback>();
    // The handler keeps the reply in the shared slot and does not answer. A filled slot shows that
    // the question was asked, and the test picks the moment of the answer.
    platform.messenger().setMethodHandler(QString::fromLatin1(kAppVersionChannel),
                                          [answer](const engine::MethodCall&, engine::MethodResultCallback reply) {
                                              *answer = std::move(reply);
                                          });
    showLaunchScreen();
    ASSERT_TRUE(waitUntil([&] { return bool(*answer); }));
    QSignalSpy finished(screen.data(), &LaunchScreen::followUpFinished);
    auto* page = new series::SeriesPageRoute([](series::SeriesRoute&) { return new QWidget(); });
    // Without a transition the page already covers the launch screen when the answer is given
    // below.
    page->settings().transitionMs = 0;
    navigator->push(page);
    (*answer)(engine::MethodResult::success(kNotesVersion));
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(whatsNewSheets, 0);
    // The answer matched kNotesVersion, which would show the sheet on an uncovered screen. As none
    // was shown, the version must not count as acknowledged.
    EXPECT_EQ(NotesAppearance::instance().lastAcknowledgedUpdate, std::nullopt);
}

}  // namespace
}  // namespace notes
