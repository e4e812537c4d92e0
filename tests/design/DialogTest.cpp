/*
 * Lays out glass dialogs in the surroundings they can meet (a plain dialog route, a form sheet, a
 * full screen sheet on a phone) and checks the geometry, scrolling and closing that result. Tests
 * set the media size and insets first, then open a dialog through a route or sheet whose builder
 * hands back the widget, and advance the driver so that the opening has settled before anything is
 * measured. The future of the opened route tells whether and with what it closed. Loops that open
 * several dialogs remove the top route and turn the event loop between cases, so that one case
 * does not disturb the next.
 */
#include "design/FormSheetFixture.h"
#include "design/GlassDialog.h"
#include "design/NotesSheetDialog.h"

#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/controls/SeriesDialogActions.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <limits>

using namespace notes;
using notes::testing::Block;
using notes::testing::FormSheetFixture;
using series::SeriesRoute;
using testing_support::turnEventLoop;

namespace {

// Stands for "no maximum height" in the size table, so that only the window limits the dialog.
constexpr double kUnbounded = std::numeric_limits<double>::infinity();

// A desktop-sized window with helpers that open a dialog on either kind of route and return it.
class DialogTest : public FormSheetFixture {
protected:
    DialogTest() : FormSheetFixture(QSize(1280, 800)) {}

    // Shows a dialog on a plain dialog route (outside any form sheet) and lets it settle.
    GlassDialog* showFloating(GlassDialogOptions options, bool dismissible = true) {
        series::RouteSettings settings = series::SeriesDialogRoute::defaultSettings();
        settings.barrierDismissible = dismissible;
        // Filled in by the builder when the route builds its page; it stays null if the builder
        // has not run by the time the helper returns.
        GlassDialog* made = nullptr;
        result = navigator->push(new series::SeriesDialogRoute(
            [&](SeriesRoute&) -> QWidget* { return made = new GlassDialog(options); }, settings));
        driver.advanceBy(400);
        return made;
    }
    // Shows a dialog in a form sheet.
    GlassDialog* showInSheet(GlassDialogOptions options, NotesFormSheetOptions sheet = {}) {
        GlassDialog* made = nullptr;
        result = showNotesFormSheet(pageContent, [&] { return made = new GlassDialog(options); }, sheet);
        driver.advanceBy(400);
        return made;
    }
    // The content is 2000 high, more than the windows used here, so it has to scroll. Each call
    // makes a new block, since a widget can have only one parent and the tests open several
    // dialogs.
    static GlassDialogOptions tallScrollable() {
        GlassDialogOptions options;
        options.title = QStringLiteral("設定");
        options.content = new Block(Qt::red, QSize(300, 2000));
        options.scrollable = true;
        return options;
    }
    // Whether `inner` lies inside `outer` (or is it).
    static bool within(const QWidget* inner, const QWidget* outer) {
        // The walk starts at the widget itself, which is why a widget counts as lying within
        // itself. A null `inner` gives false.
        for (const QWidget* w = inner; w; w = w->parentWidget())
            if (w == outer)
                return true;
        return false;
    }

    // Belongs to the dialog opened last; both helpers overwrite it.
    QFuture<QVariant> result;
};

}  // namespace

TEST_F(DialogTest, ActionsShowTheLastButtonOnTopAtFullWidth) {
    auto cancel = new Block(Qt::gray, QSize(100, 48));
    auto confirm = new Block(Qt::blue, QSize(100, 48));
    GlassDialogOptions options;
    options.title = QStringLiteral("削除");
    options.content = new Block;
    options.actions = {cancel, confirm};
    GlassDialog* dialog = showFloating(options);
    ASSERT_TRUE(dialog->actionsArea());
    // The actions are given as cancel, confirm, and the column shows them in reverse, so the last
    // one comes out on top.
    EXPECT_LT(confirm->y(), cancel->y());
    // QRect::bottom() is the last row inside the rectangle, y + height - 1, so one more is taken
    // off to get the true gap.
    EXPECT_EQ(cancel->y() - confirm->geometry().bottom() - 1, series::SeriesDialogActions::kSpacing);
    EXPECT_EQ(confirm->width(), cancel->width());
    // The column spans the card less the side padding.
    EXPECT_EQ(confirm->width(), dialog->card()->width() - 44);
}

