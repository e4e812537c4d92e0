// The what's-new sheet as the launch screen shows it: once for the installed version,
// with both versions' news, acknowledged when it closes.

#include "LaunchFixture.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "shell/NotesActionButton.h"
#include "shell/NotesUpdateSheet.h"

namespace notes {
namespace {

using testing_support::waitUntil;

// Hooks the launch screen's what's-new callback so that a counter rises on a request for the
// sheet, before the real one is opened. The hook is static on LaunchScreen and captures this
// fixture, so it may run only while the fixture lives.
class WhatsNew : public testing::LaunchFixture {
protected:
    LaunchScreen* showLaunchScreen() {
        LaunchScreen::setWhatsNew([this](QWidget* context) {
            ++whatsNewSheets;
            return showNotesWhatsNew(context);
        });
        return LaunchFixture::showLaunchScreen(QSize(1000, 760));
    }
};

TEST_F(WhatsNew, TheInstalledVersionShowsItsNewsOnceAndIsAcknowledged) {
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true,"lastAcknowledgedUpdate":"2.0.0"})"));
    reportVersion(QStringLiteral("2.1.0"));
    showLaunchScreen();
    QPointer<NotesUpdateSheet> sheet;
    // The sheet appears asynchronously, so the condition looks it up again on each poll and keeps
    // the result. The QPointer turns null by itself once the sheet is destroyed.
    ASSERT_TRUE(waitUntil([&] { return (sheet = window.findChild<NotesUpdateSheet*>()) != nullptr; }));
    EXPECT_EQ(sheet->title(), QStringLiteral("アップデート情報"));
    EXPECT_EQ(sheet->primaryButton()->text(), QStringLiteral("完了"));
    EXPECT_EQ(sheet->secondaryButton(), nullptr);
    const QStringList texts = sheet->bodyTexts();
    // indexOf gives -1 for a missing text. The assertion on newer therefore guards the texts[newer
    // + 1] read below, and older > newer proves both that 2.0.0 is present and that it comes
    // second.
    const qsizetype newer = texts.indexOf(QStringLiteral("2.1.0"));
    const qsizetype older = texts.indexOf(QStringLiteral("2.0.0"));
    ASSERT_GE(newer, 0);
    EXPECT_GT(older, newer);
    EXPECT_EQ(texts.count(), 2 + 2 + 6);  // version, headline, two headings, six bullets
    EXPECT_TRUE(texts[newer + 1].startsWith(QStringLiteral("• ")));

    // The spy has to exist before the click, because it counts only signals emitted after its
    // construction.
    QSignalSpy finished(screen.data(), &LaunchScreen::followUpFinished);
    sheet->primaryButton()->click();
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(NotesAppearance::instance().lastAcknowledgedUpdate, QStringLiteral("2.1.0"));
    EXPECT_EQ(whatsNewSheets, 1);
    // Asked again, the acknowledged version shows nothing.
    testing_support::waitFor(screen->showInstalledNotes());
    EXPECT_EQ(whatsNewSheets, 1);
}

TEST_F(WhatsNew, AnotherInstalledVersionShowsAndStoresNothing) {
    loadPreferences(QByteArrayLiteral(R"({"onboardingComplete":true,"lastAcknowledgedUpdate":"2.0.0"})"));
    reportVersion(QStringLiteral("2.1.1"));
    showLaunchScreen();
    // No sheet will appear to wait for, so the end of the follow-up is the moment from which its
    // absence means something.
    QSignalSpy finished(screen.data(), &LaunchScreen::followUpFinished);
    ASSERT_TRUE(waitUntil([&] { return finished.count() == 1; }));
    EXPECT_EQ(window.findChild<NotesUpdateSheet*>(), nullptr);
    EXPECT_EQ(NotesAppearance::instance().lastAcknowledgedUpdate, QStringLiteral("2.0.0"));
}

}  // namespace
}  // namespace notes
