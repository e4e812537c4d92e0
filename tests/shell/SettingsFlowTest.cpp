// The settings sheet's own stack: pages pushed into the same sheet, back steps, the held
// header, pages opened outside any flow, and the sliding sections.

#include "PageWindow.h"

#include "corvelle_ui/motion/SeriesMotion.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotesFlowHeader.h"
#include "design/NotesFormSheet.h"
#include "design/NotesIcon.h"
#include "shell/SettingsFlow.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>
#include <QGraphicsOpacityEffect>
#include <gtest/gtest.h>

using namespace notes;
using testing_support::ManualAnimationDriver;

namespace {

// Builds a page whose header is wrapped in a NotesFlowHeader, the form in which the flow finds it.
QWidget* pageWithHeader(const QString& name) {
    auto* page = new QWidget;
    page->setObjectName(name);
    auto* header = new QPushButton(name + QStringLiteral("-header"));
    header->setFixedHeight(NotesSettingsFlow::kHeaderHeight);
    (new NotesFlowHeader(header, page))->setGeometry(0, 0, 400, NotesSettingsFlow::kHeaderHeight);
    return page;
}

class SettingsFlowTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
        page.show(QSize(1280, 800), driver);
    }
    // Reduced motion and the icon folder are settings shared by the whole process, so they are put
    // back for the tests that follow.
    void TearDown() override {
        page.close();
        series::SeriesMotion::setReduced(false);
        NotesIcon::setAssetsFolder(QString());
    }
    // A form sheet whose content is a flow over a root page with a header.
    void openFlowSheet() {
        // The flow sits in a holder widget inside the sheet. Its close callback counts the call
        // and then pops the sheet through that holder, so a test can tell a request to close from
        // a step back inside the flow.
        sheet = showNotesFormSheet(page.pageContent, [this] {
            root = pageWithHeader(QStringLiteral("root"));
            auto* holder = new QWidget;
            flow = new NotesSettingsFlow(root, [this, holder] {
                ++closes;
                notesPopSheet(holder);
            }, holder);
            auto* layout = new QVBoxLayout(holder);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->addWidget(flow);
            return holder;
        });
        settle();
        // The builder has run by now; without the flow the rest of a test would have nothing to
        // work on.
        ASSERT_TRUE(flow);
    }
    void settle(int ms = 700) { testing_support::PageWindow::settle(driver, ms); }

    ManualAnimationDriver driver;
    testing_support::PageWindow page;
    QFuture<QVariant> sheet;
    // Guarded pointers, because the sheet owns these widgets and they may be deleted while a test
    // is still running.
    QPointer<NotesSettingsFlow> flow;
    QPointer<QWidget> root;
    int closes = 0;
};

// Follows one page through its whole life: sliding in, resting, going back, and then the sheet
// closing on the next back step.
TEST_F(SettingsFlowTest, APageSlidesInBackPopsItAndASecondBackClosesTheSheet) {
    openFlowSheet();
    QPointer<QWidget> pushed;
    QFuture<QVariant> result = showNotesSettingsPage(root, [&] { return pushed = pageWithHeader(QStringLiteral("inner")); });
    // Stops in the middle of the transition, where both pages are out of place and the fade is
    // partly done.
    driver.advanceBy(NotesSettingsFlow::kPushMs / 2);
    ASSERT_TRUE(pushed);
    // The depth counts pushed pages only, so the root alone is depth zero.
    EXPECT_EQ(flow->depth(), 1);
    // Half way in, the page is still right of its place and the root has moved left.
    const QWidget* surface = pushed->parentWidget();
    EXPECT_GT(surface->x(), 0);
    EXPECT_LT(root->parentWidget()->x(), 0);
    // It fades in as it slides, and keeps no effect once it rests.
    const auto* fade = qobject_cast<const QGraphicsOpacityEffect*>(surface->graphicsEffect());
    ASSERT_TRUE(fade);
    EXPECT_GT(fade->opacity(), 0.1);
    EXPECT_LT(fade->opacity(), 0.9);
    settle();
    EXPECT_EQ(surface->x(), 0);
    EXPECT_EQ(surface->graphicsEffect(), nullptr);

    // The window's back action reaches the flow first.
    EXPECT_TRUE(page.navigator->maybePop());
    settle();
    EXPECT_EQ(flow->depth(), 0);
    EXPECT_TRUE(result.isFinished());
    // The first back step was used up by the inner page: its result is finished, but the flow has
    // not asked to close and the sheet is still open.
    EXPECT_EQ(closes, 0);
    EXPECT_FALSE(sheet.isFinished());

    // With only the root left, the same back action runs the close callback and ends the sheet.
    EXPECT_TRUE(page.navigator->maybePop());
    settle();
    EXPECT_EQ(closes, 1);
    EXPECT_TRUE(sheet.isFinished());
}

