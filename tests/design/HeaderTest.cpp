/*
 * Checks how sheet, popover and card headers take their look, size and buttons from what surrounds
 * them: scroll offset, theme, media size, text scale, and an enclosing form sheet or tool popover.
 * A test provides these values on an ancestor widget, builds a header below it and reads back its
 * accessors, its geometry or its rendered pixels. The table-driven tests share one window, so
 * those that build widgets per case delete them before the next case. The drag test instead plays
 * a scripted touch on a header action and watches whether the surface around it moves.
 */
#include "design/NotesCardHeader.h"
#include "design/NotesFormSheetScope.h"
#include "design/NotesFrostedHeader.h"
#include "design/NotesPopoverHeader.h"
#include "design/NotesSheetAction.h"
#include "design/NotesSheetConfirm.h"
#include "design/NotesSheetDrag.h"
#include "design/NotesSheetTitle.h"
#include "design/NotesStandardSheetHeader.h"
#include "design/NotesToolPopover.h"

#include "corvelle_ui/context/HeaderScroll.h"
#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/controls/SeriesGlassIconButton.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesSheetHeader.h"
#include "corvelle_ui/glass/BackdropScheduler.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QAccessible>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace notes;
using series::SeriesGlassIconButton;
using series::SeriesGlyph;

namespace {

using testing_support::turnEventLoop;

// A shown window; what a test builds goes inside `root`.
class Window : public ::testing::Test {
protected:
    // The window stays hidden here, so a test can build before or after calling show(). The root
    // is 400 by 700 and sits in no layout; the widths and edges that the tests expect are worked
    // out from that 400.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(400, 700);
        root = new QWidget(window.get());
        root->setGeometry(window->rect());
    }
    // Resetting the window deletes the root and the widgets below it. The event loop turns
    // afterwards so that events still queued get their chance here and not in the next test.
    void TearDown() override {
        window.reset();
        turnEventLoop();
    }
    // A failed ASSERT returns from this function alone; the calling test goes on with the failure
    // recorded. Calling it again for a window already on screen is fine, which the test that calls
    // it inside a loop relies on.
    void show() {
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }
    // Makes the root carry media of the given size and text scale.
    void setMedia(QSizeF size, double textScale = 1) {
        // The media sits on the root, so headers anywhere below can find it. A second call
        // replaces the values, and headers that already exist are expected to follow.
        series::SeriesMedia media;
        media.size = size;
        media.textScale = textScale;
        series::SeriesScope<series::SeriesMedia>::provide(root, media);
    }

    // Owns the root and, through Qt's parent links, whatever a test places under it.
    std::unique_ptr<QWidget> window;
    QWidget* root = nullptr;
};

// The button comes back without a parent. The header it is handed to has to adopt it: the tests
// map the button's position to the header, and mapTo() needs an ancestor.
QWidget* glassButton(const QString& glyph) { return new SeriesGlassIconButton(new SeriesGlyph(glyph)); }

// A column of 200 dark rows in a scroll area under a frosted header, in a scroll surface.
struct ScrolledSheet {
    NotesSheetScrollSurface* surface = nullptr;
    QScrollArea* area = nullptr;
    NotesFrostedHeader* header = nullptr;

    // The area and the header are siblings in the content. The header is made second, so it stacks
    // above the area, which fills the full height and runs underneath it. The content goes into
    // the surface last, when it is complete.
    explicit ScrolledSheet(QWidget* parent) {
        surface = new NotesSheetScrollSurface(parent);
        surface->setGeometry(parent->rect());
        auto* content = new QWidget;
        area = new QScrollArea(content);
        area->setFrameShape(QFrame::NoFrame);
        area->setGeometry(0, 0, parent->width(), parent->height());
        auto* rows = new QWidget;
        // 200 rows of 40 make 8000 pixels in a viewport of about 700, so the largest offset a test
        // asks for, 300, is well within the scroll range.
        rows->setFixedSize(parent->width(), 200 * 40);
        // A plain child widget paints its palette's window colour only with this set; without it
        // there would be no dark content for the header to show.
        rows->setAutoFillBackground(true);
        QPalette palette = rows->palette();
        palette.setColor(QPalette::Window, QColor(20, 20, 20));
        rows->setPalette(palette);
        area->setWidget(rows);
        auto* box = new QWidget;
        box->setFixedHeight(72);
        header = new NotesFrostedHeader(box, content);
        header->setGeometry(0, 0, parent->width(), 72);
        surface->setChild(content);
    }
    // The bar clamps the value to its range, so the tests show the window first and scroll once
    // the area has been laid out.
    void scrollTo(int offset) { area->verticalScrollBar()->setValue(offset); }
};

}  // namespace