TEST_F(DialogTest, ADialogWithoutActionsHasNoActionArea) {
    GlassDialogOptions options;
    options.content = new Block;
    // Null, not an empty area, is the sign that there are no actions.
    EXPECT_EQ(showFloating(options)->actionsArea(), nullptr);
}

TEST_F(DialogTest, ALeadingCloseButtonWithoutATitleGetsA72PixelRowOfItsOwn) {
    GlassDialogOptions options;
    auto close = new Block(Qt::black, QSize(50, 50));
    options.leading = close;
    options.content = new Block;
    GlassDialog* dialog = showFloating(options);
    ASSERT_TRUE(dialog->header());
    EXPECT_EQ(dialog->header()->height(), GlassDialog::kHeaderRowHeight);
    EXPECT_EQ(close->parentWidget(), dialog->header());
    EXPECT_EQ(close->x(), 8);  // the left edge, after the row's side padding
    // The close button is the header's only direct child, so no empty title takes up room beside
    // it.
    EXPECT_EQ(dialog->header()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly).size(), 1);
}

// A scrollable dialog in the column layout: on a short window the whole column scrolls,
// header included; from 500 pixels on only the body does.
TEST_F(DialogTest, OnAShortWindowTheWholeColumnScrolls) {
    // 499 and 500 sit on the two sides of the limit, so moving it by a single pixel fails the
    // test.
    const struct {
        double height;
        bool whole;
    } cases[] = {{480, true}, {499, true}, {500, false}, {800, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.height);
        setMedia(QSizeF(1280, c.height));
        GlassDialog* dialog = showFloating(tallScrollable());
        ASSERT_TRUE(dialog->scrollArea());
        EXPECT_EQ(dialog->wholeColumnScrolls(), c.whole);
        // The header is inside the scroll area exactly when the whole column scrolls; the body is
        // inside it in both layouts.
        EXPECT_EQ(within(dialog->header(), dialog->scrollArea()), c.whole);
        EXPECT_TRUE(within(dialog->options().content, dialog->scrollArea()));
        // The dialog is taken down before the next height is set, and the event loop turn lets the
        // work queued by the removal run.
        navigator->removeRoute(navigator->top());
        turnEventLoop();
    }
}

TEST(GlassDialogSizes, TheFloatingHeightLimitNeverFallsBelow80) {
    const double inf = kUnbounded;
    // The limit is the window less the keyboard, the padding and 32, cut to the maximum and only
    // then raised to 80. So 800 - 40 - 32 = 728, while 800 - 750 - 32 = 18 becomes 80. The floor
    // comes last: a maximum of 60 still gives 80.
    const struct {
        double window, keyboard, padding, max, expected;
    } cases[] = {
        {800, 0, 0, inf, 768}, {800, 0, 40, inf, 728}, {800, 0, 0, 440, 440},
        {800, 750, 0, inf, 80}, {800, 0, 0, 60, 80},  {100, 0, 0, inf, 80},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlassDialog::floatingMaxHeight(c.window, c.keyboard, c.padding, c.max), c.expected)
            << c.window << " " << c.keyboard << " " << c.padding << " " << c.max;
}

