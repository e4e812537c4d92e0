/*
 * Pins down when a slider clicks, what it reports and how its thumb is drawn, with time, animation
 * and pointer driven by the test. Most slider tests set the fixture's clock by hand, open an
 * interaction with beginInteraction() and feed values through changeTo(); clicks are read from a
 * shared haptics counter and reported values from the fixture's list. The drag test sends pointer
 * events through a window instead, so that the mapping from position to value is covered too. The
 * thumb is tested last through its static functions, without a slider.
 */
#include "corvelle_notes/design/NotesHapticSlider.h"
#include "corvelle_ui/motion/SeriesHaptics.h"
#include "corvelle_ui/support/KitTestSupport.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "corvelle_ui/support/PointerScript.h"

#include <QAccessible>
#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using notes::NotesHapticSlider;
using notes::NotesSliderThumb;
using series::HapticKind;
using series::SeriesHaptics;
using series::testing::ManualGestureTimers;
using series::testing::PointerScript;
using testing_support::HapticsCounterReset;
using testing_support::ManualAnimationDriver;
using Kind = PointerScript::Kind;

namespace {

class SliderTest : public ::testing::Test {
protected:
    // The slider's callback and clock both hold this, so a slider must not outlive the fixture.
    // Without a step the slider picks its own default from the range.
    std::unique_ptr<NotesHapticSlider> make(double min, double max, std::optional<double> step = std::nullopt) {
        NotesHapticSlider::Options options;
        options.minimum = min;
        options.maximum = max;
        options.value = min;
        options.step = step;
        options.onChanged = [this](double v) { reported.push_back(v); };
        auto slider = std::make_unique<NotesHapticSlider>(options);
        slider->setClock([this] { return now; });
        return slider;
    }
    int clicks() const { return SeriesHaptics::count(HapticKind::SelectionClick); }

    HapticsCounterReset haptics;
    qint64 now = 5000;
    std::vector<double> reported;
};

struct StepCase {
    const char* name;
    double min, max;
    std::optional<double> given;
    double step;  // the step between clicks
};

TEST_F(SliderTest, ClicksOncePerStepOfTheRangesDefault) {
    // The default is 0.1 for a range above 1; 0 to 1, exactly 1 wide, takes the finer 0.01. A
    // given step replaces the default.
    const StepCase cases[] = {
        {"8 to 120", 8, 120, std::nullopt, 0.1},
        {"0.2 to 4 (range above 1)", 0.2, 4, std::nullopt, 0.1},
        {"0 to 1", 0, 1, std::nullopt, 0.01},
        {"0 to 1 with step 0.25", 0, 1, 0.25, 0.25},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesHaptics::resetCounts();
        auto slider = make(c.min, c.max, c.given);
        EXPECT_DOUBLE_EQ(slider->step(), c.step);
        slider->beginInteraction();
        // Each value a long time after the previous one; the index moves at half steps.
        const double fractions[] = {0.4, 0.6, 1.4, 1.6, 1.45, 0.55};
        // The index is the rounded number of steps from the minimum: 0, 1, 1, 2, 1, 1. The first
        // value after beginInteraction() clicks, and then each change of index does, going back
        // included: 1.6 to 1.45 steps is 2 to 1, the fourth click.
        const int expected[] = {1, 2, 2, 3, 4, 4};
        for (int i = 0; i < 6; ++i) {
            now += 100;
            slider->changeTo(c.min + fractions[i] * c.step);
            EXPECT_EQ(clicks(), expected[i]) << "after " << fractions[i] << " steps";
        }
    }
}

TEST_F(SliderTest, AStepChangeWithin34MillisecondsNeitherClicksNorRecords) {
    struct GapCase {
        const char* name;
        std::vector<std::pair<qint64, double>> changes;  // ms after the first, value
        int clicks;
    };
    // In the fourth row 8.1 at 20 ms is dropped, so at 40 ms it is still compared with 8.0 at 0
    // ms: a new step, 40 ms on, and a second click. Had the dropped change been recorded, the step
    // would be unchanged and the count 1. Exactly 34 ms is still too soon.
    const GapCase cases[] = {
        {"two steps 20 ms apart", {{0, 8.0}, {20, 8.1}}, 1},
        {"34 ms apart", {{0, 8.0}, {34, 8.1}}, 1},
        {"35 ms apart", {{0, 8.0}, {35, 8.1}}, 2},
        {"the skipped change is not the reference", {{0, 8.0}, {20, 8.1}, {40, 8.1}}, 2},
        {"the same step again clicks nothing", {{0, 8.0}, {100, 8.04}}, 1},
    };
    for (const GapCase& c : cases) {
        SCOPED_TRACE(c.name);
        SeriesHaptics::resetCounts();
        auto slider = make(8, 120);
        slider->beginInteraction();
        const qint64 start = now;
        for (const auto& [ms, value] : c.changes) {
            now = start + ms;
            slider->changeTo(value);
        }
        EXPECT_EQ(clicks(), c.clicks);
    }
}

TEST_F(SliderTest, EveryInteractionStartsWithAClick) {
    auto slider = make(0, 1);
    slider->beginInteraction();
    slider->changeTo(0.5);
    EXPECT_EQ(clicks(), 1);
    // The same step, 5 ms later, in a new drag: the memory was cleared.
    now += 5;
    slider->beginInteraction();
    slider->changeTo(0.5);
    EXPECT_EQ(clicks(), 2);
    // The callback runs for both calls, though the second leaves the value unchanged.
    EXPECT_EQ(reported, (std::vector<double>{0.5, 0.5}));
}

TEST_F(SliderTest, WithoutAnActionItIsDisabled) {
    NotesHapticSlider::Options options;
    options.value = 0.3;
    NotesHapticSlider slider(options);
    slider.resize(200, NotesHapticSlider::kHeight);
    EXPECT_FALSE(slider.isInteractive());
    slider.beginInteraction();
    slider.changeTo(0.8);
    EXPECT_EQ(clicks(), 0);
    EXPECT_DOUBLE_EQ(slider.value(), 0.3);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(&slider);
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Slider);
    EXPECT_TRUE(accessible->state().disabled);
}

