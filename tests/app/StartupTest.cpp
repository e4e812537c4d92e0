// The start-up steps: the three tasks, the licences, the root view, and what the launch
// screen then decides from them.

#include "AppFixture.h"

#include "app/AppRoot.h"
#include "app/NotesApp.h"
#include "app/NotesStartup.h"
#include "account/NotesUsage.h"
#include "documents/IncomingNotes.h"
#include "documents/NotesShortcuts.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "shell/AskText.h"
#include "shell/LicenceRegistry.h"

namespace notes {
namespace {

using testing::AppFixture;
using testing_support::waitFor;
using testing_support::waitUntil;

// Runs the real start-up, startNotes, into a root widget and checks the state it leaves behind and
// whether the introduction appears. The tests go through start(), which scripts the platform's
// answer about the start link first and then digs the launch screen out of the navigator's top
// route. The licence registry is reached through static calls and outlives a single test, so it is
// reset both before and after each one.
class Startup : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        LicenceRegistry::reset();
    }
    void TearDown() override {
        LicenceRegistry::reset();
        setNameEntrySheet({});
        AppFixture::TearDown();
    }

    // Starts the application into a root of its own; answers its launch screen.
    LaunchScreen* start(const std::optional<QString>& startLink) {
        // The answer has to be in place before startNotes runs, since the start asks for the link.
        // A null value with success means an ordinary start without a link.
        platform.answer(QString::fromLatin1(engine::channels::kAppLinks), [startLink](const engine::MethodCall&) {
            return engine::MethodResult::success(startLink ? QCborValue(*startLink) : QCborValue(nullptr));
        });
        root.resize(800, 600);
        root.show();
        waitFor(startNotes(&root, testing::repositoryAssets()));
        if (root.app() == nullptr)
            return nullptr;
        // The casts give null when the top route holds something else, and the tests' null checks
        // then stop them before the launch screen is used.
        auto* gate = qobject_cast<NotesDeviceLoginLinkGate*>(root.app()->navigator()->top()->content());
        return gate ? qobject_cast<LaunchScreen*>(gate->child()) : nullptr;
    }

    AppRoot root;
};

TEST_F(Startup, AFirstStartShowsTheIntroductionOverTheLibrary) {
    LaunchScreen* launch = start(std::nullopt);
    ASSERT_NE(launch, nullptr);
    EXPECT_TRUE(NotesAppearance::instance().loaded());
    EXPECT_EQ(LicenceRegistry::entries().size(), 5);
    EXPECT_TRUE(IncomingNotes::instance().initialized());
    EXPECT_TRUE(NotesShortcuts::instance().initialized());
    EXPECT_TRUE(NotesUsage::started());
    EXPECT_TRUE(root.app()->startsWithWelcome());
    ASSERT_TRUE(waitUntil([&] { return introductions == 1; }));
    EXPECT_TRUE(launch->ready());
}

TEST_F(Startup, AStartWithALoginLinkSkipsTheIntroduction) {
    LaunchScreen* launch = start(testing::deviceLoginLink());
    ASSERT_NE(launch, nullptr);
    EXPECT_TRUE(NotesLoginLinks::instance()->received());
    EXPECT_FALSE(root.app()->startsWithWelcome());
    ASSERT_TRUE(waitUntil([&] { return launch->ready(); }));
    // Queued events run before the count is read; otherwise an introduction still waiting in the
    // queue would go unnoticed and a zero would prove little.
    testing_support::drainPostedEvents();
    EXPECT_EQ(introductions, 0);
    EXPECT_TRUE(NotesLoginLinks::instance()->pending().has_value()) << "the ticket waits for the approval page";
}

TEST_F(Startup, ACompletedFirstRunShowsNoIntroduction) {
    // Written before start(), because the appearance is loaded during the start. The dark theme
    // checked below shows that this file was read.
    QFile file(support.filePath(QStringLiteral("notes_appearance.json")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"onboardingComplete":true,"handedness":"left","mode":"dark"})");
    file.close();
    LaunchScreen* launch = start(QStringLiteral("not a login link"));
    ASSERT_NE(launch, nullptr);
    EXPECT_TRUE(root.app()->theme().isDark());
    ASSERT_TRUE(waitUntil([&] { return launch->ready(); }));
    testing_support::drainPostedEvents();
    EXPECT_EQ(introductions, 0);
    EXPECT_FALSE(NotesLoginLinks::instance()->received());
}

}  // namespace
}  // namespace notes
