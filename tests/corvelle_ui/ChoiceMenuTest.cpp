/*
 * Drives the choice menu and the popup menu through a navigator in a real window, after checking
 * the view and entry values that supply their labels and icons. In the menu tests, open() shows a
 * menu and moves a hand-driven animation clock until the reveal is done. Clicks then go through
 * the window, and the event loop is turned before the returned future is read. That future holds
 * an optional, so a finished future with nothing in it means that the menu was dismissed or never
 * opened.
 */
#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesChoiceMenu.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesPaperReveal.h"
#include "corvelle_ui/controls/SeriesPopupMenu.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include "NavigatorFixture.h"

#include <QAccessible>
#include <QLabel>
#include <QScrollArea>
#include <QTest>
#include <gtest/gtest.h>

using namespace series;
using testing_support::ManualAnimationDriver;
using testing_support::turnEventLoop;

namespace {

// Icon, description and key keep their defaults; tests that need them set them on the finished
// option.
SeriesChoiceOption option(QVariant value, QString label, bool enabled = true) {
    SeriesChoiceOption o;
    o.value = std::move(value);
    o.label = SeriesView::text(std::move(label));
    o.enabled = enabled;
    return o;
}

// Values are one-letter strings counting up from "a", so row 1 holds "b" and row 20 holds "u"; a
// count above 26 would run past the letters. The default index of -1 matches no row, which leaves
// every option enabled.
QList<SeriesChoiceOption> letters(int count, int disabled = -1) {
    QList<SeriesChoiceOption> options;
    for (int i = 0; i < count; ++i)
        options << option(QString(QChar('a' + i)), QStringLiteral("Option %1").arg(i), i != disabled);
    return options;
}

// Views -----------------------------------------------------------------------------------

TEST(SeriesViewTest, TextsOfEachKind) {
    EXPECT_EQ(SeriesView::text(QStringLiteral("名前")).text(), "名前");
    EXPECT_TRUE(SeriesView::text(std::nullopt).isText());
    // A missing string still makes a text view, so isText() alone does not say that there is
    // something to show; holdsText() tells the two apart.
    EXPECT_FALSE(SeriesView::text(std::nullopt).holdsText());
    EXPECT_EQ(SeriesView::text(std::nullopt).text(), "");
    const SeriesView row = SeriesView::row(
        {SeriesView::glyph("star_outline_rounded"), SeriesView::text(QStringLiteral("A")), SeriesView::text(QStringLiteral("B"))});
    EXPECT_EQ(row.text(), "");  // not a text view
    // The glyph adds nothing to the plain text, and the two texts are joined with a space. The
    // list tile below joins its title and subtitle with a line break instead.
    EXPECT_EQ(row.plainText(), "A B");
    EXPECT_EQ(row.children().size(), 3);
    const SeriesView tile = SeriesView::listTile(SeriesView::text(QStringLiteral("T")), SeriesView::text(QStringLiteral("S")),
                                                 SeriesView::glyph("print_outlined"));
    EXPECT_EQ(tile.plainText(), "T\nS");
    EXPECT_EQ(tile.leading().glyphName(), "print_outlined");
    EXPECT_TRUE(SeriesView().isEmpty());
    // An empty view builds no widget at all, so whoever calls build() has to expect null.
    EXPECT_EQ(SeriesView().build(), nullptr);
}

TEST(SeriesViewTest, ATextViewTakesTheLookOfTheWidgetItIsPlacedIn) {
    QWidget holder;
    QFont font = holder.font();
    // The size is set on the holder before the view is built, so the label can only match it by
    // following the parent it is placed in.
    font.setPointSizeF(21);
    holder.setFont(font);
    std::unique_ptr<QWidget> built(SeriesView::text(QStringLiteral("x")).build(&holder));
    auto* label = qobject_cast<QLabel*>(built.get());
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), "x");
    EXPECT_DOUBLE_EQ(label->font().pointSizeF(), 21);
    built.release();  // owned by the holder
}

// Popup entries ---------------------------------------------------------------------------

