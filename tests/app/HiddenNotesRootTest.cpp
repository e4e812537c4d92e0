// The hidden-notes curtain in the root view: over every page, following the process-wide
// gate, with the unlock going to the platform's prompt on the local-authentication channel.

#include "AppFixture.h"

#include "app/NotesApp.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "library/HiddenNotesCurtain.h"
#include "library/HiddenNotesLockCard.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NotesActionButton.h"
#include "shell/SeriesAppUpdateGate.h"

#include <QCborArray>
#include <QTest>

namespace notes {
namespace {

using testing::AppFixture;
using testing_support::drainPostedEvents;
using testing_support::waitUntil;

// Runs the whole app with a scripted local-authentication channel and follows one page through the
// process-wide gate: pushed, protected, unlocked, released. The curtain reads that same gate, so
// the test changes the gate and then looks at the curtain and the navigator.
class RootCurtain : public AppFixture {};

TEST_F(RootCurtain, CoversEveryPageWhileAProtectedScreenIsLocked) {
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true})"));
    const QString channel = QString::fromLatin1(engine::channels::kLocalAuth);
    // The two queries report an enrolled fingerprint; any other call, the prompt included,
    // succeeds with true.
    platform.answer(channel, [](const engine::MethodCall& call) {
        if (call.method == QLatin1String("canCheckBiometrics"))
            return engine::MethodResult::success(true);
        if (call.method == QLatin1String("getEnrolledBiometrics"))
            return engine::MethodResult::success(QCborArray{QStringLiteral("fingerprint")});
        return engine::MethodResult::success(true);
    });
    NotesApp app;
    app.resize(640, 480);
    app.show();
    auto* curtain = qobject_cast<HiddenNotesCurtain*>(app.updateGate()->child());
    ASSERT_NE(curtain, nullptr);
    // Compares addresses: the curtain must hold the shared gate itself, not an equal one.
    EXPECT_EQ(&curtain->access(), &HiddenNotesAccess::instance());

    auto* route = new series::SeriesPageRoute([](series::SeriesRoute&) -> QWidget* { return new QWidget(); });
    app.navigator()->push(route);
    drainPostedEvents();
    // A page that nobody has protected stays uncovered.
    EXPECT_FALSE(curtain->covering());

    HiddenNotesAccess& gate = HiddenNotesAccess::instance();
    gate.protect(route->content());
    drainPostedEvents();
    EXPECT_TRUE(curtain->covering());
    EXPECT_EQ(curtain->layer()->rect(), app.rect());
    // Covering also disables the navigator, so the pages beneath take no input until the unlock.
    EXPECT_FALSE(app.navigator()->isEnabled());

    QTest::mouseClick(curtain->card()->unlockButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !curtain->covering(); }));
    EXPECT_TRUE(gate.unlocked());
    EXPECT_TRUE(app.navigator()->isEnabled());
    // Counts every call since the app was built, so an extra query before or after the click fails
    // too.
    EXPECT_EQ(platform.calls(channel).size(), 3);

    // Closing the hidden page locks again.
    gate.release(route->content());
    EXPECT_FALSE(gate.unlocked());
    // Locked again yet not covering, because no protected page is left to hide.
    EXPECT_FALSE(curtain->covering());
}

}  // namespace
}  // namespace notes