using HeaderTest = Window;

// The frost follows the sheet's scroll: opaque sheet colour at rest, the content showing
// through from 24 pixels on.
TEST_F(HeaderTest, TheFrostFollowsTheScrollOfTheSheet) {
    struct Case {
        int offset;
        double fraction;
        double tintAlpha;
        double sigma;
    };
    // The fraction is the offset divided by 24 and capped at 1. Tint alpha falls with it from 1 to
    // 0.38 and sigma rises from 0 to 9: at offset 6 the fraction is 0.25, the alpha 1 - 0.25 *
    // 0.62 = 0.845 and the sigma 0.25 * 9 = 2.25.
    const Case cases[] = {{0, 0, 1, 0}, {6, 0.25, 0.845, 2.25}, {12, 0.5, 0.69, 4.5}, {24, 1, 0.38, 9}, {300, 1, 0.38, 9}};
    ScrolledSheet sheet(root);
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        sheet.scrollTo(c.offset);
        EXPECT_DOUBLE_EQ(sheet.header->fraction(), c.fraction);
        // The alpha is rounded to the nearest step, not cut off: 0.69 * 255 = 175.95 must give
        // 176.
        EXPECT_EQ(sheet.header->tint().alpha(), int(std::lround(c.tintAlpha * 255)));
        EXPECT_NEAR(sheet.header->blurSigma(), c.sigma, 1e-9);
    }
}

TEST_F(HeaderTest, AFrostedHeaderOutsideAScrollSurfaceIsOpaqueAndUnblurred) {
    // The header is a direct child of the root, with no scroll surface among its ancestors to
    // report an offset, so it has to stay in the state of offset 0.
    auto* header = new NotesFrostedHeader(new QLabel(QStringLiteral("見出し")), root);
    header->setGeometry(0, 0, 400, 72);
    show();
    EXPECT_EQ(header->fraction(), 0);
    EXPECT_EQ(header->tint(), QColor(Qt::white));
    EXPECT_EQ(header->blurSigma(), 0);

    // The theme arrives after the header was built and shown. The tint must therefore come from
    // the current theme, not from a colour kept since construction.
    series::SeriesTheme::install(root, series::Theme::fromScheme(series::ColorScheme::fromSeed(0xFF3E5D83, series::Brightness::Dark)));
    EXPECT_EQ(header->tint(), QColor(Qt::black));
}

// In a tool popover the card beneath is the header's surface, in either theme: the header
// adds no tint and the card's colour shows through it.
TEST_F(HeaderTest, AFrostedHeaderInAToolPopoverLetsTheCardShowThrough) {
    struct Case {
        series::Brightness brightness;
        QColor card;
    } cases[] = {{series::Brightness::Light, QColor(0xF0, 0xF1, 0xF5)},
                 {series::Brightness::Dark, QColor(0x2C, 0x2C, 0x2E)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.brightness));
        series::SeriesTheme::install(
            root, series::Theme::fromScheme(series::ColorScheme::fromSeed(0xFF3E5D83, c.brightness)));
        auto* card = new QWidget(root);
        card->setGeometry(root->rect());
        // The card has to paint its own colour, since that is what the pixel check looks for
        // behind the header.
        card->setAutoFillBackground(true);
        QPalette palette = card->palette();
        palette.setColor(QPalette::Window, c.card);
        card->setPalette(palette);
        auto* content = new QWidget(card);
        content->setGeometry(card->rect());
        // The mark goes on the header's parent before the header is built, so the header finds it
        // among its ancestors from the start.
        NotesToolPopover::mark(content);
        auto* header = new NotesFrostedHeader(new QLabel(QStringLiteral("見出し")), content);
        header->setGeometry(0, 0, 400, 72);
        show();
        // With an alpha of 0 nothing is mixed in, so the pixel at (390, 36), near the right edge
        // and halfway down the 72-pixel header, must equal the card's colour exactly.
        EXPECT_EQ(header->tint().alpha(), 0);
        // Beside the title.
        EXPECT_EQ(QColor(testing_support::renderToImage(card).pixel(390, 36)), c.card);
        delete card;
    }
}