TEST(PopupMenuOptionsTest, ItemsBecomeOptionsAndDividersNothing) {
    // Three entries give two options. Because the divider yields none, entry and option indices
    // drift apart: "paste" is entry 2 but option 1.
    const QList<SeriesPopupMenuEntry> entries{
        SeriesPopupMenuEntry::item("copy", SeriesView::text(QStringLiteral("コピー"))),
        SeriesPopupMenuEntry::divider(),
        SeriesPopupMenuEntry::item("paste",
                                   SeriesView::listTile(SeriesView::text(QStringLiteral("貼り付け")),
                                                        SeriesView::text(QStringLiteral("ここに")),
                                                        SeriesView::glyph("content_paste")),
                                   false),
    };
    const QList<SeriesChoiceOption> options = seriesPopupMenuOptions(entries);
    ASSERT_EQ(options.size(), 2);
    EXPECT_EQ(options[0].value, QVariant("copy"));
    EXPECT_EQ(options[0].label.text(), "コピー");
    EXPECT_TRUE(options[0].icon.isEmpty());
    EXPECT_TRUE(options[0].enabled);
    // The list tile is taken apart: its leading glyph becomes the option's icon, while title and
    // subtitle stay together as a column that serves as the label.
    EXPECT_EQ(options[1].label.kind(), SeriesView::Kind::Column);
    EXPECT_EQ(options[1].label.plainText(), "貼り付け\nここに");
    EXPECT_EQ(options[1].icon.glyphName(), "content_paste");
    EXPECT_FALSE(options[1].enabled);
}

TEST(PopupMenuOptionsTest, ThePositionGivesDistancesFromTheFourEdges) {
    // In an area of 400 by 600, the left 100 and right 200 leave 400 - 100 - 200 = 100 of width,
    // and the top 50 and bottom 300 leave 600 - 50 - 300 = 250 of height.
    EXPECT_EQ(seriesPopupMenuAnchor(QMarginsF(100, 50, 200, 300), QSizeF(400, 600)), QRectF(100, 50, 100, 250));
}

// The menu --------------------------------------------------------------------------------

class ChoiceMenuTest : public series::testing::NavigatorFixture {
protected:
    // Fixed points in the tests, such as the barrier click at 380,580 and the pixel column at 390,
    // rely on this window size.
    ChoiceMenuTest() : NavigatorFixture(QSize(400, 600)) {}

    // Searches the navigator's descendants on each call, so it gives null while no menu is open
    // and finds the new panel after a menu is reopened.
    SeriesChoiceMenuPanel* panel() const { return navigator->findChild<SeriesChoiceMenuPanel*>(); }
    // Clicks the middle of a row through the window.
    void clickRow(int index) {
        // Needs an open menu, since panel() is dereferenced. The click is sent to the native
        // window at the row's mapped centre, not to the row itself, so whatever lies on top there
        // receives it. A failing ASSERT leaves only this helper, and the calling test carries on.
        QWidget* row = panel()->row(index);
        ASSERT_TRUE(row);
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, row->mapTo(window.get(), row->rect().center()));
    }
    QFuture<std::optional<SeriesChoiceResult>> open(QList<SeriesChoiceOption> options, QVariant current = {},
                                                    SeriesChoiceMenuOptions menuOptions = {}) {
        auto result = showSeriesChoiceMenu(navigator, QRectF(40, 100, 240, 30), std::move(options), current, menuOptions);
        // The reveal moves with the manual driver, so without this step the menu would not be
        // fully shown. 400 ms is enough: the shadow test reaches a whole reveal after 100 + 300.
        driver.advanceBy(400);
        return result;
    }

    // As a member of the derived class, the driver is constructed after the fixture base and
    // destroyed before it.
    ManualAnimationDriver driver;
};

TEST_F(ChoiceMenuTest, AnEmptyOptionListOpensNothingAndAnswersAtOnce) {
    // Called directly, since there is no reveal to play: the future is already finished on return
    // and no route has been pushed.
    auto result = showSeriesChoiceMenu(navigator, QRectF(40, 100, 240, 30), {}, {});
    EXPECT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().has_value());
    EXPECT_TRUE(navigator->routes().isEmpty());
}

TEST_F(ChoiceMenuTest, ATappedRowAnswersItsValue) {
    auto result = open(letters(3), "b");
    ASSERT_TRUE(panel());
    EXPECT_TRUE(qobject_cast<SeriesPaperReveal*>(navigator->top()->content()));
    EXPECT_EQ(panel()->objectName(), SeriesChoiceMenuPanel::kSurfaceKey);
    // Width from the anchor, just below it.
    EXPECT_EQ(navigator->top()->content()->geometry().topLeft(), QPoint(40, 136));
    // The anchor's lower edge is at 100 + 30 = 130, so the top of 136 checked above leaves a gap
    // of 6 pixels.
    EXPECT_EQ(navigator->top()->content()->width(), 240);
    clickRow(2);
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    ASSERT_TRUE(result.result().has_value());
    EXPECT_EQ(result.result()->value, QVariant("c"));
}

TEST_F(ChoiceMenuTest, ADisabledRowDoesNothingAndTheBarrierAnswersNothing) {
    auto result = open(letters(3, 1));
    clickRow(1);
    turnEventLoop();
    EXPECT_FALSE(result.isFinished());
    // The route is still there, so the click was neither taken as a choice nor passed on to the
    // barrier as a dismissal.
    EXPECT_EQ(navigator->routes().size(), 1);
    // The menu spans x 40 to 280, so x 380 is on the barrier however tall the panel is.
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(380, 580));
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().has_value());
}

