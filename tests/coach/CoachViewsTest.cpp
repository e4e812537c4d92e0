// The composer, the coach's icons and the consent dialog.

#include "coach/AiSharingDialog.h"
#include "coach/CoachIcons.h"
#include "coach/DmComposer.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "design/FormSheetFixture.h"
#include "design/NotesIcon.h"
#include "engine/Futures.h"
#include "support/GoldenImage.h"
#include "support/TestSupport.h"

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

using notes::DmComposer;

namespace {

::testing::AssertionResult closeEnough(const QImage& rendered, const QImage& stored) {
    // Both pictures are brought to one format without premultiplied alpha, so that the channel
    // values compare like with like.
    const QImage a = rendered.convertToFormat(QImage::Format_ARGB32);
    const QImage b = stored.convertToFormat(QImage::Format_ARGB32);
    qint64 differing = 0;
    // The bounds come from the rendered picture, so the stored one must be at least as large.
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A shift of up to 32 out of 255 passes, which leaves room for small differences along
            // smoothed edges.
            if (std::abs(qAlpha(p) - qAlpha(q)) > 32 || std::abs(qRed(p) - qRed(q)) > 32)
                ++differing;
        }
    }
    // One pixel in 200 may differ. For the 240 by 48 sheet of glyphs, 11520 pixels, that allows
    // 57.
    if (differing <= qint64(a.width()) * a.height() / 200)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << differing << " pixels differ";
}

// The two icon classes each keep a folder setting of their own, so both are told before a test
// paints anything.
void useAssets() {
    notes::NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
    series::SeriesGlyph::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
}

}  // namespace

TEST(DmComposerView, SwapsTheSlotsAtTheFirstCharacter) {
    int sent = 0;
    DmComposer::Options options;
    options.onSend = [&] { ++sent; };
    options.hintText = QStringLiteral("Sagebloomに聞く…");
    DmComposer composer(options);
    composer.resize(400, 60);
    composer.show();
    // Collects the visible slots in the fixed order of this list, so the expected lists below must
    // use that order too, whatever the layout is.
    auto shown = [&] {
        QStringList names;
        for (const char* name : {"camera", "photo", "expand", "send"})
            if (composer.slotVisible(QLatin1String(name)))
                names << QLatin1String(name);
        return names;
    };
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("camera"), QStringLiteral("photo")}));
    // Typed through the text box and not set with setText, so the swap has to follow from the
    // box's own change.
    QTest::keyClicks(composer.textBox(), QStringLiteral("a"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("expand"), QStringLiteral("send")}));

    // Enter inserts a line break; sending is by the button.
    QTest::keyClick(composer.textBox(), Qt::Key_Return);
    QTest::keyClicks(composer.textBox(), QStringLiteral("b"));
    EXPECT_EQ(composer.text(), QStringLiteral("a\nb"));
    EXPECT_EQ(sent, 0);

    // "添付を表示" shows the draft on one line and the attach buttons again.
    static_cast<QAbstractButton*>(composer.button(QStringLiteral("expand")))->click();
    EXPECT_TRUE(composer.collapsed());
    EXPECT_EQ(composer.previewText(), QStringLiteral("a b"));
    EXPECT_EQ(shown(), (QStringList{QStringLiteral("camera"), QStringLiteral("photo")}));
    // The collapsed row has no send slot, so the draft is opened again before the send button is
    // pressed.
    composer.expand();
    EXPECT_FALSE(composer.collapsed());
    static_cast<QAbstractButton*>(composer.button(QStringLiteral("send")))->click();
    EXPECT_EQ(sent, 1);

    // Photos alone show the send button.
    composer.setText(QString());
    // The text was emptied first, so the attachments alone must account for the send button.
    options.hasAttachments = true;
    composer.update(options);
    EXPECT_TRUE(composer.slotVisible(QStringLiteral("send")));
}

TEST(DmComposerView, HintsLimitsAndTheDisabledRow) {
    int sent = 0;
    DmComposer::Options options;
    options.onSend = [&] { ++sent; };
    options.hintText = QStringLiteral("Sagebloomに聞く…");
    DmComposer composer(options);
    EXPECT_EQ(composer.textBox()->placeholderText(), QStringLiteral("Sagebloomに聞く…"));
    // A reply preview takes the place of the hint, with a prefix in front.
    options.replyPreview = QStringLiteral("前の答え");
    composer.update(options);
    EXPECT_EQ(composer.textBox()->placeholderText(), QStringLiteral("返信: 前の答え"));
    // The text is five characters over the limit and must be cut to it. The second, lower limit
    // shows that an update takes effect on a composer that already exists.
    for (const int limit : {3000, 2000}) {
        options.maxLength = limit;
        composer.update(options);
        composer.setText(QString(limit + 5, QLatin1Char('x')));
        EXPECT_EQ(composer.text().size(), limit);
    }
    // The box still holds 2000 characters, so the click that sends nothing is due to the disabled
    // state and not to an empty draft.
    options.enabled = false;
    composer.update(options);
    EXPECT_TRUE(composer.textBox()->isReadOnly());
    static_cast<QAbstractButton*>(composer.button(QStringLiteral("send")))->click();
    EXPECT_EQ(sent, 0);
}