// Scrolled content shows through the header; at rest the header hides it.
TEST_F(HeaderTest, ScrolledContentShowsThroughTheHeader) {
    ScrolledSheet sheet(root);
    show();
    const auto centre = [&] {
        // Pending backdrop work is finished before the header is rendered; otherwise the image
        // could still show the content from before the scroll.
        series::BackdropScheduler::instance().flush();
        return QColor(testing_support::renderToImage(sheet.header).pixel(200, 36));
    };
    EXPECT_EQ(centre(), QColor(Qt::white));
    sheet.scrollTo(100);
    // Offset 100 is past 24, so white at alpha 0.38 lies over rows of grey 20: about 0.38 * 255 +
    // 0.62 * 20 = 109. The bound of 200 is loose enough for small differences in drawing and still
    // far from the white seen at rest.
    EXPECT_LT(centre().lightness(), 200);
}

TEST_F(HeaderTest, TheTopCornersAreRoundedOnlyInAPhoneFormSheet) {
    struct Case {
        bool inSheet;
        QSizeF screen;
        bool rounded;
    };
    // Both conditions are needed: the 390-wide screen rounds the corners inside a form sheet, but
    // neither the 1024-wide screen in a sheet nor the same phone size without one does.
    const Case cases[] = {{true, {390, 844}, true}, {true, {1024, 768}, false}, {false, {390, 844}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("sheet %1, %2 wide").arg(c.inSheet).arg(c.screen.width()).toStdString());
        setMedia(c.screen);
        auto* sheet = new QWidget(root);
        // The scope is provided with no value, and the header still counts as inside a form sheet:
        // being in the scope is what matters.
        if (c.inSheet)
            NotesFormSheetScope::provide(sheet, std::nullopt);
        auto* header = new NotesFrostedHeader(nullptr, sheet);
        header->resize(390, 72);
        EXPECT_EQ(header->roundedTop(), c.rounded);
        // The point (2, 2) lies in the part of the corner that rounding cuts away. The point (2,
        // 70), just above the bottom left corner, must stay inside, which shows that the bottom is
        // left square.
        EXPECT_EQ(header->clipPath().contains(QPointF(2, 2)), !c.rounded);
        EXPECT_TRUE(header->clipPath().contains(QPointF(2, 70)));
        delete sheet;
    }
}

// A close button always sits on the right; other controls stay where they were given.
TEST_F(HeaderTest, AStandardHeaderPutsACloseButtonOnTheRight) {
    struct Case {
        const char* leading;
        const char* trailing;
        bool closeMovesRight;
    };
    // The glyph's name marks a close button, under either spelling, and the button moves only if
    // the trailing slot is free. In the last case check_rounded holds that slot, so the close
    // button stays on the left.
    const Case cases[] = {
        {"close", nullptr, true},
        {"close_rounded", nullptr, true},
        {"arrow_back", nullptr, false},
        {"close", "check_rounded", false},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leading);
        QWidget* leading = glassButton(QString::fromLatin1(c.leading));
        QWidget* trailing = c.trailing ? glassButton(QString::fromLatin1(c.trailing)) : nullptr;
        auto* header = new NotesStandardSheetHeader(notesSheetTitle(QStringLiteral("設定")), leading, trailing, root);
        header->setGeometry(0, 0, 400, 72);
        // A widget added to a window that is already visible stays hidden until it is shown
        // itself. Showing it here gets it laid out before positions are read.
        header->show();
        EXPECT_EQ(header->height(), 72);
        if (c.closeMovesRight) {
            EXPECT_EQ(header->leading(), nullptr);
            EXPECT_EQ(header->trailing(), leading);
            const QRect r(leading->mapTo(header, QPoint()), leading->size());
            // QRect::right() is the last pixel inside, one less than left plus width, hence the
            // added 1.
            EXPECT_EQ(r.right() + 1, 400 - NotesStandardSheetHeader::kEdge);
        } else {
            EXPECT_EQ(header->leading(), leading);
            EXPECT_EQ(leading->mapTo(header, QPoint()).x(), NotesStandardSheetHeader::kEdge);
        }
        const QRect title(header->title()->mapTo(header, QPoint()), header->title()->size());
        // The title keeps 56 pixels free on both sides, 400 - 2 * 56 = 288 wide, whichever side
        // holds a button, so it stays centred.
        EXPECT_EQ(title.left(), 56);
        EXPECT_EQ(title.width(), 400 - 112);
        delete header;
    }
}

