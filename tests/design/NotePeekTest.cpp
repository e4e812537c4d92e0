/*
 * Shows notebook previews above a navigator holding two routes and checks their loading, layout,
 * paging, dragging, closing and actions. The fixture builds the window and routes, and peek()
 * opens a preview and advances the driver past the opening animation, so a test starts with the
 * preview at rest. From there a test sends input, advances the driver by the length of the
 * animation expected, and looks at the state before and after. A closed preview is deleted later,
 * so flushDeletes() has to run before a guard pointer is expected to be null.
 */
#include "design/NotePeek.h"
#include "design/PageCover.h"

#include "model/Library.h"
#include "model/LibrarySummary.h"
#include "model/LocalStore.h"

#include "corvelle_ui/glass/SeriesBackdrop.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "support/TestSupport.h"

#include <QAccessible>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace notes {
namespace {

using testing_support::drainPostedEvents;
using testing_support::ManualAnimationDriver;

// Runs the deletions that removing asked for.
void flushDeletes() {
    // Posted events go first because handling them may ask for more deletions. Deferred deletes
    // are then sent by type, since Qt can otherwise hold them until control returns to an event
    // loop, which does not happen inside a test body.
    drainPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

NotebookPtr notebookOf(int pages) {
    QList<NotePagePtr> list;
    for (int i = 0; i < pages; ++i)
        list.append(std::make_shared<NotePage>());
    return std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
}

class NotePeekTest : public ::testing::Test {
protected:
    // The overlay is attached before the navigator is made. Two routes are pushed so that a back
    // action reaching the navigator would show up as a smaller route count. The second builder
    // stores its widget in page, which previews are opened from.
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        series::SeriesOverlay::attach(window.get());
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        navigator->push(new series::SeriesPageRoute([](series::SeriesRoute&) { return new QWidget; }));
        navigator->push(new series::SeriesPageRoute([this](series::SeriesRoute&) {
            page = new QWidget;
            return page.data();
        }));
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        // Lets the route transitions run out, so that they do not mix with the animations a test
        // measures.
        driver.advanceInSteps(400);
        ASSERT_TRUE(page);
    }
    // Deleting the window takes the navigator and pages with it; the events this leaves behind are
    // handled before the next test.
    void TearDown() override {
        window.reset();
        drainPostedEvents();
    }

    // Replaces remove, so after a second call the action of the earlier preview can no longer be
    // reached. The extra 20 ms carries the driver past the end of the opening. The reference
    // returned dies with the preview, which is why tests that close it keep a QPointer beside it.
    NotePeek& peek(NotebookPtr note, NotePeekOptions options = {}) {
        remove = showNotePeek(page, nullptr, std::move(note), [this](int index) { opened.append(index); },
                              std::move(options));
        NotePeek* shown = NotePeek::current();
        EXPECT_TRUE(shown);
        driver.advanceInSteps(NotePeek::kShowMs + 20);
        return *shown;
    }

    // Declared first and so destroyed last, after the window and the other members.
    ManualAnimationDriver driver;
    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    // Becomes null when the window deletes the page, unlike the plain navigator pointer.
    QPointer<QWidget> page;
    std::function<void()> remove;
    // Page indexes passed to the open callback, in order and counted from 0.
    QList<int> opened;
};

TEST_F(NotePeekTest, ANotebookWhoseContentCannotBeReadShowsTheFailurePanel) {
    QTemporaryDir dir;
    LocalStoreOptions options;
    const QString path = dir.path();
    options.supportFolder = [path] { return path; };
    Library library(LibraryOptions{.store = std::make_shared<LocalStore>(options)});
    // A summary record whose notebook file is not in the store.
    const NotebookPtr summary = Notebook::fromJson(librarySummary(notebookOf(2)->toJson()));
    ASSERT_TRUE(summary->summaryOnly());
    // Called directly because peek() passes no library, and this notebook needs one to look for
    // its content.
    remove = showNotePeek(page, &library, summary, [](int) {});
    NotePeek* shown = NotePeek::current();
    ASSERT_TRUE(shown);
    // Polled, because the failure is not expected to be known as soon as the preview is shown.
    EXPECT_TRUE(testing_support::waitUntil([&] { return shown->loadFailed(); }));
    // The summary still supplies the page count although the pages could not be read.
    EXPECT_EQ(shown->pageCount(), 2);
    remove();
    flushDeletes();
}

TEST_F(NotePeekTest, OnAWideScreenThePreviewAndActionsTakeTheirSizes) {
    // The actions are narrower than the preview: 443.76 is 0.86 of 516. In the 390 wide window the
    // side is 342, which is 48 less than the width.
    const NotePeekLayout layout = NotePeekLayout::compute(QSizeF(1280, 800), QMarginsF(), true);
    EXPECT_DOUBLE_EQ(layout.side, 516);
    EXPECT_DOUBLE_EQ(layout.actionsWidth, 443.76);
    EXPECT_DOUBLE_EQ(layout.actionsHeight, 260);
    EXPECT_DOUBLE_EQ(NotePeekLayout::compute(QSizeF(1280, 800), QMarginsF(), false).side, 528);
    EXPECT_DOUBLE_EQ(NotePeekLayout::compute(QSizeF(390, 844), QMarginsF(), true).side, 342);

    NotePeek& shown = peek(notebookOf(3));
    EXPECT_DOUBLE_EQ(shown.visibility(), 1);
    EXPECT_EQ(shown.previewRect().size(), QSizeF(516, 516));
    EXPECT_DOUBLE_EQ(shown.actionsRect().width(), 443.76);
    // The computed 260 is an upper bound; a panel with less content may be lower, but it still
    // starts 10 below the preview.
    EXPECT_LE(shown.actionsRect().height(), 260);
    EXPECT_DOUBLE_EQ(shown.actionsRect().top(), shown.previewRect().bottom() + 10);
}

TEST_F(NotePeekTest, AStartPageBeyondTheLastShowsTheLast) {
    // Index 7 of three pages is held to the last index, 2. The pill counts from 1, so it reads 3 /
    // 3.
    NotePeek& shown = peek(notebookOf(3), {.pageIndex = 7});
    EXPECT_EQ(shown.currentPage(), 2);
    EXPECT_EQ(shown.pillText(), QStringLiteral("3 / 3ページ"));
    shown.showPage(0);
    EXPECT_EQ(shown.pillText(), QStringLiteral("1 / 3ページ"));
    // Without swiping the start page stays.
    NotePeek& fixed = peek(notebookOf(3), {.pageIndex = 1, .swipePages = false});
    fixed.showPage(2);
    EXPECT_EQ(fixed.currentPage(), 1);
}

TEST_F(NotePeekTest, WhatLiesBeneathIsHiddenFromAccessibilityWhileThePeekIsShown) {
    // Hidden means both marked invisible and without children, so a screen reader cannot reach the
    // content by walking down the tree. A widget with no accessible interface counts as not
    // hidden.
    auto hidden = [](QWidget* widget) {
        QAccessibleInterface* interface = QAccessible::queryAccessibleInterface(widget);
        return interface && interface->state().invisible && interface->childCount() == 0;
    };
    ASSERT_FALSE(hidden(navigator));
    NotePeek& shown = peek(notebookOf(2));
    EXPECT_TRUE(hidden(navigator));
    EXPECT_FALSE(hidden(&shown));
    QAccessibleInterface* own = QAccessible::queryAccessibleInterface(&shown);
    ASSERT_TRUE(own);
    EXPECT_EQ(own->text(QAccessible::Name), QStringLiteral("ノートのプレビュー"));
    EXPECT_GT(own->childCount(), 0);
    remove();
    flushDeletes();
    EXPECT_FALSE(hidden(navigator));
}

TEST_F(NotePeekTest, ASwipeSlidesThePagesAndTheTurnedPageSettlesAfterTheSlide) {
    NotePeek& shown = peek(notebookOf(3));
    QWidget* layer = shown.inputLayer();
    const QPoint from = layer->rect().center();
    QTest::mousePress(layer, Qt::LeftButton, {}, from);
    for (int i = 1; i <= 6; ++i) {
        // The move is built by hand so that it carries the left button as held, with NoButton as
        // the button that changed. Six steps of 20 to the left add up to -120, and the release
        // comes at the same point, adding no travel.
        QMouseEvent move(QEvent::MouseMove, QPointF(from - QPoint(20 * i, 0)),
                         layer->mapToGlobal(QPointF(from - QPoint(20 * i, 0))), Qt::NoButton, Qt::LeftButton, {});
        QCoreApplication::sendEvent(layer, &move);
    }
    // The page follows the finger; the next one comes in beside it.
    EXPECT_EQ(shown.cover()->x(), -120);
    EXPECT_EQ(shown.currentPage(), 0);
    QTest::mouseRelease(layer, Qt::LeftButton, {}, from - QPoint(120, 0));
    EXPECT_TRUE(shown.sliding());
    EXPECT_EQ(shown.currentPage(), 0) << "the page turns once it has slid out";
    // When the slide ends the index goes from 0 to 1 and the cover returns to x = 0, now standing
    // for the new page.
    driver.advanceInSteps(NotePeek::kSlideMs + 20);
    EXPECT_FALSE(shown.sliding());
    EXPECT_EQ(shown.currentPage(), 1);
    EXPECT_EQ(shown.cover()->x(), 0);
    EXPECT_EQ(shown.pillText(), QStringLiteral("2 / 3ページ"));

    // A short slide springs back.
    QTest::mousePress(layer, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, QPointF(from + QPoint(20, 0)), layer->mapToGlobal(QPointF(from + QPoint(20, 0))),
                     Qt::NoButton, Qt::LeftButton, {});
    QCoreApplication::sendEvent(layer, &move);
    // A real pause, so the drag is slow as well as short when released. Page 0 lies in that
    // direction, so staying on page 1 means the slide sprang back and did not merely meet an end.
    QTest::qWait(200);
    QTest::mouseRelease(layer, Qt::LeftButton, {}, from + QPoint(20, 0));
    driver.advanceInSteps(NotePeek::kSlideMs + 20);
    EXPECT_EQ(shown.currentPage(), 1);
    EXPECT_EQ(shown.cover()->x(), 0);
}

TEST_F(NotePeekTest, TheActionsPanelBlursWhatLiesBeneathIt) {
    NotePeek& shown = peek(notebookOf(1));
    QWidget* panel = shown.findChild<QWidget*>(QStringLiteral("note-peek-actions"));
    ASSERT_TRUE(panel);
    auto* backdrop = panel->findChild<series::SeriesBackdrop*>();
    ASSERT_TRUE(backdrop);
    // Only the presence of blur and tint is fixed here, not their strength.
    EXPECT_GT(backdrop->sigma(), 0);
    EXPECT_NE(backdrop->tint().style(), Qt::NoBrush);
}

TEST_F(NotePeekTest, ADownwardDragClosesOnlyWhenFarOrFast) {
    struct Case {
        double distance;
        double speed;
        bool closes;
    };
    // Distance alone closes at 100 but not at 60. Speed closes at 900 after 30, yet 2000 after
    // only 15 does not, so a fast release also needs some travel. An upward drag stays open
    // however far and fast it is.
    const QList<Case> cases{{60, 100, false}, {30, 900, true}, {15, 2000, false},
                            {100, 0, true},   {-150, -3000, false}};
    for (const Case& c : cases) {
        NotePeek& shown = peek(notebookOf(2));
        QPointer<NotePeek> guard(&shown);
        shown.beginDrag();
        // Updates are increments that add up: 30 and 30 give an offset of 60.
        shown.updateDrag(c.distance / 2);
        shown.updateDrag(c.distance / 2);
        EXPECT_DOUBLE_EQ(shown.dragOffset(), c.distance);
        shown.endDrag(c.speed);
        EXPECT_EQ(shown.dismissing(), c.closes) << c.distance << " at " << c.speed;
        // One span serves both outcomes: by its end a closing preview must be ready for deletion
        // and a staying one must be back at offset 0.
        driver.advanceInSteps(NotePeek::kSpringMs + 20);
        flushDeletes();
        if (c.closes) {
            EXPECT_FALSE(guard) << c.distance;
        } else {
            ASSERT_TRUE(guard);
            EXPECT_DOUBLE_EQ(shown.dragOffset(), 0);
            EXPECT_FALSE(shown.dragging());
            // A preview that stayed is taken away before the next case opens its own.
            remove();
        }
    }
}

TEST_F(NotePeekTest, TheBackActionClosesOnlyThePeek) {
    NotePeek& shown = peek(notebookOf(2));
    QPointer<NotePeek> guard(&shown);
    EXPECT_TRUE(navigator->maybePop());
    EXPECT_TRUE(shown.dismissing());
    driver.advanceInSteps(NotePeek::kHideMs + 20);
    flushDeletes();
    EXPECT_FALSE(guard);
    // Both routes are still there, so the preview used up the back action and the page beneath did
    // not see it.
    EXPECT_EQ(navigator->routes().size(), 2);
    EXPECT_TRUE(opened.isEmpty());
}

TEST_F(NotePeekTest, WithoutOpeningTheRowReadsReadOnlyAndTheTapDoesNothing) {
    NotePeek& shown = peek(notebookOf(2), {.canOpen = false});
    ASSERT_TRUE(shown.actionsContent());
    EXPECT_FALSE(shown.actionsContent()->isEnabled());
    EXPECT_EQ(shown.actionsContent()->accessibleName(), QStringLiteral("閲覧のみ"));
    // With no position given, QTest clicks the centre of the layer.
    QTest::mouseClick(shown.inputLayer(), Qt::LeftButton);
    EXPECT_FALSE(shown.dismissing());

    // With opening, a tap on the preview closes and then opens the page shown.
    remove();
    NotePeek& open = peek(notebookOf(3), {.pageIndex = 1});
    EXPECT_EQ(open.actionsContent()->accessibleName(), QStringLiteral("開く"));
    QTest::mouseClick(open.inputLayer(), Qt::LeftButton);
    EXPECT_TRUE(open.dismissing());
    // The page is reported only after the closing animation, so nothing is recorded yet although
    // dismissal has begun.
    EXPECT_TRUE(opened.isEmpty());
    driver.advanceInSteps(NotePeek::kHideMs + 20);
    EXPECT_EQ(opened, QList<int>{1});
}

TEST_F(NotePeekTest, ACustomActionRunsAfterTheClosingAnimation) {
    bool ran = false;
    NotePeekOptions options;
    options.actionsBuilder = [&ran](int page, NotePeekDismissThen dismissThen) -> QWidget* {
        auto* button = new QPushButton(QStringLiteral("分割する %1").arg(page));
        // dismissThen is captured by value because the click comes after the builder has returned.
        // The function handed to it must wait for the preview to close.
        QObject::connect(button, &QPushButton::clicked, [dismissThen, &ran] { dismissThen([&ran] { ran = true; }); });
        return button;
    };
    NotePeek& shown = peek(notebookOf(2), options);
    QPointer<NotePeek> guard(&shown);
    auto* button = qobject_cast<QPushButton*>(shown.actionsContent());
    ASSERT_TRUE(button);
    button->click();
    EXPECT_TRUE(shown.dismissing());
    // Stops partway through the closing to show that the action has not run early; the next
    // advance goes past the end.
    driver.advanceBy(100);
    EXPECT_FALSE(ran);
    driver.advanceInSteps(NotePeek::kHideMs);
    EXPECT_TRUE(ran);
    flushDeletes();
    EXPECT_FALSE(guard);
}

TEST_F(NotePeekTest, AChoicePanelRunsTheChoiceForTheShownPageAfterClosing) {
    QList<std::pair<int, QString>> chosen;
    NotePeekOptions options;
    options.pageIndex = 1;
    options.actionsBuilder = notePeekChoiceActions(
        [](int) {
            // The label is what the row shows, while the value is what the callback receives.
            QList<series::SeriesChoiceOption> rows(2);
            rows[0].value = QStringLiteral("split");
            rows[0].label = series::SeriesView::text(QStringLiteral("分割する"));
            rows[1].value = QStringLiteral("open");
            rows[1].label = series::SeriesView::text(QStringLiteral("ノートを開く"));
            return rows;
        },
        [&chosen](int page, const QVariant& value) { chosen.append({page, value.toString()}); });
    NotePeek& shown = peek(notebookOf(3), options);
    auto* list = qobject_cast<NotesGlassChoices*>(shown.actionsContent());
    ASSERT_TRUE(list);
    EXPECT_EQ(list->options().size(), 2);
    // This 1 is the row index, which selects "open". The 1 in the expected pair is the page and
    // comes from pageIndex.
    list->choose(1);
    EXPECT_TRUE(shown.dismissing());
    EXPECT_TRUE(chosen.isEmpty());
    driver.advanceInSteps(NotePeek::kHideMs + 20);
    EXPECT_EQ(chosen, (QList<std::pair<int, QString>>{{1, QStringLiteral("open")}}));
}

TEST_F(NotePeekTest, TheRemoveActionWorksOnce) {
    NotePeek& shown = peek(notebookOf(2));
    QPointer<NotePeek> guard(&shown);
    remove();
    EXPECT_TRUE(shown.removed());
    // The second call falls between removal and deletion, and the third comes after the object is
    // gone. Both must do nothing, so the action may be kept and called at any time.
    remove();
    flushDeletes();
    EXPECT_FALSE(guard);
    remove();
    // The history entry went with it: back pops the page.
    EXPECT_TRUE(navigator->maybePop());
    driver.advanceInSteps(400);
    EXPECT_EQ(navigator->routes().size(), 1);
}

}  // namespace
}  // namespace notes
