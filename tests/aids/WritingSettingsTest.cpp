// The writing section of the settings: the pen-button choices, the pressure curve and its
// preview, and the switches that store their value at once.

#include "aids/WritingSettings.h"
#include "design/NotesHapticSlider.h"
#include "design/NotesIcon.h"
#include "shell/NotesAppearance.h"
#include "shell/SettingsRows.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QMouseEvent>
#include <QSignalSpy>
#include <QTest>
#include <QTemporaryDir>
#include <boost/json.hpp>
#include <gtest/gtest.h>

using namespace notes;

namespace {

boost::json::object pen(const char* id, const char* kind, double width) {
    return boost::json::object{{"id", id}, {"kind", kind}, {"width", width}};
}

// Counts in changes how often the settings report, which is separate from writing to the store.
// Settings from make() hold on to the store and this fixture, so they have to go before the
// fixture does.
class WritingSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        NotesIcon::setAssetsFolder(QStringLiteral(QV_ASSETS_DIR));
        store.setSupportFolder(folder.path());
    }
    void TearDown() override { NotesIcon::setAssetsFolder(QString()); }
    std::unique_ptr<WritingSettings> make() {
        return std::make_unique<WritingSettings>([this] { ++changes; }, nullptr, &store);
    }
    // A missing file gives an empty object, whose at() then throws and fails the test. Writes are
    // asynchronous, so wait for whenIdle() first.
    boost::json::object savedFile() const {
        QFile file(folder.filePath(QStringLiteral("notes_appearance.json")));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        const QByteArray text = file.readAll();
        return boost::json::parse(boost::json::string_view(text.constData(), size_t(text.size()))).as_object();
    }

    QTemporaryDir folder;
    NotesAppearance store;
    int changes = 0;
};

TEST(WritingPenChoices, ListTheReadablePensByKindAndWidth) {
    // The previous pen leads the list. Pen b's 250 is limited to 100.0 and d's 0.2 raised to 1.0;
    // the quill, the fineliner and the entry without id or width are left out.
    std::vector<boost::json::object> pens = {pen("a", "fountain", 3), pen("b", "marker", 250), pen("c", "quill", 2),
                                             boost::json::object{{"kind", "pen"}}, pen("d", "pencil", 0.2),
                                             pen("e", "fineliner", 2)};
    const WritingChoiceRow::Options options = WritingSettings::penOptions(pens);
    const WritingChoiceRow::Options expected = {{QStringLiteral("@previous"), QStringLiteral("直前に使ったペン")},
                                                {QStringLiteral("a"), QStringLiteral("万年筆・3.0")},
                                                {QStringLiteral("b"), QStringLiteral("蛍光ペン・100.0")},
                                                {QStringLiteral("d"), QStringLiteral("鉛筆・1.0")}};
    EXPECT_EQ(options, expected) << "a kind the dock does not write with is no pen here";
}

TEST_F(WritingSettingsTest, AnUnknownShortcutPenReadsAsThePreviousPen) {
    store.pens = {pen("a", "fountain", 3)};
    // No pen in the store has this id, so the row falls back to the previous pen instead of
    // showing an empty value.
    store.pencilShortcutPen = QStringLiteral("gone");
    auto settings = make();
    EXPECT_EQ(settings->penRow()->value(), QStringLiteral("@previous"));
    EXPECT_EQ(settings->penRow()->valueText(), QStringLiteral("直前に使ったペン"));

    settings->penRow()->choose(QStringLiteral("a"));
    EXPECT_EQ(store.pencilShortcutPen, QStringLiteral("a"));
    settings->penRow()->choose(QStringLiteral("@previous"));
    // The row's @previous option is stored as no value at all. The eraser choice below then makes
    // the third report.
    EXPECT_FALSE(store.pencilShortcutPen.has_value());
    settings->eraserRow()->choose(QStringLiteral("partial"));
    EXPECT_EQ(store.pencilShortcutEraser, QStringLiteral("partial"));
    EXPECT_EQ(changes, 3);
}

