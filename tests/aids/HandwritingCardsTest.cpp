// The review card and the settings card of handwriting conversion, driven by clicks, with
// the recogniser played on its channel.

#include "aids/HandwritingCards.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/NotesSwitchRow.h"
#include "shell/NotesActionButton.h"
#include "support/FakeChannel.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QPlainTextEdit>
#include <QTest>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// Tests the review card, which lets the user correct recognised text and pick a font, and the
// settings card, which asks the recogniser over its channel what it can do. The settings card
// starts asking when it is built, so the fake platform has to exist before it, and the event loop
// must be turned before its state means anything. Clicks then either reach the change callback or
// start a download. Ten short rounds of events let replies that trigger further calls arrive too.
void settle() {
    for (int i = 0; i < 10; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

const QString kChannel = QString::fromLatin1(kHandwritingChannel);

}  // namespace

TEST(HandwritingReviewCard, StartsOnKleeOneIgnoresBlankTextAndReturnsTheTextAsTyped) {
    HandwritingReviewCard card(QStringLiteral("十口"));
    EXPECT_EQ(card.field()->toPlainText(), QStringLiteral("十口"));
    EXPECT_EQ(card.font(), QStringLiteral("KleeOne"));
    ASSERT_EQ(card.tiles().size(), 5);
    EXPECT_TRUE(card.tiles()[0]->chosen());
    // The last tile takes over the choice from the first: the font follows the click and just one
    // of the two stays tinted.
    QTest::mouseClick(card.tiles()[4], Qt::LeftButton);
    EXPECT_EQ(card.font(), QStringLiteral("HinaMincho"));
    EXPECT_TRUE(card.tiles()[4]->chosen());
    EXPECT_FALSE(card.tiles()[0]->chosen());
    // Blank text leaves the card as it is (outside a bubble nothing could close anyway).
    card.field()->setPlainText(QStringLiteral("  "));
    card.accept();
    EXPECT_EQ(card.field()->toPlainText(), QStringLiteral("  "));
}

TEST(HandwritingReviewCard, TheBubbleReturnsTheUntrimmedTextAndTheFont) {
    QWidget window;
    window.resize(800, 700);
    auto* navigator = new series::SeriesNavigator(&window);
    navigator->setGeometry(window.rect());
    // Filled in by the route's builder, which makes the page when the route is shown; hence the
    // null check after settling.
    QWidget* page = nullptr;
    auto* route = new series::SeriesPageRoute([&page](series::SeriesRoute&) { return page = new QWidget; });
    // No animation, so the page is in place once the events are handled.
    route->settings().transitionMs = 0;
    navigator->push(route);
    window.show();
    settle();
    ASSERT_NE(page, nullptr);
    // The future stays open until the card is accepted or closed, so the test can work the card in
    // between.
    QFuture<std::optional<HandwritingResult>> shown = showHandwriting(page, QStringLiteral("十"));
    settle();
    auto* card = window.findChild<HandwritingReviewCard*>();
    ASSERT_NE(card, nullptr);
    // Not blank, so it is accepted, but the spaces around the letter must come back unchanged.
    card->field()->setPlainText(QStringLiteral(" a "));
    card->choose(QStringLiteral("Yomogi"));
    card->accept();
    const std::optional<HandwritingResult> result = testing_support::waitFor(shown);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral(" a "));
    EXPECT_EQ(result->font, QStringLiteral("Yomogi"));
}

TEST(AutoHandwritingSettingsCard, WithoutARecogniserEverythingIsDisabledAndNoDownloadIsOffered) {
    testing_support::FakePlatform platform;  // nobody answers the channel
    AutoHandwritingSettingsCard card(false, QStringLiteral("ink"), {});
    // Busy straight after construction: the question is out, but no reply can arrive before the
    // event loop turns.
    EXPECT_TRUE(card.busy());
    settle();
    EXPECT_FALSE(card.busy());
    EXPECT_FALSE(card.available());
    EXPECT_EQ(card.message(), AutoHandwritingSettingsCard::kUnavailable);
    EXPECT_FALSE(card.switchRow()->isEnabled());
    // The card is never shown, so isVisible() would be false in any case. isVisibleTo() tells
    // whether the button would appear if the card did.
    EXPECT_FALSE(card.downloadButton()->isVisibleTo(&card));
    for (HandwritingFontTile* tile : card.tiles())
        EXPECT_FALSE(tile->isEnabled());
    EXPECT_EQ(card.font(), QStringLiteral("KleeOne")) << "a passed font \"ink\" shows KleeOne";
}

TEST(AutoHandwritingSettingsCard, WhenReadyTheSwitchAndTilesApplyTheChange) {
    testing_support::FakePlatform platform;
    // Answers true to whatever method is called, so the recogniser counts as both available and
    // ready.
    platform.answer(kChannel, [](const engine::MethodCall&) { return engine::MethodResult::success(true); });
    QList<std::pair<bool, QString>> changes;
    AutoHandwritingSettingsCard card(false, QStringLiteral("Yomogi"),
                                     [&](bool on, const QString& font) { changes.append({on, font}); });
    settle();
    ASSERT_TRUE(card.ready());
    EXPECT_TRUE(card.message().isEmpty());
    EXPECT_TRUE(card.switchRow()->isEnabled());
    // Tile 1 is Yomogi, the font passed in, yet it is not marked until the switch is on.
    EXPECT_FALSE(card.tiles()[1]->chosen()) << "the tint shows only while conversion is on";
    QTest::mouseClick(card.switchRow(), Qt::LeftButton);
    ASSERT_EQ(changes.size(), 1);
    // Switching on reports the current font along with the new state, so the receiver gets the
    // full setting from one call.
    EXPECT_EQ(changes[0], std::pair(true, QStringLiteral("Yomogi")));
    EXPECT_TRUE(card.tiles()[1]->chosen());
    QTest::mouseClick(card.tiles()[3], Qt::LeftButton);
    ASSERT_EQ(changes.size(), 2);
    // Choosing a font leaves conversion on; the callback again carries both values.
    EXPECT_EQ(changes[1], std::pair(true, QStringLiteral("ZenKurenaido")));
}

TEST(AutoHandwritingSettingsCard, AModelThatIsNotThereCanBeFetched) {
    testing_support::FakePlatform platform;
    // Shared with the fake below: "ready" is answered with false until a "download" call has been
    // seen, and other methods get true. The card therefore starts out available but not ready.
    bool downloaded = false;
    platform.answer(kChannel, [&](const engine::MethodCall& call) {
        if (call.method == QLatin1String("download"))
            downloaded = true;
        if (call.method == QLatin1String("ready"))
            return engine::MethodResult::success(downloaded);
        return engine::MethodResult::success(true);
    });
    AutoHandwritingSettingsCard card(false, QStringLiteral("KleeOne"), {});
    settle();
    EXPECT_TRUE(card.available());
    EXPECT_FALSE(card.ready());
    EXPECT_TRUE(card.downloadButton()->isVisibleTo(&card));
    QTest::mouseClick(card.downloadButton(), Qt::LeftButton);
    // Read before the event loop turns again, while the reply to the download is still on its way.
    EXPECT_EQ(card.message(), AutoHandwritingSettingsCard::kDownloading);
    // Delivers the download's reply and whatever the card does next; the button disappears once
    // the model is ready.
    settle();
    EXPECT_TRUE(downloaded);
    EXPECT_TRUE(card.ready());
    EXPECT_TRUE(card.message().isEmpty());
    EXPECT_FALSE(card.downloadButton()->isVisibleTo(&card));
}