TEST_F(HeaderTest, SheetTitlesTakeTheTextOfAView) {
    struct Case {
        QWidget* view;
        QString text;
    };
    QLabel plain(QStringLiteral("用紙"));
    QLabel rich(QStringLiteral("<b>太字</b>の題"));
    QWidget other;
    // Markup is reduced to its plain text. A widget that is no label still gives a title object,
    // with empty text, so the caller has no null to handle.
    const Case cases[] = {{&plain, QStringLiteral("用紙")}, {&rich, QStringLiteral("太字の題")}, {&other, QString()}};
    for (const Case& c : cases) {
        // The title is made without a parent, so the test has to delete it; the views stay on the
        // stack.
        std::unique_ptr<series::SeriesHeaderTitle> title(notesSheetTitle(c.view));
        EXPECT_EQ(title->text(), c.text);
        EXPECT_EQ(title->pixelSize(), 18);
        EXPECT_EQ(title->weight(), 600);
        EXPECT_EQ(title->maxLines(), 1);
    }
}

// Large text makes the compact header taller and lets a long title wrap.
TEST_F(HeaderTest, APopoverHeaderGrowsWithTheTextScale) {
    struct Case {
        double scale;
        int height;
        int lines;
    };
    // The switch lies above 1.25 and no higher than 1.3. From there the row goes from 52 to 64
    // pixels and allows a second line.
    const Case cases[] = {{1.0, 52, 1}, {1.25, 52, 1}, {1.3, 64, 2}, {1.5, 64, 2}};
    // At 17 pixels a character these 34 need about 578 pixels, more than the 400 there are. The
    // title is thus too long for one line even at scale 1, and the line count shows the limit in
    // force rather than the length of the text.
    const QString longTitle = QStringLiteral("とても長い見出しのテキストが二行にわたって表示される場合の確認用の題");
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scale);
        setMedia(QSizeF(400, 700), c.scale);
        auto* header = new NotesPopoverHeader(longTitle, [] {}, QStringLiteral("閉じる"), nullptr, 17, root);
        header->setGeometry(0, 0, 400, header->height());
        header->show();
        EXPECT_EQ(header->form(), NotesPopoverHeader::Form::Compact);
        EXPECT_EQ(header->height(), c.height);
        // The text scales without steps, unlike the height: at 1.25 it is already 21.25 pixels in
        // a row that is still 52 high.
        EXPECT_DOUBLE_EQ(header->titleView()->pixelSize(), 17 * c.scale);
        EXPECT_EQ(header->titleView()->lineCount(), c.lines);
        delete header;
    }
}

TEST_F(HeaderTest, APopoverHeaderFollowsTheTextScaleWhenItChanges) {
    setMedia(QSizeF(400, 700), 1.0);
    auto* header = new NotesPopoverHeader(QStringLiteral("ペン"), {}, {}, nullptr, 17, root);
    show();
    EXPECT_EQ(header->height(), 52);
    // The header exists and is on screen by now, so it must notice the new media and resize itself
    // to the height that a header built at this scale would have.
    setMedia(QSizeF(400, 700), 1.5);
    EXPECT_EQ(header->height(), 64);
}