TEST(SagebloomIcon, RemovesTheEyeBand) {
    // On a 40 by 40 icon the band covers 34 to 65 percent of the width and 40 to 57 percent of the
    // height. The comparison has a tolerance because such fractions are not exact in binary.
    const QRectF band = notes::sagebloomEyeBand(QSizeF(40, 40));
    EXPECT_NEAR(band.left(), 13.6, 1e-9);
    EXPECT_NEAR(band.right(), 26.0, 1e-9);
    EXPECT_NEAR(band.top(), 16.0, 1e-9);
    EXPECT_NEAR(band.bottom(), 22.8, 1e-9);
    const QPainterPath clip = notes::sagebloomWithoutEyes(QSizeF(40, 40));
    // (20, 19) lies in the band. The kept points lie just left, right, above and below it, and
    // near the corner, so a band that is too wide or a clip that is too small fails.
    EXPECT_FALSE(clip.contains(QPointF(20, 19)));
    for (const QPointF kept : {QPointF(13, 19), QPointF(27, 19), QPointF(20, 15), QPointF(20, 24), QPointF(1, 1)})
        EXPECT_TRUE(clip.contains(kept));
    // The dilation does not shrink in proportion to the size: half of 40 gives 0.35 and not 0.25.
    EXPECT_EQ(notes::sagebloomDilation(40), 0.5);
    EXPECT_EQ(notes::sagebloomDilation(20), 0.35);
}

// A second tap during the greeting starts its time anew, so the greeting lasts a full period from
// the last tap.
TEST(SagebloomIcon, KeepsTheArchesUntilAfterTheLastTap) {
    notes::AnimatedSagebloomIcon icon(40);
    icon.show();
    QTest::mousePress(&icon, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(icon.greeting());
    QElapsedTimer sinceSecond;
    QTest::mousePress(&icon, Qt::LeftButton, {}, QPoint(20, 20));
    // The stopwatch starts just after the press and may therefore read slightly less than the
    // greeting's length, which the 5 ms below allow for.
    sinceSecond.start();
    EXPECT_TRUE(icon.greeting());
    ASSERT_TRUE(testing_support::waitUntil([&] { return !icon.greeting(); }, 20000));
    EXPECT_GE(sinceSecond.elapsed(), notes::AnimatedSagebloomIcon::kGreetingMs - 5);
    // Hidden during a greeting: no timer keeps running.
    icon.greet();
    icon.hide();
    EXPECT_FALSE(icon.greetingTimerRunning());
}

TEST(CoachIconsGolden, Glyphs) {
    useAssets();
    // Five cells of 48 with a glyph of 40 and a margin of 4 in each, so the third glyph starts at
    // 2 x 48 + 4 = 100.
    QImage image(QSize(5 * 48, 48), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        // The painter lives in a block of its own so that painting has ended before the picture is
        // compared.
        QPainter painter(&image);
        const QColor ink(0x24, 0x3c, 0x37);
        // The face and the picker glyph are each drawn with both values of their flag, since the
        // two forms differ.
        notes::paintSagebloomFace(painter, QRectF(4, 4, 40, 40), ink, false);
        notes::paintSagebloomFace(painter, QRectF(52, 4, 40, 40), ink, true);
        notes::MediaPickerIcon::paintGlyph(painter, QRectF(100, 4, 40, 40), true, ink);
        notes::MediaPickerIcon::paintGlyph(painter, QRectF(148, 4, 40, 40), false, ink);
        notes::SendIcon::paintGlyph(painter, QRectF(196, 4, 40, 40), ink);
    }
    EXPECT_TRUE(testing_support::matchesGolden(image, QStringLiteral(QV_TEST_DATA_DIR "/golden"),
                                               QStringLiteral("coach_icons"), closeEnough));
}

class AiSharingDialogTest : public notes::testing::FormSheetFixture {
protected:
    AiSharingDialogTest() : FormSheetFixture(QSize(1000, 800)) {}
};

TEST_F(AiSharingDialogTest, AnswersTrueOnlyForTheConfirmButton) {
    useAssets();
    const notes::AiSharingDialogContent content{3, false, false};
    // Both buttons are tried one after the other on the same page, which is why the names of the
    // first sheet are cleared at the end of a round.
    for (const char* button : {"ai-sharing-confirm", "ai-sharing-back"}) {
        QFuture<bool> answer = notes::askAiSharing(pageContent, content);
        // Moves the driver's clock 600 ms on before the dialog is looked up and pressed.
        driver.advanceBy(600);
        QWidget* dialog = findKeyed("ai-sharing-dialog");
        ASSERT_NE(dialog, nullptr);
        QStringList lines;
        for (QLabel* line : dialog->findChildren<QLabel*>(QStringLiteral("ai-sharing-line")))
            lines << line->text();
        EXPECT_EQ(lines, content.lines());
        EXPECT_TRUE(lines.contains(QStringLiteral("添付した写真3枚。写真に写った文字や個人情報も送信されます。")));
        EXPECT_NE(dialog->findChild<QWidget*>(QStringLiteral("ai-sharing-privacy")), nullptr);
        auto* pressed = dialog->findChild<QAbstractButton*>(QLatin1String(button));
        ASSERT_NE(pressed, nullptr);
        EXPECT_TRUE(pressed->isEnabled());
        // Counting the clicks separately shows that the button did react, so an answer of false
        // from the back button is a real answer.
        int clicks = 0;
        QObject::connect(pressed, &QAbstractButton::clicked, [&] { ++clicks; });
        pressed->click();
        EXPECT_EQ(clicks, 1);

        driver.advanceBy(600);
        // Each turn of the wait moves the clock another 50 ms, so an answer that comes only once
        // the sheet has closed is still reached.
        ASSERT_TRUE(testing_support::waitUntil([&] {
            driver.advanceBy(50);
            return answer.isFinished();
        }));
        EXPECT_EQ(answer.result(), QLatin1String(button) == QLatin1String("ai-sharing-confirm"));
        // The closed sheet may keep its views; the next sheet is found by name.
        dialog->setObjectName(QStringLiteral("closed"));
        // The views inside lose their names too, as the lines and buttons are also looked up by
        // name.
        for (QWidget* old : dialog->findChildren<QWidget*>())
            old->setObjectName(QString());
    }
}