TEST_F(ChoiceMenuTest, AChosenEmptyValueIsNotADismissal) {
    auto result = open({option(QString(), QStringLiteral("なし")), option(1, QStringLiteral("一"))});
    clickRow(0);
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    // Only has_value() separates a choice from a dismissal. Testing the value for emptiness would
    // mistake this row for no answer.
    ASSERT_TRUE(result.result().has_value());
    EXPECT_EQ(result.result()->value, QVariant(QString()));
}

TEST_F(ChoiceMenuTest, EveryRowOfTheCurrentValueIsCheckedAndTheFirstIsTheCurrentRow) {
    QList<SeriesChoiceOption> options = letters(4);
    // Row 3 now shares the value of row 1, so two rows match the current "b".
    options[3].value = "b";
    open(options, "b");
    EXPECT_FALSE(panel()->rowChecked(0));
    EXPECT_TRUE(panel()->rowChecked(1));
    EXPECT_FALSE(panel()->rowChecked(2));
    EXPECT_TRUE(panel()->rowChecked(3));
    // With duplicates the lowest matching index becomes the current row, although each match is
    // checked.
    EXPECT_EQ(panel()->currentRow(), panel()->row(1));
}

TEST_F(ChoiceMenuTest, RowsHaveTheirSizesIconTilesAndDescriptions) {
    QList<SeriesChoiceOption> options = letters(2);
    options[0].icon = SeriesView::glyph("print_outlined");
    options[1].description = QStringLiteral("説明");
    options[1].key = QStringLiteral("second-row");
    open(options);
    QWidget* first = panel()->row(0);
    QWidget* second = panel()->row(1);
    EXPECT_GE(first->height(), SeriesChoiceMenuPanel::kRowMinHeight);
    // Inside the 6 padding and the one-pixel border.
    EXPECT_EQ(first->mapTo(panel(), QPoint()), QPoint(7, 7));
    // The option's key ends up as the row's object name, which lets a row be found by findChild().
    EXPECT_EQ(second->objectName(), "second-row");
    auto* description = second->findChild<QLabel*>("series-choice-description");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), "説明");
    // Scheme colours are QRgb values; fromRgba() keeps their alpha, which the plain QColor(QRgb)
    // constructor ignores.
    const QColor variant = QColor::fromRgba(SeriesTheme::of(panel()).colorScheme.onSurfaceVariant);
    EXPECT_EQ(description->palette().color(QPalette::WindowText), variant);
}

TEST_F(ChoiceMenuTest, TheSurfaceIsTheThemesUnlessAColourIsGiven) {
    open(letters(2));
    EXPECT_EQ(panel()->surfaceColor(), QColor::fromRgba(SeriesTheme::of(panel()).colorScheme.surface));
    // The first menu has to be gone before the second opens, or panel() could return the old one.
    // So the route is popped, the closing animation is played to its end, and the event loop is
    // turned on both sides of it.
    navigator->pop();
    turnEventLoop();
    driver.advanceBy(400);
    turnEventLoop();
    ASSERT_FALSE(panel());
    open(letters(2), {}, {.surfaceColor = QColor(0xFF123456)});
    EXPECT_EQ(panel()->surfaceColor(), QColor(0xFF123456));
}

TEST_F(ChoiceMenuTest, TheCurrentRowIsScrolledToTheMiddle) {
    auto result = open(letters(26), "u");  // row 20
    SeriesChoiceMenuPanel* menu = panel();
    turnEventLoop();
    // Checked first, because the position below only says something about scrolling if the list
    // really overflows and has moved.
    EXPECT_GT(menu->scrollOffset(), 0);
    QWidget* viewport = menu->scrollArea()->viewport();
    // Mapping to the viewport already accounts for the scroll offset, so the row's centre compares
    // directly with half the viewport height; one pixel is allowed for rounding.
    const int middle = menu->currentRow()->mapTo(viewport, menu->currentRow()->rect().center()).y();
    EXPECT_NEAR(middle, viewport->height() / 2, 1);
    (void)result;
}

TEST_F(ChoiceMenuTest, RowsReportEnabledAndCurrentToAssistiveTechnology) {
    open(letters(3, 2), "a");
    QAccessibleInterface* first = QAccessible::queryAccessibleInterface(panel()->row(0));
    QAccessibleInterface* third = QAccessible::queryAccessibleInterface(panel()->row(2));
    ASSERT_TRUE(first && third);
    EXPECT_EQ(first->role(), QAccessible::Button);
    EXPECT_EQ(first->text(QAccessible::Name), "Option 0");
    // The current value "a" belongs to row 0, and being current is reported as the checked state
    // of a button.
    EXPECT_TRUE(first->state().checked);
    EXPECT_FALSE(first->state().disabled);
    EXPECT_FALSE(third->state().checked);
    EXPECT_TRUE(third->state().disabled);
}