TEST_F(DialogTest, AFloatingDialogKeepsItsHeightLimitsUnderAKeyboard) {
    // A keyboard of 750 leaves 800 - 750 - 32 = 18, so the card is held at the floor of 80.
    setMedia(QSizeF(1280, 800), {}, 750);
    GlassDialogOptions options = tallScrollable();
    options.expand = true;
    GlassDialog* dialog = showFloating(options);
    EXPECT_EQ(dialog->card()->height(), 80);

    navigator->removeRoute(navigator->top());
    turnEventLoop();
    // The keyboard is taken away again before the second dialog opens, so that its maximum of 440
    // is the tighter limit, below 800 - 32 = 768.
    setMedia(QSizeF(1280, 800));
    options = tallScrollable();
    options.maxHeight = 440;
    dialog = showFloating(options);
    // The content is far higher than 440, so the card reaches its maximum without being told to
    // expand.
    EXPECT_EQ(dialog->card()->height(), 440);
    EXPECT_EQ(dialog->card()->width(), 440);
    // Centred.
    EXPECT_EQ(dialog->card()->geometry().center(), QRect(0, 0, 1280, 800).center());
}

TEST_F(DialogTest, AShortDialogTakesItsOwnHeightUnlessItExpands) {
    for (bool expand : {false, true}) {
        // The options are made afresh in each round because the content block goes to the dialog
        // of that round.
        GlassDialogOptions options;
        options.content = new Block(Qt::red, QSize(300, 100));
        options.expand = expand;
        // Well below the 768 that the window allows, so an expanded card must measure exactly 600.
        options.maxHeight = 600;
        GlassDialog* dialog = showFloating(options);
        if (expand)
            EXPECT_EQ(dialog->card()->height(), 600);
        else
            EXPECT_LT(dialog->card()->height(), 300);
        navigator->removeRoute(navigator->top());
        turnEventLoop();
    }
}

TEST_F(DialogTest, InAWideFormSheetTheCardIsAsHighAsASettingsSheet) {
    GlassDialog* dialog = showInSheet(tallScrollable());
    const GlassDialog::Placement placement = dialog->placement();
    EXPECT_TRUE(placement.inSheet);
    EXPECT_FALSE(placement.fullScreen);
    // The maximum height was left unset, so 660 is the sheet's own card height and not the
    // window's limit.
    EXPECT_EQ(dialog->card()->size(), QSize(440, 660));
    EXPECT_EQ(dialog->card()->geometry().center(), QRect(0, 0, 1280, 800).center());
    EXPECT_EQ(dialog->cornerRadius(), 16.0);
    EXPECT_TRUE(dialog->hasShadow());
}

TEST_F(DialogTest, TheSheetPageScrollsUnderAPinnedHeaderAndFrostsIt) {
    setMedia(QSizeF(1280, 800));
    GlassDialog* dialog = showInSheet(tallScrollable());
    // A guarded pointer, because the layout change further down replaces this scroll area and may
    // delete it.
    QPointer<QScrollArea> page = dialog->findChild<QScrollArea*>(QStringLiteral("notes-sheet-scroll"));
    ASSERT_TRUE(page);
    EXPECT_EQ(page, dialog->scrollArea());
    series::ObservableReal* fraction = series::SeriesHeaderScroll::of(dialog->header());
    ASSERT_TRUE(fraction);
    // Taken before scrolling, to show later that the header did not move with the page.
    const int headerY = dialog->header()->mapTo(dialog, QPoint()).y();
    page->verticalScrollBar()->setValue(12);
    // The fraction grows over the first 24 pixels of scrolling: 12 gives 0.5, 6 gives 0.25, and
    // 300 is held at 1.
    EXPECT_DOUBLE_EQ(fraction->value(), 0.5);
    page->verticalScrollBar()->setValue(300);
    EXPECT_DOUBLE_EQ(fraction->value(), 1.0);
    EXPECT_EQ(dialog->header()->mapTo(dialog, QPoint()).y(), headerY);
    // The body starts below the header.
    page->verticalScrollBar()->setValue(0);
    EXPECT_GE(dialog->body()->mapTo(dialog, QPoint()).y(), headerY + dialog->header()->height());

    // Turned into a phone layout, the dialog is rebuilt full screen; the new page still
    // drives the fraction.
    setMedia(QSizeF(1280, 590));
    ASSERT_TRUE(dialog->placement().fullScreen);
    auto rebuilt = dialog->findChild<QScrollArea*>(QStringLiteral("notes-sheet-scroll"));
    ASSERT_TRUE(rebuilt);
    ASSERT_NE(rebuilt, page.data());
    // The new page starts at its top, so the fraction must fall back from whatever the old page
    // left. The same observable is read as before, so it has to outlive the rebuild.
    EXPECT_DOUBLE_EQ(fraction->value(), 0.0);
    rebuilt->verticalScrollBar()->setValue(6);
    EXPECT_DOUBLE_EQ(fraction->value(), 0.25);
}

