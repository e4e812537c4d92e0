/*
 * Drives a select field and the choice menu it opens inside a navigator. A tap or choose() pushes
 * the menu as a route, time for its animation is advanced by hand, and the answer comes back
 * through the event loop to the field's callback, which appends to changes. The tests therefore
 * advance the driver before looking at rows and turn the loop before reading the outcome of a
 * choice. They also cover fields that must open nothing and a field deleted while its menu is up.
 */
#include "corvelle_ui/controls/SeriesChoiceMenu.h"
#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/controls/SeriesSelect.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"

#include "NavigatorFixture.h"

#include <QAccessible>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

using namespace series;
using testing_support::ManualAnimationDriver;
using testing_support::turnEventLoop;

namespace {

QList<SeriesSelectItem> subjects() {
    return {{"math", SeriesView::text(QStringLiteral("数学"))},
            {"english", SeriesView::text(QStringLiteral("英語"))},
            {"science", SeriesView::text(QStringLiteral("理科"))}};
}

class SelectTest : public series::testing::NavigatorFixture {
protected:
    SelectTest() : NavigatorFixture(QSize(400, 600)) {}

    void SetUp() override {
        NavigatorFixture::SetUp();
        page = new QWidget(navigator);
        // The page fills the navigator, so a field's position on the page is also its position in
        // the navigator.
        page->setGeometry(navigator->rect());
        page->show();
    }
    SeriesSelect* place(SeriesSelect* select) {
        // Reparenting hides a widget, so show() has to follow.
        select->setParent(page);
        select->setGeometry(20, 100, 300, select->sizeHint().height());
        select->show();
        return select;
    }
    void tap(QWidget* widget) {
        // The click goes to the native window at the widget's centre, so it passes through normal
        // hit testing and lands on whatever lies on top there.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, widget->mapTo(window.get(), widget->rect().center()));
    }
    // Searched anew on each call; null while the navigator holds no menu panel.
    SeriesChoiceMenuPanel* menu() const { return navigator->findChild<SeriesChoiceMenuPanel*>(); }

    ManualAnimationDriver driver;
    QWidget* page = nullptr;
    QList<QVariant> changes;
};

TEST_F(SelectTest, AValueThatMatchesNoItemShowsTheNoSelectionTextAndNoCheckMark) {
    SeriesSelect* select = place(new SeriesSelect(subjects(), "history", [this](const QVariant& v) { changes << v; }));
    EXPECT_EQ(select->selectedIndex(), -1);
    EXPECT_EQ(select->shownText(), "選択");
    auto* shown = select->findChild<QLabel*>();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->text(), "選択");
    tap(select);
    driver.advanceBy(400);
    ASSERT_TRUE(menu());
    for (int i = 0; i < 3; ++i)
        EXPECT_FALSE(menu()->rowChecked(i));
}

TEST_F(SelectTest, ATapOpensTheMenuUnderTheFieldAndAChoiceIsPassedOn) {
    // The last argument maps a value to a description, which shows up in row 2, the row of
    // "science".
    SeriesSelect* select = place(new SeriesSelect(subjects(), "english", [this](const QVariant& v) { changes << v; },
                                                  {{"science", QStringLiteral("実験を含む")}}));
    EXPECT_EQ(select->shownText(), "英語");
    EXPECT_EQ(select->chevronName(), "expand_more_rounded");
    tap(select);
    driver.advanceBy(400);
    EXPECT_TRUE(select->isOpen());
    EXPECT_EQ(select->chevronName(), "expand_less_rounded");
    EXPECT_EQ(select->findChild<SeriesGlyph*>("series-select-chevron")->name(), "expand_less_rounded");
    ASSERT_TRUE(menu());
    EXPECT_TRUE(menu()->rowChecked(1));
    // The field's width, 6 below the field.
    const QRect field(select->mapTo(navigator, QPoint()), select->size());
    // QRect::bottom() is the last pixel row inside the field, so 1 is added to reach its edge
    // before the gap of 6.
    EXPECT_EQ(navigator->top()->content()->geometry().topLeft(), QPoint(field.left(), field.bottom() + 1 + 6));
    EXPECT_EQ(navigator->top()->content()->width(), field.width());
    auto* description = menu()->row(2)->findChild<QLabel*>("series-choice-description");
    ASSERT_TRUE(description);
    EXPECT_EQ(description->text(), "実験を含む");

    tap(menu()->row(2));
    turnEventLoop();
    turnEventLoop();
    EXPECT_EQ(changes, QList<QVariant>{"science"});
    EXPECT_FALSE(select->isOpen());
}