// Where a popover or card header lies decides its form and whether it has a close button.
TEST_F(HeaderTest, PopoverAndCardHeadersFollowTheirSurroundings) {
    enum class Place { Nowhere, FormSheet, ToolPopover, PopoverInSheet };
    struct Case {
        Place place;
        NotesPopoverHeader::Form popoverForm;
        bool popoverClose;
        NotesCardHeader::Form cardForm;
        bool cardClose;
    };
    using PF = NotesPopoverHeader::Form;
    using CF = NotesCardHeader::Form;
    // The innermost surroundings win: a tool popover inside a form sheet gives the same result as
    // a tool popover alone. Tool popovers are also the places without a close button. The two
    // headers name their forms differently, so a form sheet means Standard for one and Popover for
    // the other.
    const Case cases[] = {
        {Place::Nowhere, PF::Compact, true, CF::Sheet, true},
        {Place::FormSheet, PF::Standard, true, CF::Popover, true},
        {Place::ToolPopover, PF::Compact, false, CF::Popover, false},
        {Place::PopoverInSheet, PF::Compact, false, CF::Popover, false},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.place));
        // Every case gets a new widget for its scope and mark, so that neither reaches the next
        // case.
        auto* place = new QWidget(root);
        place->setGeometry(root->rect());
        place->show();
        if (c.place == Place::FormSheet || c.place == Place::PopoverInSheet)
            NotesFormSheetScope::provide(place, std::nullopt);
        QWidget* host = place;
        if (c.place == Place::ToolPopover || c.place == Place::PopoverInSheet) {
            // The mark goes on a child of the place, so in PopoverInSheet the headers have the
            // popover as the nearer ancestor and the sheet's scope further out.
            host = new QWidget(place);
            NotesToolPopover::mark(host);
        }
        int closed = 0;
        auto* popover = new NotesPopoverHeader(QStringLiteral("消しゴム"), [&] { ++closed; }, QStringLiteral("閉じる"),
                                               nullptr, 17, host);
        EXPECT_EQ(popover->form(), c.popoverForm);
        EXPECT_EQ(popover->closeButton() != nullptr, c.popoverClose);
        if (c.popoverForm == PF::Standard) {
            EXPECT_EQ(popover->height(), 72);
            // In the standard form the header wraps a standard sheet header, and its close button
            // is the one in that header's trailing slot.
            EXPECT_EQ(popover->standard()->trailing(), popover->closeButton());
        }
        if (c.popoverForm == PF::Compact && c.popoverClose) {
            popover->setGeometry(0, 0, 400, popover->height());
            popover->show();
            QWidget* close = popover->closeButton();
            // The compact close button ends flush with the header's right edge, without the edge
            // margin of the standard header, and takes at least 44 by 44 pixels.
            EXPECT_EQ(close->mapTo(popover, QPoint()).x() + close->width(), 400);
            EXPECT_GE(close->width(), 44);
            EXPECT_GE(close->height(), 44);
        }
        auto* card = new NotesCardHeader(QStringLiteral("ペンの設定"), [] {}, QStringLiteral("設定を閉じる"), host);
        EXPECT_EQ(card->form(), c.cardForm);
        EXPECT_EQ(card->closeButton() != nullptr, c.cardClose);
        if (c.cardForm == CF::Sheet) {
            EXPECT_TRUE(card->sheetHeader()->showsHandle());
            EXPECT_EQ(card->sheetHeader()->title()->property("seriesRole").toString(), QStringLiteral("title"));
            // The tooltip is read from the widget if it is set there and otherwise from the glass
            // button's options, so either way of carrying it passes.
            EXPECT_EQ(card->closeButton()->toolTip().isEmpty() ? qobject_cast<SeriesGlassIconButton*>(card->closeButton())->options().tooltip
                                                                : card->closeButton()->toolTip(),
                      QStringLiteral("設定を閉じる"));
        }
        delete place;
    }
}

// A header moved into a form sheet after it was built takes the sheet's form.
TEST_F(HeaderTest, AHeaderMovedIntoASheetChangesItsForm) {
    auto* header = new NotesPopoverHeader(QStringLiteral("レイヤー"), [] {}, QStringLiteral("閉じる"), nullptr, 17, root);
    EXPECT_EQ(header->form(), NotesPopoverHeader::Form::Compact);
    auto* sheet = new QWidget(root);
    NotesFormSheetScope::provide(sheet, std::nullopt);
    // No event loop turn follows, so the new form has to be in place as soon as setParent()
    // returns or the form is next asked for.
    header->setParent(sheet);
    EXPECT_EQ(header->form(), NotesPopoverHeader::Form::Standard);
    EXPECT_NE(header->closeButton(), nullptr);
}

TEST_F(HeaderTest, TheKitSheetHeaderSizesItsRowByItsControls) {
    struct Case {
        bool title;
        bool trailing;
        bool handle;
        int height;
        int padding;
    };
    // The row is 48 high without buttons and 72 with one, and the handle adds 22 on top. Without a
    // title there is no row at all, so the last case is 22 high despite its trailing button.
    const Case cases[] = {
        {true, false, false, 48, 52}, {true, true, false, 72, 72}, {true, false, true, 22 + 48, 52},
        {true, true, true, 22 + 72, 72}, {false, true, true, 22, 0},
    };
    show();
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("title %1 trailing %2 handle %3").arg(c.title).arg(c.trailing).arg(c.handle).toStdString());
        auto* trailing = c.trailing ? glassButton(QStringLiteral("close")) : nullptr;
        auto* header = c.title ? series::SeriesSheetHeader::withTitle(QStringLiteral("ペン"), nullptr, trailing, c.handle, root)
                               : new series::SeriesSheetHeader(nullptr, nullptr, trailing, c.handle, root);
        header->setGeometry(0, 0, 400, header->height());
        header->show();
        EXPECT_EQ(header->height(), c.height);
        if (c.title) {
            const QRect title(header->title()->mapTo(header, QPoint()), header->title()->size());
            // The padding comes on top of an outer margin of 8 and is the same on both sides even
            // if only the right one has a button. With a trailing button the title runs from 80 to
            // 320 and so stays centred.
            EXPECT_EQ(title.left(), 8 + c.padding);
            EXPECT_EQ(title.right() + 1, 400 - 8 - c.padding);
            auto* label = qobject_cast<series::SeriesHeaderTitle*>(header->title());
            EXPECT_EQ(label->pixelSize(), 17);
            EXPECT_EQ(qAlpha(label->resolvedColor()), int(std::lround(0.72 * 255)));
        }
        // Without a title the height covers just the handle, so the button's place is checked only
        // alongside a title.
        if (c.trailing && c.title) {
            EXPECT_EQ(trailing->mapTo(header, QPoint()).x() + trailing->width(), 400 - 8);
        }
        if (c.handle) {
            // The bar is centred in the 400-pixel width: (400 - 38) / 2 = 181.
            EXPECT_EQ(header->handle()->barRect(), QRectF(181, 10, 38, 4));
            EXPECT_EQ(header->handle()->objectName(), QStringLiteral("series-sheet-handle"));
        }
        delete header;
    }
}

