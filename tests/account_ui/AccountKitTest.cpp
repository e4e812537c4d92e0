// The account pages' kit: press motion, palette and marks.

#include "LoginFixture.h"

#include "account_ui/AccountKit.h"
#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "design/NotesIcon.h"
#include "support/TestSupport.h"

#include <QPainter>
#include <gtest/gtest.h>

using namespace notes;
using testing_support::ManualAnimationDriver;

namespace {

// The smallest concrete AuthPressButton: its face is one flat fill, so what the tests below read
// comes from the base class and its press motion.
class PlainButton : public AuthPressButton {
public:
    PlainButton() : AuthPressButton(true) { resize(200, 50); }

protected:
    void paintFace(QPainter& painter) override { painter.fillRect(rect(), Qt::blue); }
};

class AccountKitTest : public ::testing::Test {
protected:
    // Reduced motion is set through a static call and outlives the test, so it is switched off
    // here, which also covers a test that stopped at a failed assertion.
    void TearDown() override { series::SeriesMotion::setReduced(false); }
    ManualAnimationDriver driver;
};

TEST_F(AccountKitTest, AQuickTapStillPressesInFullyBeforeSpringingBack) {
    PlainButton button;
    button.show();
    button.setDown(true);
    // Setting a Qt button down from code emits no signal, so pressed() and later released() are
    // emitted by hand to start and end the motion.
    Q_EMIT button.pressed();
    driver.advanceBy(30);
    button.setDown(false);
    Q_EMIT button.released();
    // The finger lifts after 30 ms, before the press-in is complete, so the release has to wait
    // instead of cutting the motion short.
    EXPECT_TRUE(button.motion()->releasePending());
    double peak = button.motion()->value();
    // Forty steps of 10 ms cover 400 ms. The value is sampled after each one, so the peak shows
    // whether full depth was reached before the return to 0.
    for (int ms = 0; ms < 400; ms += 10) {
        driver.advanceBy(10);
        peak = std::max(peak, button.motion()->value());
    }
    EXPECT_DOUBLE_EQ(peak, 1.0);
    EXPECT_DOUBLE_EQ(button.motion()->value(), 0.0);
    EXPECT_FALSE(button.motion()->releasePending());
}

TEST_F(AccountKitTest, ADisabledControlSpringsBackAtOnceAndReducedMotionMovesNothing) {
    PlainButton button;
    button.show();
    button.setDown(true);
    Q_EMIT button.pressed();
    driver.advanceBy(30);
    // Disabling sends no released() signal, so the motion has to let go by itself and must not
    // leave a release pending.
    button.setEnabled(false);
    EXPECT_FALSE(button.motion()->releasePending());
    driver.advanceBy(200);
    EXPECT_DOUBLE_EQ(button.motion()->value(), 0.0);

    series::SeriesMotion::setReduced(true);
    button.setEnabled(true);
    button.setDown(true);
    Q_EMIT button.pressed();
    // Checked after each of the twenty steps, so even a brief movement would fail.
    for (int ms = 0; ms < 200; ms += 10) {
        driver.advanceBy(10);
        EXPECT_DOUBLE_EQ(button.motion()->value(), 0.0);
    }
    EXPECT_TRUE(button.motion()->transform(QSizeF(button.size())).isIdentity());
}

TEST_F(AccountKitTest, TheAccentLightensOnlyTheBrandBlueOnDark) {
    struct Case {
        bool dark;
        QRgb primary;
        QRgb accent;
    };
    // Only the first case changes colour: the same primary stays as it is on light, and another
    // primary stays as it is on dark.
    for (const Case& c : {Case{true, 0xFF3E5D83, series::SeriesColors::primaryForeground()},
                          Case{false, 0xFF3E5D83, 0xFF3E5D83}, Case{true, 0xFF336699, 0xFF336699}}) {
        AppPalette palette;
        palette.dark = c.dark;
        palette.primary = c.primary;
        EXPECT_EQ(palette.accent(), c.accent);
    }
}

TEST_F(AccountKitTest, MarksCropToTheirVisiblePixelsAndDecodeOnce) {
    QImage image(10, 8, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    // Alpha 16 counts as visible and 15 does not. If the pixel at (9, 0) counted, the bounds would
    // stretch to column 9 and row 0.
    image.setPixelColor(2, 3, QColor(0, 0, 0, 16));
    image.setPixelColor(6, 5, QColor(0, 0, 0, 255));
    image.setPixelColor(9, 0, QColor(0, 0, 0, 15));  // not visible
    EXPECT_EQ(LoginBrandImage::visibleBounds(image), QRect(QPoint(2, 3), QPoint(6, 5)));
    image.fill(Qt::transparent);
    EXPECT_TRUE(LoginBrandImage::visibleBounds(image).isEmpty());
    // A wide crop fits the box by its width and is centred.
    LoginBrandImage brand;
    brand.crop = QRect(0, 0, 48, 24);
    // 48 wide into 24 gives a scale of 0.5, so the height is 12 and the top margin (24 - 12) / 2 =
    // 6.
    EXPECT_EQ(brand.destination(QSizeF(24, 24)), QRectF(0, 6, 24, 12));

    NotesIcon::setAssetsFolder(login_testing::assetsFolder());
    // The counter is static and an earlier test may already have decoded the mark, so only the
    // difference is checked, and zero is accepted too.
    const int before = LoginProviderMark::decodeCount();
    LoginProviderMark first(SeriesAccountMark::Apple);
    LoginProviderMark second(SeriesAccountMark::Apple);
    const LoginBrandImage loaded = account_testing::resultOf(LoginProviderMark::load(SeriesAccountMark::Apple));
    EXPECT_LE(LoginProviderMark::decodeCount() - before, 1);
    EXPECT_FALSE(loaded.crop.isEmpty());

    // The Apple mark takes the on-surface colour; light on dark, dark on light.
    for (const QRgb onSurface : {QRgb(0xFFFFFFFF), QRgb(0xFF000000)}) {
        QImage canvas(24, 24, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::transparent);
        QPainter painter(&canvas);
        ASSERT_TRUE(LoginProviderMark::paint(painter, SeriesAccountMark::Apple, QRectF(0, 0, 24, 24), onSurface));
        painter.end();
        const QColor middle = canvas.pixelColor(12, 14);
        EXPECT_GT(middle.alpha(), 200);
        EXPECT_EQ(middle.rgb() & 0xFFFFFF, onSurface & 0xFFFFFF);
    }
    NotesIcon::setAssetsFolder(QString());
}

}  // namespace