TEST_F(SelectTest, ATapWhileOpenOpensNoSecondMenu) {
    SeriesSelect* select = place(new SeriesSelect(subjects(), "math", [this](const QVariant& v) { changes << v; }));
    select->choose();
    EXPECT_EQ(navigator->routes().size(), 1);
    select->choose();
    EXPECT_EQ(navigator->routes().size(), 1);
    // Dismissed: nothing is passed on and the field closes.
    navigator->pop();
    turnEventLoop();
    turnEventLoop();
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_FALSE(select->isOpen());
}

TEST_F(SelectTest, WithoutOnChangedOrItemsTheFieldIsDisabled) {
    SeriesSelect* noHandler = place(new SeriesSelect(subjects(), "math"));
    // Both fields get the same position and overlap, so choose() is called directly instead of
    // tapping.
    SeriesSelect* noItems = place(new SeriesSelect({}, "math", [this](const QVariant& v) { changes << v; }));
    EXPECT_FALSE(noHandler->isFieldEnabled());
    EXPECT_FALSE(noItems->isFieldEnabled());
    noHandler->choose();
    noItems->choose();
    EXPECT_TRUE(navigator->routes().isEmpty());
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(noHandler);
    ASSERT_TRUE(field);
    EXPECT_EQ(field->role(), QAccessible::Button);
    EXPECT_TRUE(field->state().disabled);
}

TEST_F(SelectTest, AFieldThatIsNotLaidOutOpensNothing) {
    // Built with page as its parent rather than through place(), so it is neither given a geometry
    // nor shown.
    auto* select = new SeriesSelect(subjects(), "math", [this](const QVariant& v) { changes << v; }, {}, page);
    select->hide();
    select->choose();
    EXPECT_TRUE(navigator->routes().isEmpty());
    EXPECT_FALSE(select->isOpen());
}

TEST_F(SelectTest, ItemsOfEqualValueAreAllCheckedAndTheFieldIsExpandedWhileOpen) {
    QList<SeriesSelectItem> items = subjects();
    // The fourth item repeats the value of the first. The shown text and the current row follow
    // the first match, index 0, while the check mark goes to rows 0 and 3.
    items << SeriesSelectItem{"math", SeriesView::text(QStringLiteral("算数"))};
    SeriesSelect* select = place(new SeriesSelect(items, "math", [this](const QVariant& v) { changes << v; }));
    EXPECT_EQ(select->shownText(), "数学");
    select->choose();
    driver.advanceBy(400);
    EXPECT_TRUE(menu()->rowChecked(0));
    EXPECT_TRUE(menu()->rowChecked(3));
    EXPECT_EQ(menu()->currentRow(), menu()->row(0));
    QAccessibleInterface* field = QAccessible::queryAccessibleInterface(select);
    EXPECT_TRUE(field->state().expanded);
}

TEST_F(SelectTest, AFieldClosedBeforeTheMenuAnswersIsLeftAlone) {
    SeriesSelect* select = place(new SeriesSelect(subjects(), "math", [this](const QVariant& v) { changes << v; }));
    QFuture<void> closed = select->choose();
    driver.advanceBy(400);
    // The panel hangs under the navigator, so the row outlives the field. The tap answers a menu
    // whose field is gone: the future must still finish, and the callback must not run.
    QWidget* row = menu()->row(1);
    delete select;
    tap(row);
    turnEventLoop();
    turnEventLoop();
    EXPECT_TRUE(closed.isFinished());
    EXPECT_TRUE(changes.isEmpty());
}

}  // namespace