// The pushed page starts without a header, so the root's header stays in view in its place until
// the page gets one. While held it must not react to the mouse.
TEST_F(SettingsFlowTest, AHeldHeaderIsInertUntilTheNewPageHasItsOwn) {
    openFlowSheet();
    QPointer<QWidget> pushed;
    (void)showNotesSettingsPage(root, [&] { return pushed = new QWidget; }, {.keepHeaderUntilReady = true});
    settle();
    QWidget* held = flow->heldHeader();
    ASSERT_TRUE(held);
    EXPECT_TRUE(held->testAttribute(Qt::WA_TransparentForMouseEvents));
    EXPECT_EQ(held->y(), 0);
    EXPECT_EQ(held->height(), NotesSettingsFlow::headerOf(root)->height());
    // A click on the held header reaches nothing of it.
    EXPECT_NE(page.window->childAt(held->mapTo(page.window.get(), QPoint(20, 20))), held);

    (new NotesFlowHeader(new QLabel(QStringLiteral("own")), pushed))->show();
    settle();
    EXPECT_EQ(flow->heldHeader(), nullptr);
}

TEST_F(SettingsFlowTest, WithoutKeepingThereIsNoHeldHeader) {
    openFlowSheet();
    (void)showNotesSettingsPage(root, [] { return new QWidget; });
    settle();
    EXPECT_EQ(flow->heldHeader(), nullptr);
}

// There is no flow above this page, so it opens on its own. The window is 1280 wide, which counts
// as wide, and the card takes the fixed width.
TEST_F(SettingsFlowTest, OutsideAFlowAFullPageIsACardOnWideWindows) {
    QFuture<QVariant> opened =
        showNotesSettingsPage(page.pageContent, [] { return new QLabel(QStringLiteral("page")); }, {.fullPage = true});
    settle();
    QWidget* card = page.window->findChild<QWidget*>(QStringLiteral("settings-full-page"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->width(), NotesSettingsCardSize::kWideWidth);
    EXPECT_FALSE(opened.isFinished());
    // The card does not bring a flow of its own, so code inside it must cope with finding none.
    EXPECT_EQ(NotesSettingsFlow::of(card), nullptr);
}

TEST_F(SettingsFlowTest, WithoutFullPageThePageFillsItsOwnSheet) {
    (void)showNotesSettingsPage(page.pageContent, [] { return new QLabel(QStringLiteral("page")); });
    settle();
    EXPECT_EQ(page.window->findChild<QWidget*>(QStringLiteral("settings-full-page")), nullptr);
    // One route is the page shown by the fixture, the other the sheet just opened.
    EXPECT_EQ(page.navigator->routes().size(), 2);
}

// One change of section. forward is the direction asked for, and slides is whether an outgoing
// page is expected half way through.
struct SlideCase {
    const char* what;
    bool sameKey;
    bool reduced;
    bool forward;
    bool slides;
};

class SlidingSections : public ::testing::TestWithParam<SlideCase> {};

TEST_P(SlidingSections, ANewSectionSlidesInFromItsSide) {
    const SlideCase& c = GetParam();
    ManualAnimationDriver driver;
    // Set before the pages change, since it decides whether the change is animated.
    series::SeriesMotion::setReduced(c.reduced);
    NotesSlidingPage sliding;
    sliding.resize(400, 300);
    sliding.show();
    sliding.setPage(QStringLiteral("index"), new QWidget, true);
    auto* next = new QWidget;
    // The same key means the same section: its content is replaced in place, even though a
    // direction is given.
    sliding.setPage(c.sameKey ? QStringLiteral("index") : QStringLiteral("section"), next, c.forward);
    driver.advanceBy(NotesSlidingPage::kSlideMs / 2);
    EXPECT_EQ(sliding.outgoing() != nullptr, c.slides) << c.what;
    if (c.slides) {
        // Both comparisons check the side. Going forward, the new page is still to the right and
        // the old one already to the left; going back, neither of these may hold.
        EXPECT_EQ(next->x() > 0, c.forward) << c.what;
        EXPECT_EQ(sliding.outgoing()->x() < 0, c.forward) << c.what;
        // The outgoing page is still visible during the slide but must no longer take clicks.
        EXPECT_TRUE(sliding.outgoing()->testAttribute(Qt::WA_TransparentForMouseEvents));
    } else {
        EXPECT_EQ(next->x(), 0) << c.what;
    }
    // Half the slide has already run, so another full length goes safely past its end. The old
    // page must be gone and the new one in place.
    driver.advanceInSteps(NotesSlidingPage::kSlideMs);
    EXPECT_EQ(sliding.outgoing(), nullptr);
    EXPECT_EQ(next->x(), 0);
    // This test has no fixture to reset the shared setting, so it does so itself.
    series::SeriesMotion::setReduced(false);
}

INSTANTIATE_TEST_SUITE_P(Changes, SlidingSections,
                         ::testing::Values(SlideCase{"deeper", false, false, true, true},
                                           SlideCase{"back", false, false, false, true},
                                           SlideCase{"the same section", true, false, true, false},
                                           SlideCase{"reduced motion", false, true, true, false}));

}  // namespace