class PhoneDialogTest : public FormSheetFixture {
protected:
    PhoneDialogTest() : FormSheetFixture(QSize(480, 900)) {}
};

TEST_F(PhoneDialogTest, AFullScreenDialogHasSquareCornersAndNoShadow) {
    // The sheet begins 32 down: the top safe area of 20 and a gap of 12. Without a top safe area
    // only the 12 remain, as in the 888 of the adaptive shell's table.
    setMedia(QSizeF(480, 900), QMarginsF(0, 20, 0, 34));
    GlassDialog* dialog = nullptr;
    showNotesFormSheet(pageContent, [&] { return dialog = new NotesSheetDialog(QStringLiteral("名前"), new Block); });
    driver.advanceBy(400);
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(dialog->placement().fullScreen);
    EXPECT_EQ(dialog->cornerRadius(), 0.0);
    EXPECT_FALSE(dialog->hasShadow());
    // The card fills the sheet less its bottom safe area.
    EXPECT_EQ(dialog->card()->geometry(), QRect(0, 0, 480, 900 - 32 - 34));
}

TEST_F(DialogTest, ASheetDialogOpensCentredAndItsCloseButtonClosesTheSheetWithNothing) {
    NotesSheetDialog* dialog = nullptr;
    auto future = showNotesFormSheet(pageContent, [&] {
        return dialog = new NotesSheetDialog(QStringLiteral("名前を変更"), new Block, {new Block(Qt::blue, QSize(100, 48))});
    });
    driver.advanceBy(400);
    ASSERT_TRUE(dialog);
    // Centred in the window: (1280 - 440) / 2 = 420 and (800 - 660) / 2 = 70.
    EXPECT_EQ(dialog->card()->geometry(), QRect(420, 70, 440, 660));
    auto close = qobject_cast<series::SeriesGlassIconButton*>(dialog->closeButton());
    ASSERT_TRUE(close);
    EXPECT_EQ(close->options().tooltip, QStringLiteral("閉じる"));
    // The close button shows on the right of the header.
    EXPECT_GT(close->mapTo(dialog, QPoint()).x(), dialog->card()->geometry().center().x());
    // The handler is called directly, so the test does not depend on where the button is or on how
    // it takes a press.
    close->options().onPressed();
    turnEventLoop();
    ASSERT_TRUE(future.isFinished());
    // An invalid QVariant is how a sheet reports that it closed without a result.
    EXPECT_FALSE(future.result().isValid());
}

TEST_F(DialogTest, APressOutsideTheCardIsABarrierTap) {
    for (bool dismissible : {true, false}) {
        SCOPED_TRACE(dismissible);
        GlassDialogOptions options;
        options.content = new Block;
        showInSheet(options, {.dismissible = dismissible});
        // The clicks go to the native window, so Qt finds the widget under the point itself, as it
        // would for a real press.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(640, 400));  // on the card
        // The card is at most 440 wide and starts at 420, so x = 100 is clear of it.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, QPoint(100, 400));  // outside it
        turnEventLoop();
        EXPECT_EQ(result.isFinished(), dismissible);
        // A sheet that ignores the barrier is still open and has to be removed by hand before the
        // next round.
        if (!dismissible)
            navigator->removeRoute(navigator->top());
        turnEventLoop();
        driver.advanceBy(400);
    }
}