TEST_F(WritingSettingsTest, ADragOfThePressureCurveReportsOnceWhenLetGo) {
    auto settings = make();
    PressureCurveControl* control = settings->pressure();
    // Each move reaches the store and the preview at once, but the report waits for release(). A
    // second release with no move between adds nothing, and the reset reports by itself, which
    // brings the count to 2.
    for (double value : {1.1, 1.3, 1.45, 1.6})
        control->move(value);
    EXPECT_DOUBLE_EQ(store.pressureCurve, 1.6);
    EXPECT_DOUBLE_EQ(control->preview()->exponent(), 1.6);
    EXPECT_EQ(changes, 0);
    control->release();
    control->release();
    EXPECT_EQ(changes, 1);
    control->resetToStandard();
    EXPECT_DOUBLE_EQ(store.pressureCurve, 1.0);
    EXPECT_EQ(changes, 2);
}

TEST_F(WritingSettingsTest, ASliderReleasedByTheMouseCommitsTheMove) {
    auto settings = make();
    settings->resize(400, 800);
    settings->show();
    NotesHapticSlider* slider = settings->pressure()->slider();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(settings.get()));
    // changeTo() stands in for the drag, and the release goes straight to the slider. The count is
    // awaited, so the report may arrive after sendEvent() returns.
    slider->changeTo(2.0);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(5, 5), slider->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                        Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(slider, &release);
    ASSERT_TRUE(testing_support::waitUntil([&] { return changes == 1; }));
    EXPECT_DOUBLE_EQ(store.pressureCurve, 2.0);
}

TEST_F(WritingSettingsTest, ClosingInTheMiddleOfADragStillSavesTheExponent) {
    // Watches from before the settings exist. Closing has to get 1.6 into the file without telling
    // anyone, through the callback or through changed.
    QSignalSpy told(&store, &NotesAppearance::changed);
    auto settings = make();
    settings->pressure()->move(1.6);
    settings.reset();
    testing_support::waitFor(store.whenIdle());
    EXPECT_DOUBLE_EQ(savedFile().at("pressureCurve").as_double(), 1.6);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(told.count(), 0);
}

TEST(PressurePreviewCurve, BendsBelowOrAboveTheGuide) {
    const QSizeF size(200, 62);
    // Point 50 of 0 to 100 is the half-way input. With a height of 62 the curve runs from y 54 up
    // to y 8, so the straight guide is at 54 - 23 = 31 there.
    const auto middle = [&](double exponent) { return PressurePreview::curvePoints(exponent, size)[50].y(); };
    const double guide = (size.height() - 8) - 0.5 * (size.height() - 16);
    EXPECT_DOUBLE_EQ(middle(1), guide);
    EXPECT_GT(middle(2), guide);  // lower on screen: below the guide
    EXPECT_LT(middle(0.5), guide);
    // Both ends stay fixed for a bent curve too, and 101 points make 100 steps.
    const QList<QPointF> points = PressurePreview::curvePoints(1.7, size);
    EXPECT_EQ(points.size(), 101);
    EXPECT_EQ(points.first(), QPointF(0, size.height() - 8));
    EXPECT_EQ(points.last(), QPointF(size.width(), 8));
}

TEST_F(WritingSettingsTest, SwitchesStoreTheirValueAndReport) {
    auto settings = make();
    for (const char* field : {"snapObjects", "snapGrid", "mathConversion"}) {
        SettingsSwitchRow* row = settings->switchRow(QString::fromLatin1(field));
        ASSERT_TRUE(row) << field;
        // One toggle leaves each value on, so they start off; each reports once, making 3.
        row->toggle();
    }
    EXPECT_TRUE(store.snapObjects);
    EXPECT_TRUE(store.snapGrid);
    EXPECT_TRUE(store.mathConversion);
    EXPECT_EQ(changes, 3);
    EXPECT_EQ(settings->handRow()->options().subtitle, QStringLiteral("未設定"));
    store.handedness = QStringLiteral("left");
    // The field was set directly in the store, so the row is asked to read it again before the new
    // hand is expected.
    settings->refresh();
    EXPECT_EQ(settings->handRow()->options().subtitle, QStringLiteral("左利き"));
}

}  // namespace
