/*
 * Checks a scrolling list of choices: the arithmetic of its elastic stretch, the rows it builds,
 * and how drags and taps become a scroll or a chosen value. The stretch and the text row are
 * tested on their own; the list tests share a fixture whose show() builds a window, waits until it
 * is exposed and makes the list's callback append to chosen. Pointer scripts then act on that
 * window, and gesture time is advanced by hand.
 */
#include "corvelle_ui/controls/SeriesNotesChoices.h"

#include "corvelle_ui/SeriesColors.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "support/KitTestSupport.h"
#include "support/PointerScript.h"

#include <QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace series {
namespace {

using testing::ManualGestureTimers;
using testing::PointerScript;

TEST(SeriesChoiceStretchTest, TheElasticLookOfAnOffset) {
    const QSizeF size(280, 200);
    struct Case {
        const char* name;
        QPointF offset;
        double scaleX, scaleY, shiftX;
        QPointF origin;
    };
    // At 80 px sideways the pull has reached half its limit: the width scale is 1 + 0.16 * 0.5 =
    // 1.08 and the shift is half of 11.2, so 5.6. The height is divided by the root of the width
    // scale, giving about 0.962.
    const double c = 0.5;  // dx 80
    const double e = 1 + 0.16 * c;
    // The origin is the fixed point of the scale. A pull below pins the top edge (y 0), a pull
    // above pins the bottom edge (y 200), and a sideways pull keeps the centre.
    const Case cases[] = {
        {"inside", QPointF(0, 0), 1, 1, 0, QPointF(140, 100)},
        {"100 below", QPointF(0, 100), 1 / std::sqrt(1.1), 1.1, 0, QPointF(140, 0)},
        {"100 above", QPointF(0, -100), 1 / std::sqrt(1.1), 1.1, 0, QPointF(140, 200)},
        {"80 right", QPointF(80, 0), e, 1 / std::sqrt(e), 5.6, QPointF(140, 100)},
        {"80 left", QPointF(-80, 0), e, 1 / std::sqrt(e), -5.6, QPointF(140, 100)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const SeriesChoiceStretch s = SeriesChoiceStretch::at(k.offset, size);
        EXPECT_NEAR(s.scaleX, k.scaleX, 1e-12);
        EXPECT_NEAR(s.scaleY, k.scaleY, 1e-12);
        EXPECT_NEAR(s.shiftX, k.shiftX, 1e-12);
        EXPECT_EQ(s.origin, k.origin);
        // The radii are given before scaling, so they shrink as their axis grows to keep the
        // painted corner at 26 px: at a width scale of 1.08, radiusX is about 24.07.
        EXPECT_NEAR(s.radiusX * s.scaleX, 26, 1e-9);
        EXPECT_NEAR(s.radiusY * s.scaleY, 26, 1e-9);
    }
    // Far away the vertical scale nears 1.2 and the sideways move 11.2.
    const SeriesChoiceStretch far = SeriesChoiceStretch::at(QPointF(1e7, 1e7), size);
    // Both axes are pulled here, so the height is also divided by the root of the width scale,
    // which nears 1.16. Multiplying by that root leaves the vertical pull alone.
    EXPECT_NEAR(far.scaleY * std::sqrt(1.16), 1.2, 1e-4);
    EXPECT_NEAR(far.shiftX, 11.2, 1e-4);
    // Below the panel its top edge stays in place.
    const QTransform t = SeriesChoiceStretch::at(QPointF(0, 50), size).transform();
    EXPECT_NEAR(t.map(QPointF(140, 0)).y(), 0, 1e-9);
    EXPECT_GT(t.map(QPointF(140, 200)).y(), 200);
}

// Values equal row indexes, so a chosen value can be compared with a row directly.
QList<SeriesChoiceOption> options(int count) {
    QList<SeriesChoiceOption> list;
    for (int i = 0; i < count; ++i) {
        SeriesChoiceOption o;
        o.value = i;
        o.label = SeriesView::text(QStringLiteral("選択肢 %1").arg(i));
        if (i == 1)
            o.description = QStringLiteral("説明");
        list.append(o);
    }
    return list;
}

class SeriesNotesChoicesTest : public ::testing::Test {
protected:
    // An onSelected passed in by a test is replaced here. ASSERT only returns from this helper, so
    // if the window is not exposed, script stays null while the test body goes on.
    void show(SeriesNotesChoices::Options o, int height) {
        o.onSelected = [this](const QVariant& v) { chosen.append(v); };
        window = std::make_unique<QWidget>();
        window->resize(600, 700);
        // The window is the parent and deletes the list, so this raw pointer is valid only until
        // TearDown resets the window.
        list = new SeriesNotesChoices(std::move(o), window.get());
        list->setGeometry(0, 0, 300, height);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing_support::turnEventLoop();
        script = std::make_unique<PointerScript>(window.get(), PointerScript::Route::Window);
    }
    void TearDown() override {
        script.reset();
        window.reset();
        testing_support::turnEventLoop();
    }

    ManualGestureTimers timers;
    std::unique_ptr<QWidget> window;
    SeriesNotesChoices* list = nullptr;
    std::unique_ptr<PointerScript> script;
    QList<QVariant> chosen;
};

TEST(SeriesChoiceRowTest, TheLayoutFollowsAFontChange) {
    SeriesChoiceRow row({.title = QStringLiteral("とても長い題名の行は幅の狭い行で何度も折り返される"),
                         .subtitle = QStringLiteral("説明")});
    row.resize(200, row.heightForWidth(200));
    // Reading the rectangle first makes the row lay out its text with the old font. The row is not
    // resized afterwards, so the font change alone has to renew that layout.
    const QRectF title = row.titleRect();
    const int height = row.heightForWidth(200);
    // Wider letters wrap the title onto more lines: the kept layout is measured again.
    QFont wide = row.font();
    wide.setLetterSpacing(QFont::PercentageSpacing, 200);
    row.setFont(wide);
    EXPECT_GT(row.titleRect().height(), title.height());
    EXPECT_GT(row.heightForWidth(200), height);
    EXPECT_GT(row.subtitleRect().top(), row.titleRect().top() + title.height());
}

TEST_F(SeriesNotesChoicesTest, RowsAreTextRowsWithACheckOnTheCurrentValue) {
    show({.options = options(3), .value = 1}, 400);
    EXPECT_EQ(list->padding(), QMarginsF(6, 6, 6, 6));
    EXPECT_EQ(list->fill(), SeriesChoiceList::Fill::Tinted);
    for (int i = 0; i < 3; ++i) {
        auto* row = list->rowBox(i)->findChild<SeriesChoiceRow*>();
        ASSERT_NE(row, nullptr);
        EXPECT_EQ(row->icon(), nullptr);
        EXPECT_EQ(row->isSelected(), i == 1);
        EXPECT_EQ(row->checkColor(), SeriesTheme::of(row).colorScheme.primary);
    }
    EXPECT_EQ(list->rowBox(1)->findChild<SeriesChoiceRow*>()->subtitle(), QStringLiteral("説明"));
    EXPECT_EQ(list->currentRow(), 1);
}

TEST_F(SeriesNotesChoicesTest, TheCurrentRowIsScrolledToTheMiddleAfterTheFirstFrame) {
    show({.options = options(40), .value = 20}, 300);
    QWidget* row = list->rowBox(20);
    // Taking the scroll offset off the row's y gives its place in the 300 px panel, whose middle
    // is 150. Row 20 of 40 has enough rows on both sides for the scroll to reach that.
    const double middle = row->y() + row->height() / 2.0 - list->scrollOffset();
    EXPECT_NEAR(middle, 150, 1);
}

TEST_F(SeriesNotesChoicesTest, DragAndReleaseChoosesLikeTheGlassList) {
    show({.options = options(3)}, 400);
    script->mousePress(QPointF(150, 32));
    script->mouseMove(QPointF(150, 60));
    script->mouseMove(QPointF(150, 84));
    EXPECT_EQ(list->activeRow(), 1);
    script->mouseRelease(QPointF(150, 84));
    EXPECT_EQ(chosen, QList<QVariant>{1});
}

TEST_F(SeriesNotesChoicesTest, WithScrollChoicesADragScrollsAndOnlyATapChooses) {
    show({.options = options(40), .scrollChoices = true}, 300);
    const int start = list->scrollOffset();
    script->mousePress(QPointF(150, 200));
    script->mouseMove(QPointF(150, 150));
    EXPECT_TRUE(list->isDragging());
    EXPECT_EQ(list->activeRow(), std::nullopt);
    EXPECT_FALSE(list->isAutoScrolling());
    // The content follows the finger: from 200 to 150 is 50 px up, so the offset grows by 50.
    EXPECT_EQ(list->scrollOffset(), start + 50);
    script->mouseMove(QPointF(150, 400));  // below the panel: it stretches
    EXPECT_EQ(list->stretchOffset(), QPointF(0, 100));
    script->mouseRelease(QPointF(150, 400));
    EXPECT_FALSE(list->isDragging());
    EXPECT_EQ(list->stretchOffset(), QPointF());
    EXPECT_TRUE(chosen.isEmpty());
    script->mousePress(QPointF(150, 32));
    script->mouseRelease(QPointF(150, 32));
    ASSERT_EQ(chosen.size(), 1);
}

TEST_F(SeriesNotesChoicesTest, ATickAfterTheDragEndedDoesNothing) {
    show({.options = options(40)}, 300);
    script->mousePress(QPointF(150, 150));
    script->mouseMove(QPointF(150, 290));
    EXPECT_TRUE(list->isAutoScrolling());
    script->mouseRelease(QPointF(150, 290));
    EXPECT_FALSE(list->isAutoScrolling());
    const int offset = list->scrollOffset();
    // A scroll tick still pending after the release would move the offset during these 240 ms.
    timers.advance(240);
    EXPECT_EQ(list->scrollOffset(), offset);
}

}  // namespace
}  // namespace series