TEST_F(DialogTest, ASimpleDialogStacksItsRowsAtFullWidth) {
    auto first = new Block(Qt::red, QSize(50, 40));
    auto second = new Block(Qt::blue, QSize(80, 60));
    NotesSheetSimpleDialog* dialog = nullptr;
    showNotesFormSheet(pageContent, [&] { return dialog = new NotesSheetSimpleDialog(QStringLiteral("まとめて共有"), {first, second}); });
    driver.advanceBy(400);
    ASSERT_TRUE(dialog);
    // The card's width of 440 less 44 of side padding leaves 396 for each row, whatever width the
    // row asked for.
    EXPECT_EQ(first->width(), 440 - 44);
    EXPECT_EQ(second->width(), first->width());
    // Only the width is stretched; the height stays the row's own.
    EXPECT_EQ(first->height(), 40);
    // The second row starts on the very next pixel, so there is no gap between the rows.
    EXPECT_EQ(second->y(), first->geometry().bottom() + 1);
}

// The adaptive shell in its four surroundings.
TEST_F(DialogTest, TheAdaptiveShellSuitsTheLayout) {
    // In the wide sheet the child is centred in what the safe area leaves: (1280 - 560) / 2 = 360
    // and (800 - 34 - 660) / 2 = 53. In the narrow sheet it fills 480 by 888 - 34 = 854.
    const struct {
        QSizeF media;
        bool inSheet;
        QRect child;       // the child's geometry in the shell
        double glassRadius; // -1: no glass card
    } cases[] = {
        {{1280, 800}, true, QRect(360, 53, 560, 660), -1},  // centred above the bottom safe area
        {{480, 900}, true, QRect(0, 0, 480, 888 - 34), -1},
        {{1280, 800}, false, QRect(0, 0, 560, 300), 16},
        {{480, 900}, false, QRect(0, 0, 480, 900 - 34), 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 x %2 %3").arg(c.media.width()).arg(c.media.height()).arg(c.inSheet).toStdString());
        window->resize(c.media.toSize());
        // The navigator is fitted to the resized window by hand, before the media data and the
        // dialog that depend on it.
        navigator->setGeometry(window->rect());
        setMedia(c.media, QMarginsF(0, 0, 0, 34));
        QWidget* child = new Block(Qt::red, QSize(560, 300));
        QWidget* shell = nullptr;
        if (c.inSheet) {
            showNotesFormSheet(pageContent, [&] { return shell = notesAdaptiveDialog(child); });
        } else {
            navigator->push(new series::SeriesDialogRoute([&](SeriesRoute&) { return shell = notesAdaptiveDialog(child); }));
        }
        driver.advanceBy(400);
        ASSERT_TRUE(shell);
        auto glass = shell->findChild<GlassDialogContent*>();
        // A radius of 0 still expects a glass card, one with square corners; only -1 means there
        // is none.
        EXPECT_EQ(glass != nullptr, c.glassRadius >= 0);
        if (glass) {
            EXPECT_EQ(glass->radius(), c.glassRadius);
            // With a glass card only the size is compared, so the 0, 0 in those table rows is not
            // a position to keep.
            EXPECT_EQ(glass->geometry().size(), c.child.size());
        } else {
            EXPECT_EQ(child->geometry(), c.child);
        }
        navigator->removeRoute(navigator->top());
        turnEventLoop();
    }
}

// A widget outside every navigator has nowhere to show a sheet: the sheet is not built and
// ends at once without a result.
TEST(FormSheetOutsideANavigator, EndsAtOnceWithoutBuildingTheSheet) {
    // It has no parent, so a search upwards for a navigator finds nothing.
    QWidget loose;
    bool built = false;
    const QFuture<QVariant> shown = showNotesFormSheet(&loose, [&]() -> QWidget* {
        built = true;
        return new QWidget;
    });
    EXPECT_TRUE(shown.isFinished());
    EXPECT_FALSE(built);
    // The future holds one result, an invalid QVariant, rather than none. The count is asserted
    // first because result() needs a stored value to return.
    ASSERT_EQ(shown.resultCount(), 1);
    EXPECT_FALSE(shown.result().isValid());
}