TEST_F(HeaderTest, AConfirmWithoutAnActionIsADisabledButton) {
    struct Case {
        bool action;
    };
    for (const Case c : {Case{false}, Case{true}}) {
        int confirmed = 0;
        // Without an action the control receives an empty std::function, and that alone makes it
        // disabled.
        auto* confirm = new NotesSheetConfirm(c.action ? std::function<void()>([&] { ++confirmed; }) : nullptr,
                                              QStringLiteral("決定"), QStringLiteral("create-submit"), root);
        EXPECT_EQ(confirm->size(), QSize(64, 64));
        EXPECT_EQ(confirm->isEnabled(), c.action);
        EXPECT_EQ(confirm->button()->objectName(), QStringLiteral("create-submit"));
        EXPECT_EQ(confirm->button()->size(), QSize(50, 50));
        // The outer control is queried, not the button inside it: role, name and disabled state
        // must all be found on the control itself.
        QAccessibleInterface* a11y = QAccessible::queryAccessibleInterface(confirm);
        ASSERT_NE(a11y, nullptr);
        EXPECT_EQ(a11y->role(), QAccessible::Button);
        EXPECT_EQ(a11y->text(QAccessible::Name), QStringLiteral("決定"));
        EXPECT_EQ(a11y->state().disabled, !c.action);
        // Called directly, past the enabled state. With no action it has to do nothing, since
        // invoking an empty std::function throws.
        confirm->confirm();
        EXPECT_EQ(confirmed, c.action ? 1 : 0);
        delete confirm;
    }
}

// A drag that starts on an enabled header action never moves the sheet; on a disabled
// one the header drags as anywhere else.
TEST_F(HeaderTest, AnEnabledActionKeepsItsDragsFromTheSheet) {
    for (const bool enabled : {true, false}) {
        SCOPED_TRACE(enabled);
        auto* surface = new NotesSheetDragSurface(root);
        surface->setGeometry(root->rect());
        auto* content = new QWidget;
        surface->setChild(content);
        auto* button = new QLabel(QStringLiteral("保存"));
        button->setFixedSize(80, 40);
        auto* action = new NotesSheetAction(button, enabled);
        auto* header = new NotesStandardSheetHeader(notesSheetTitle(QStringLiteral("ペン")), nullptr, action, content);
        header->setGeometry(0, 0, 400, 72);
        show();
        surface->show();
        // The header and its action need their final positions before the script aims at them.
        turnEventLoop();
        using Kind = series::testing::PointerScript::Kind;
        series::testing::PointerScript script(action, series::testing::PointerScript::Route::Window);
        // The middle of the 80 by 40 button, so the press clearly lands on the action.
        const QPointF start(40, 20);
        script.press(Kind::Touch, start);
        // Six moves of 10 pixels, 16 milliseconds apart, make a steady downward drag of 60 pixels
        // instead of one jump.
        for (int i = 1; i <= 6; ++i) {
            script.wait(16);
            script.moveTo(Kind::Touch, start + QPointF(0, 10 * i));
        }
        // The offset is read while the finger is still down, before the release can change it.
        EXPECT_EQ(surface->offset() > 0, !enabled);
        script.release(Kind::Touch, start + QPointF(0, 60));
        delete surface;
    }
}
