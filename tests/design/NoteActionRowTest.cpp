/*
 * Puts action rows into a themed window and checks their colours, the rectangles of their parts,
 * their answer to a tap and their painted pixels. Each test starts with a Host, which installs a
 * theme on its window before row() builds a row with that window as parent. The window therefore
 * owns the rows, and a row pointer must not be used once its Host is gone. Expected positions are
 * spelled out as sums of paddings, part sizes and gaps, so a changed measure shows which term
 * moved.
 */
#include "design/NoteActionRow.h"

#include "corvelle_ui/ColorScheme.h"
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/Theme.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace {

using notes::NoteActionRow;
using series::Brightness;

struct Host {
    std::unique_ptr<QWidget> window = std::make_unique<QWidget>();
    // The theme is installed before a row can exist, so rows are built under the brightness asked
    // for.
    explicit Host(Brightness brightness) {
        series::SeriesTheme::install(window.get(), series::Theme::fromScheme(series::SeriesColors::scheme(brightness)));
        window->resize(320, 200);
    }
    // The height is the row's own answer for this width, so wrapping or a subtitle can raise it.
    // Positions expected in the tests rely on the default width of 300. A later row is placed at
    // the same corner, over an earlier one.
    NoteActionRow* row(NoteActionRow::Options options, int width = 300) {
        auto* r = new NoteActionRow(std::move(options), window.get());
        r->setGeometry(0, 0, width, r->heightForWidth(width));
        r->show();
        window->show();
        return r;
    }
};

TEST(NoteActionRowTest, ColoursFollowTheDestructiveFlagAndTheTheme) {
    struct Case {
        Brightness brightness;
        bool destructive;
        QRgb tile;
    };
    // The flag picks the base colour and the brightness picks the opacity: 0.07 on light, 0.16 on
    // dark.
    const Case cases[] = {
        {Brightness::Light, false, series::withOpacity(0xFF3E5D83, 0.07)},
        {Brightness::Dark, false, series::withOpacity(0xFF3E5D83, 0.16)},
        {Brightness::Light, true, series::withOpacity(0xFFF05B52, 0.07)},
        {Brightness::Dark, true, series::withOpacity(0xFFF05B52, 0.16)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.brightness) << c.destructive);
        Host host(c.brightness);
        auto* glyph = new series::SeriesGlyph(QStringLiteral("close"));
        NoteActionRow* row = host.row({.title = QStringLiteral("このページを削除"), .icon = glyph, .destructive = c.destructive});
        EXPECT_EQ(row->tileColor(), c.tile);
        const QRgb onSurface = series::SeriesTheme::of(row).colorScheme.onSurface;
        EXPECT_EQ(row->foreground(), c.destructive ? 0xFFF05B52 : onSurface);
        // The icon takes the row's foreground.
        EXPECT_EQ(glyph->resolvedColor(), row->foreground());
        EXPECT_EQ(glyph->glyphSize(), 20);
        // The check mark ignores the destructive flag: white on dark, the scheme's primary on
        // light.
        EXPECT_EQ(row->checkColor(), c.brightness == Brightness::Dark ? 0xFFFFFFFF : series::SeriesTheme::of(row).colorScheme.primary);
    }
}

TEST(NoteActionRowTest, PartsAreLaidOutByThePaddingsAndGaps) {
    Host host(Brightness::Light);
    NoteActionRow* plain = host.row({.title = QStringLiteral("アプリ設定")});
    EXPECT_EQ(plain->height(), 52);
    EXPECT_EQ(plain->tileRect(), QRectF());
    EXPECT_EQ(plain->titleRect().left(), 10);
    EXPECT_EQ(plain->titleRect().right(), 290);
    EXPECT_NEAR(plain->titleRect().height(), 14 * 1.4, 1e-9);

    NoteActionRow* full = host.row({.title = QStringLiteral("用紙・罫線の設定"),
                                    .icon = new series::SeriesGlyph(QStringLiteral("add")),
                                    .selected = true,
                                    .subtitle = QStringLiteral("ページ  3 / 12")});
    EXPECT_GE(full->height(), 52);
    // The 32 tile is centred vertically, so a height of 52 puts its top at 26 - 16 = 10. The 20
    // icon sits in its middle: 10 + (32 - 20) / 2 = 16 from the left.
    EXPECT_EQ(full->tileRect(), QRectF(10, full->height() / 2.0 - 16, 32, 32));
    EXPECT_EQ(full->icon()->geometry(), QRect(16, full->height() / 2 - 10, 20, 20));
    EXPECT_EQ(full->titleRect().left(), 10 + 32 + 12);
    EXPECT_EQ(full->checkRect(), QRectF(300 - 10 - 18, full->height() / 2.0 - 9, 18, 18));
    EXPECT_EQ(full->titleRect().right(), 300 - 10 - 18 - 12);
    EXPECT_EQ(full->subtitleRect().top(), full->titleRect().bottom());
    // Without an icon the check mark follows the text with no gap.
    NoteActionRow* checked = host.row({.title = QStringLiteral("x"), .selected = true});
    EXPECT_EQ(checked->titleRect().right(), 300 - 10 - 18);
}

TEST(NoteActionRowTest, ATapRunsTheActionOnce) {
    Host host(Brightness::Light);
    int taps = 0;
    NoteActionRow* row = host.row({.title = QStringLiteral("ページを複製"), .onTap = [&taps] { ++taps; }});
    ASSERT_TRUE(QTest::qWaitForWindowExposed(host.window.get()));
    series::testing::PointerScript script(host.window.get(), series::testing::PointerScript::Route::Window);
    // With a height of 52, y = 26 is the middle of the row.
    script.mousePress(QPointF(100, 26));
    // Fails only if the action has already run while the row is not pressed; the tap itself is
    // counted after the release.
    EXPECT_TRUE(row->isPressed() || taps == 0);
    script.mouseRelease(QPointF(100, 26));
    EXPECT_EQ(taps, 1);
    EXPECT_FALSE(row->isPressed());
}

TEST(NoteActionRowTest, ADestructiveRowIsDrawnRed) {
    Host host(Brightness::Light);
    NoteActionRow* row = host.row({.title = QStringLiteral("■■■■■■"), .destructive = true});
    const QImage image = testing_support::renderToImage(row);
    int red = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Each matching pixel adds 1. The destructive colour 0xFFF05B52 has red 240, green 91
            // and blue 82, so it meets the limits.
            red += c.alpha() > 200 && c.red() > 200 && c.green() < 120 && c.blue() < 120;
        }
    }
    EXPECT_GT(red, 20);
}

}  // namespace
