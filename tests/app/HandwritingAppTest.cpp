// Handwriting conversion through the application's own services, with the handwriting
// channel answered by the fake platform: the header's "手書きを文字に変換", the settings
// card asking the channel, a font tile switching conversion on; two pen strokes sent a
// second after the last one as a picture and its strokes, and the answer replacing them
// by a text box in that font.

#include "EditorJourney.h"

#include "aids/HandwritingCards.h"
#include "aids/HandwritingService.h"
#include "design/NotesSwitchRow.h"
#include "shell/NotesActionButton.h"
#include "editor/EditorHandwritingHooks.h"
#include "editor/PageCanvas.h"

#include "corvelle_ui/support/PointerScript.h"

#include <QCborArray>
#include <QCborMap>

namespace notes {
namespace {

using testing_support::waitUntil;

class HandwritingApp : public testing::EditorJourneyFixture {
protected:
    void SetUp() override {
        EditorJourneyFixture::SetUp();
        platform.answer(QString::fromLatin1(kHandwritingChannel), [](const engine::MethodCall& call) {
            if (call.method == QLatin1String("recognize"))
                return engine::MethodResult::success(QStringLiteral("十口"));
            return engine::MethodResult::success(true);
        });
        showNavigator();
    }
    void TearDown() override {
        closeRoutes();
        EditorJourneyFixture::TearDown();
    }
};

TEST_F(HandwritingApp, TheHeaderButtonSwitchesConversionOnAndWritingBecomesText) {
    EditorScreenState* editor = openWelcomeEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bool(chromeAction(editor, EditorScreenState::kHandwritingKey)); }));
    chromeAction(editor, EditorScreenState::kHandwritingKey)();
    AutoHandwritingSettingsCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = navigator.findChild<AutoHandwritingSettingsCard*>(QStringLiteral("auto-handwriting-settings"));
        return card && card->isVisible() && !card->busy();
    }));
    ASSERT_TRUE(card->available());
    ASSERT_TRUE(card->ready());
    // "よもぎ": conversion on in that font; the card closes.
    ASSERT_TRUE(waitUntil([&] { return card->tiles()[1]->isEnabled(); }));
    card->tiles()[1]->click();
    ASSERT_NE(editor->autoHandwriting(), nullptr);
    ASSERT_TRUE(waitUntil([&] { return editor->autoHandwriting()->enabled(); }));
    // Closed: its route has gone off the screen (the widgets themselves go at a later
    // turn of the event loop than this wait runs).
    ASSERT_TRUE(waitUntil([&] {
        auto* open = navigator.findChild<AutoHandwritingSettingsCard*>();
        return !open || !open->isVisible();
    }, 20000));
    EXPECT_TRUE(editor->autoHandwriting()->enabled());
    EXPECT_EQ(editor->autoHandwriting()->font(), QStringLiteral("Yomogi"));

    // 十, stroke by stroke, with the pen.
    const int texts = int(editor->page()->texts.size());
    const int strokes = int(editor->page()->ink.size());
    PageCanvas* canvas = editor->canvas();
    const auto onCanvas = [canvas](QPointF page) {
        const CanvasLayout& layout = canvas->layout();
        return canvas->viewTransform().map(layout.pageBox.topLeft() + page * layout.pageScale);
    };
    series::testing::PointerScript script(canvas);
    const auto line = [&](QPointF from, QPointF to) {
        script.penDown(onCanvas(from));
        for (int i = 1; i <= 10; ++i) {
            script.wait(8);
            script.penMove(onCanvas(from + (to - from) * (i / 10.0)));
        }
        script.penUp(onCanvas(to));
        script.wait(200);
    };
    line({560, 260}, {680, 260});
    line({620, 200}, {620, 320});
    ASSERT_EQ(editor->page()->ink.size(), strokes + 2);

    ASSERT_TRUE(waitUntil([&] { return editor->page()->texts.size() == texts + 1; }, 10000));
    const NoteTextPtr box = editor->page()->texts.last();
    EXPECT_EQ(box->text, QStringLiteral("十口"));
    EXPECT_EQ(box->fontFamily, QStringLiteral("Yomogi"));
    EXPECT_EQ(editor->page()->ink.size(), strokes) << "the strokes are replaced";
    EXPECT_TRUE(EditorHandwritingHooks::of(*editor).isConverted(box.get()));

    // One call for both strokes, with the picture and the strokes of the batch.
    QList<engine::MethodCall> recognised;
    for (const engine::MethodCall& call : platform.calls(QString::fromLatin1(kHandwritingChannel)))
        if (call.method == QLatin1String("recognize"))
            recognised << call;
    ASSERT_EQ(recognised.size(), 1);
    const QCborMap arguments = recognised[0].arguments.toMap();
    EXPECT_TRUE(arguments.value(QStringLiteral("image")).toByteArray().startsWith("\x89PNG"));
    EXPECT_EQ(arguments.value(QStringLiteral("strokes")).toArray().size(), 2);
}

// Without a plug-in answering the channel the card says so and nothing can be switched on.
TEST_F(HandwritingApp, WithoutThePlugInTheCardSaysItCannotBeUsed) {
    platform.answer(QString::fromLatin1(kHandwritingChannel),
                    [](const engine::MethodCall&) { return engine::MethodResult::missingPlugin(); });
    EditorScreenState* editor = openWelcomeEditor();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(waitUntil([&] { return bool(chromeAction(editor, EditorScreenState::kHandwritingKey)); }));
    chromeAction(editor, EditorScreenState::kHandwritingKey)();
    AutoHandwritingSettingsCard* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = navigator.findChild<AutoHandwritingSettingsCard*>(QStringLiteral("auto-handwriting-settings"));
        return card && card->isVisible() && !card->busy();
    }));
    EXPECT_FALSE(card->available());
    EXPECT_EQ(card->message(), AutoHandwritingSettingsCard::kUnavailable);
    EXPECT_FALSE(card->switchRow()->isEnabled());
    EXPECT_FALSE(card->tiles()[1]->isEnabled());
    EXPECT_FALSE(card->downloadButton() && card->downloadButton()->isVisible());
}

}  // namespace
}  // namespace notes