TEST_F(ChoiceMenuTest, ThePanelIsDrawnInTheThemeOfTheScreenThatOpenedIt) {
    // Installed on the window before the menu opens, so the panel has to pick up the dark scheme
    // from the screen it is opened on.
    SeriesTheme::install(window.get(), Theme::fromScheme(SeriesColors::scheme(Brightness::Dark)));
    const ColorScheme dark = SeriesColors::scheme(Brightness::Dark);
    open(letters(3), "b");
    turnEventLoop();
    const QImage image = window->grab().toImage();
    // With the panel at 40,136 this samples window point 160,166, clear of the border and padding.
    // Widget coordinates serve as image pixels here, which holds at a device pixel ratio of 1.
    const QPoint inside = navigator->top()->content()->geometry().topLeft() + QPoint(120, 30);
    EXPECT_EQ(image.pixel(inside), dark.surface);  // the list does not paint over the surface
    auto* label = panel()->row(0)->findChild<QLabel*>();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->palette().color(QPalette::WindowText), QColor::fromRgba(dark.onSurface));
}

TEST_F(ChoiceMenuTest, TheShadowShowsOnlyOnceTheRevealIsWhole) {
    // Calls the function directly because open() would run the reveal to its end, and this test
    // has to stop part way at 100 ms.
    showSeriesChoiceMenu(navigator, QRectF(40, 100, 240, 30), letters(3), {});
    driver.advanceBy(100);
    ASSERT_TRUE(panel());
    EXPECT_FALSE(panel()->showsShadow());
    // Just below the panel's box, where only its shadow could paint, the page looks as
    // it does far from the panel until the reveal is whole.
    const QRect box = navigator->top()->content()->geometry();
    const QPoint below(box.center().x(), box.bottom() + 12);
    // Both points share one y, 12 pixels under the box, so they differ only in their distance from
    // the panel, whose right edge is near 280.
    const QPoint far(390, box.bottom() + 12);
    QImage image = window->grab().toImage();
    EXPECT_EQ(image.pixel(below), image.pixel(far));
    driver.advanceBy(300);
    EXPECT_TRUE(panel()->showsShadow());
    image = window->grab().toImage();
    EXPECT_NE(image.pixel(below), image.pixel(far));
}

// The popup menu --------------------------------------------------------------------------

TEST_F(ChoiceMenuTest, APopupMenuOfOnlyDividersAnswersNothingAtOnce) {
    // The divider becomes no option, which leaves nothing to choose from, so the call ends like a
    // choice menu with an empty list.
    auto result = showSeriesPopupMenu(navigator, {SeriesPopupMenuEntry::divider()}, QMarginsF(10, 10, 10, 10));
    EXPECT_TRUE(result.isFinished());
    EXPECT_FALSE(result.result().has_value());
    EXPECT_TRUE(navigator->routes().isEmpty());
}

TEST_F(ChoiceMenuTest, APopupMenuAnswersTheChosenItemsValue) {
    // In the 400 by 600 window the margins describe a rectangle at 50,200 that is 150 wide and 20
    // high. Its lower edge is 220, and the 6 pixel gap puts the menu at 226; the 150 is widened to
    // 280.
    auto result = showSeriesPopupMenu(navigator,
                                      {SeriesPopupMenuEntry::item(1.5, SeriesView::text(QStringLiteral("小"))),
                                       SeriesPopupMenuEntry::divider(),
                                       SeriesPopupMenuEntry::item(2.5, SeriesView::text(QStringLiteral("大")))},
                                      QMarginsF(50, 200, 200, 380), QColor(0, 0, 0, 0));
    driver.advanceBy(400);
    ASSERT_TRUE(panel());
    // 280 wide below the described rectangle; a transparent colour gives the theme's surface.
    EXPECT_EQ(navigator->top()->content()->geometry().topLeft(), QPoint(50, 226));
    EXPECT_EQ(navigator->top()->content()->width(), 280);
    EXPECT_EQ(panel()->surfaceColor(), QColor::fromRgba(SeriesTheme::of(panel()).colorScheme.surface));
    // A popup menu is given no current value, so no row is expected to be checked.
    EXPECT_FALSE(panel()->rowChecked(0));
    clickRow(1);
    turnEventLoop();
    turnEventLoop();
    ASSERT_TRUE(result.isFinished());
    ASSERT_TRUE(result.result().has_value());
    // The popup answers with the bare value, where the choice menu wraps it in a result. Row 1 is
    // the second item because the divider takes no row.
    EXPECT_EQ(*result.result(), QVariant(2.5));
}

}  // namespace