TEST_F(SliderTest, FormatterGivesTheAccessibleValue) {
    auto slider = make(8, 120);
    // A copy of the current options is edited and set as a whole, so the range and the callback
    // from make() are kept.
    NotesHapticSlider::Options options = slider->options();
    options.formatter = [](double v) { return QStringLiteral("%1 pt").arg(v); };
    options.value = 12;
    slider->setOptions(options);
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(slider.get());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->text(QAccessible::Value), QStringLiteral("12 pt"));
}

TEST_F(SliderTest, ADragFollowsThePointerAndGrowsTheThumb) {
    ManualGestureTimers timers;
    ManualAnimationDriver driver;
    QWidget window;
    window.resize(300, 100);
    // Ownership passes from the unique_ptr to the window through setParent, so the window deletes
    // the slider.
    NotesHapticSlider* slider = make(0, 10).release();
    slider->setParent(&window);
    slider->setGeometry(0, 0, 234, NotesHapticSlider::kHeight);  // a track 200 px long from x 17
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    PointerScript script(slider, PointerScript::Route::Window);
    script.press(Kind::Mouse, {17 + 40, 24});
    script.wait(16);
    // The track runs from x 17 to 217, so x 117 is halfway: (117 - 17) / 200 * 10 = 5.
    script.moveTo(Kind::Mouse, {17 + 100, 24});
    driver.advanceBy(NotesHapticSlider::kActivationMs);
    EXPECT_DOUBLE_EQ(slider->value(), 5.0);
    EXPECT_DOUBLE_EQ(slider->activation(), 1.0);
    EXPECT_EQ(slider->thumbCentre(), QPointF(117, 24));
    script.wait(16);
    script.moveTo(Kind::Mouse, {400, 24});  // beyond the end: held at the maximum
    script.release(Kind::Mouse, {400, 24});
    driver.advanceBy(NotesHapticSlider::kActivationMs);
    EXPECT_DOUBLE_EQ(slider->value(), 10.0);
    EXPECT_DOUBLE_EQ(slider->activation(), 0.0);
    ASSERT_FALSE(reported.empty());
    EXPECT_DOUBLE_EQ(reported.back(), 10.0);
    EXPECT_GE(clicks(), 1);

    // A tap puts the value under the pointer.
    script.wait(500);
    script.tap(Kind::Mouse, {17 + 20, 24});
    EXPECT_DOUBLE_EQ(slider->value(), 1.0);
}

TEST(SliderThumb, UprightPillGrowsBy24PercentWhenActive) {
    EXPECT_EQ(NotesSliderThumb::preferredSize(), QSizeF(34, 24));
    // Centred on the point, 24 wide and 34 high: 50 - 12 = 38 and 50 - 17 = 33. preferredSize()
    // has the two sides the other way round.
    const QRectF rest = NotesSliderThumb::shapeRect({50, 50}, 0);
    EXPECT_EQ(rest, QRectF(38, 33, 24, 34));
    EXPECT_DOUBLE_EQ(NotesSliderThumb::cornerRadius(0), 11);
    const QRectF active = NotesSliderThumb::shapeRect({50, 50}, 1);
    EXPECT_DOUBLE_EQ(active.width(), 24 * 1.24);
    EXPECT_DOUBLE_EQ(active.height(), 34 * 1.24);
    EXPECT_EQ(active.center(), QPointF(50, 50));
    EXPECT_DOUBLE_EQ(NotesSliderThumb::cornerRadius(1), 11 * 1.24);

    // Painted: white inside the shape, the shadow's grey just below it, nothing far away.
    QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        NotesSliderThumb::paint(painter, {50, 50}, 0);
    }
    EXPECT_EQ(image.pixel(50, 50), 0xFFFFFFFFu);
    EXPECT_EQ(image.pixel(39, 50), 0xFFFFFFFFu);
    // The shape ends at y 67 (33 + 34), so row 69 sees the shadow alone, which must be there but
    // stay translucent.
    EXPECT_GT(qAlpha(image.pixel(50, 69)), 0);
    EXPECT_LT(qAlpha(image.pixel(50, 69)), 115);
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
}

}  // namespace
