// The chart editor: its fields from a map or the defaults, the map it places, refusals
// with their sentence, the row limits, and keystrokes that keep fields, focus and the
// input-method composition.

#include "aids/ChartEditor.h"

#include "design/NotesCards.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "corvelle_ui/support/KitTestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QTest>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <memory>

using namespace notes;
using testing_support::turnEventLoop;

namespace {

namespace json = boost::json;

// Exercises the chart editor at two levels. The plain tests build a ChartEditor directly and work
// its fields, chips and buttons; the fixture tests open it with showChartEditor over a page in a
// real window, where focus, input-method events and the returned future matter. Edits flow from
// the fields into the preview at once, while the place button either emits the finished map
// through placed or sets the error and emits nothing. A preview without a chart is how the tests
// recognise invalid fields.
const QString kError = QStringLiteral("数値を確認してください。円グラフは0以上・合計0より大きい値が必要です。");

// Malformed text or a top-level value that is not an object throws here, so a bad fixture ends the
// test instead of opening the defaults.
JsonMap mapOf(const char* text) { return JsonMap(json::parse(text).as_object()); }

TEST(ChartEditorTest, TheDefaultsPlaceRealValues) {
    ChartEditor editor(std::nullopt);
    EXPECT_EQ(editor.titleField()->text(), QStringLiteral("学習記録"));
    EXPECT_EQ(editor.kind(), QStringLiteral("table"));
    ASSERT_EQ(editor.rowCount(), 3);
    EXPECT_EQ(editor.valueField(0)->text(), QStringLiteral("30"));
    EXPECT_TRUE(editor.chip(QStringLiteral("table"))->isChecked());
    // Stays empty unless the signal arrives. click() and the connected lambda run synchronously,
    // so it can be checked without turning the event loop.
    std::optional<JsonMap> placed;
    QObject::connect(&editor, &ChartEditor::placed, [&](const JsonMap& map) { placed = map; });
    editor.placeButton()->click();
    ASSERT_TRUE(placed);
    EXPECT_EQ(placed->textValue(u"kind"), QStringLiteral("table"));
    EXPECT_EQ(placed->textValue(u"title"), QStringLiteral("学習記録"));
    const json::array& rows = placed->object().at("rows").as_array();
    ASSERT_EQ(rows.size(), 3u);
    const double values[] = {30.0, 45.0, 20.0};
    for (std::size_t i = 0; i < 3; ++i) {
        // Boost.JSON keeps integers and doubles apart, and get_double() requires the double kind.
        // The field text "30" has to come out as 30.0, not as the integer 30.
        ASSERT_TRUE(rows[i].as_array()[1].is_double()) << "written as a real number";
        EXPECT_EQ(rows[i].as_array()[1].get_double(), values[i]);
    }
    EXPECT_EQ(rows[0].as_array()[0], json::value("国語"));
    EXPECT_FALSE(editor.error());
}

TEST(ChartEditorTest, OpeningWithAMapShowsItsTextForms) {
    // The kind of number decides its text: 30.0 shows as "30.0" but the integer 12 as "12". A
    // number in the label place, here 7, is shown as text too.
    ChartEditor editor(mapOf(R"({"kind":"donut","title":"週","rows":[["月",30.0],["火",2.25],[7,12]]})"));
    EXPECT_EQ(editor.kind(), QStringLiteral("donut"));
    EXPECT_TRUE(editor.chip(QStringLiteral("donut"))->isChecked());
    EXPECT_FALSE(editor.chip(QStringLiteral("table"))->isChecked());
    EXPECT_EQ(editor.titleField()->text(), QStringLiteral("週"));
    ASSERT_EQ(editor.rowCount(), 3);
    EXPECT_EQ(editor.valueField(0)->text(), QStringLiteral("30.0"));
    EXPECT_EQ(editor.valueField(1)->text(), QStringLiteral("2.25"));
    EXPECT_EQ(editor.labelField(2)->text(), QStringLiteral("7"));
    EXPECT_EQ(editor.valueField(2)->text(), QStringLiteral("12"));
    // What the map lacks takes the defaults.
    ChartEditor partial(mapOf(R"({"kind":"bar"})"));
    EXPECT_EQ(partial.titleField()->text(), QStringLiteral("学習記録"));
    EXPECT_EQ(partial.rowCount(), 3);
}

TEST(ChartEditorTest, InvalidValuesHideThePreviewAndRefusePlacing) {
    struct Case {
        const char* name;
        QString kind;
        QStringList values;
    };
    // Each row breaks one rule: "3a" is no number, 1e13 is over the size limit, -1 is refused in a
    // pie although -1 + 4 + 2 is above 0, and the donut's values add up to 0.
    const Case cases[] = {
        {"letters", QStringLiteral("table"), {QStringLiteral("3a"), QStringLiteral("45"), QStringLiteral("20")}},
        {"too large", QStringLiteral("bar"), {QStringLiteral("1e13"), QStringLiteral("1"), QStringLiteral("2")}},
        {"pie negative", QStringLiteral("pie"), {QStringLiteral("-1"), QStringLiteral("4"), QStringLiteral("2")}},
        {"donut zeros", QStringLiteral("donut"), {QStringLiteral("0"), QStringLiteral(" 0 "), QStringLiteral("0")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChartEditor editor(std::nullopt);
        editor.setKind(c.kind);
        for (int i = 0; i < 3; ++i)
            editor.valueField(i)->setText(c.values[i]);
        // Checked before the click: the edits alone already take the chart away, whereas the error
        // appears on placing.
        EXPECT_FALSE(editor.preview()->chart());
        int placedCount = 0;
        QObject::connect(&editor, &ChartEditor::placed, [&] { ++placedCount; });
        editor.placeButton()->click();
        EXPECT_EQ(placedCount, 0);
        EXPECT_EQ(editor.error(), kError);
    }
    // Zeros and negatives are fine outside pies.
    ChartEditor bars(std::nullopt);
    bars.setKind(QStringLiteral("bar"));
    // The other rows keep their defaults 45 and 20, so the negative value is the only thing on
    // trial.
    bars.valueField(0)->setText(QStringLiteral("-10"));
    EXPECT_TRUE(bars.preview()->chart());
}

TEST(ChartEditorTest, TheErrorStaysAfterTheFixWhileThePreviewReturns) {
    ChartEditor editor(std::nullopt);
    editor.valueField(1)->setText(QStringLiteral("x"));
    editor.placeButton()->click();
    ASSERT_EQ(editor.error(), kError);
    // The edit brings the preview back but does not clear the error, which still stands from the
    // refused click.
    editor.valueField(1)->setText(QStringLiteral("45"));
    EXPECT_TRUE(editor.preview()->chart());
    EXPECT_EQ(editor.error(), kError);
}

TEST(ChartEditorTest, RowsStayBetweenOneAndThirty) {
    ChartEditor editor(std::nullopt);
    // Removed from the end, so that the index of the next button is still valid: three rows become
    // two, then one.
    editor.removeButton(2)->click();
    editor.removeButton(1)->click();
    ASSERT_EQ(editor.rowCount(), 1);
    EXPECT_FALSE(editor.removeButton(0)->isEnabled());
    // Called directly to get round the disabled button: the lower limit has to hold in the method
    // as well.
    editor.removeRow(0);
    EXPECT_EQ(editor.rowCount(), 1);
    editor.addButton()->click();
    ASSERT_EQ(editor.rowCount(), 2);
    EXPECT_EQ(editor.labelField(1)->text(), QString());
    EXPECT_EQ(editor.valueField(1)->text(), QStringLiteral("0"));
    EXPECT_TRUE(editor.removeButton(0)->isEnabled());
    // Ends only because the button is disabled at the limit; from two rows it takes 28 clicks to
    // reach 30.
    while (editor.addButton()->isEnabled())
        editor.addButton()->click();
    EXPECT_EQ(editor.rowCount(), 30);
    // As with removeRow, the method itself refuses the 31st row.
    editor.addRow();
    EXPECT_EQ(editor.rowCount(), 30);
}

TEST(ChartEditorTest, TitlesAndLabelsStopAtTheFileLimit) {
    const QString longText(1500, QLatin1Char('a'));
    // The string built here lives until the end of the full expression, long enough for mapOf to
    // parse it through c_str().
    ChartEditor editor(mapOf(("{\"title\":\"" + longText.toStdString() + "\",\"rows\":[[\"" + longText.toStdString() +
                              "\",1]]}")
                                 .c_str()));
    EXPECT_EQ(editor.titleField()->text().size(), 1000);
    EXPECT_EQ(editor.labelField(0)->text().size(), 1000);
    // The limit has to hold for text set later as well as for text from the opening map: 1500
    // characters become 1000 either way.
    editor.titleField()->setText(longText);
    EXPECT_EQ(editor.titleField()->text().size(), 1000);
}

// A shown window with a navigator and one page on it, which is what showChartEditor needs to open
// over. The window owns the navigator, so destroying the window takes everything below it along.
class ChartEditorShownTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(1280, 800);
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
        auto* route = new series::SeriesPageRoute([this](series::SeriesRoute&) {
            page = new QWidget;
            return page.data();
        });
        // Set before the push, so that the page arrives without an animation the tests would have
        // to wait for.
        route->settings().transitionMs = 0;
        navigator->push(route);
        window->show();
        // Keyboard focus needs an exposed window; a fatal failure here keeps the test body from
        // running.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        turnEventLoop();
    }
    void TearDown() override {
        window.reset();
        // Lets deferred deletions run before the check that no card is held any more, so nothing
        // leaks into the next test.
        turnEventLoop();
        EXPECT_EQ(NotesCards::holder(), nullptr);
    }
    // Searches the whole window afresh on each call and gives null when no editor is open.
    ChartEditor* shownEditor() { return window->findChild<ChartEditor*>(); }

    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    // Becomes null by itself when the page is destroyed with the window.
    QPointer<QWidget> page;
};

TEST_F(ChartEditorShownTest, PlacingEndsWithTheMapAndClosingWithNone) {
    QFuture<std::optional<JsonMap>> placed = showChartEditor(page, std::nullopt);
    turnEventLoop();
    ChartEditor* editor = shownEditor();
    ASSERT_TRUE(editor);
    editor->chip(QStringLiteral("donut"))->click();
    editor->placeButton()->click();
    // Keeps the event loop turning until the future finishes or the wait times out, since closing
    // the card takes more than the click.
    QTRY_VERIFY(placed.isFinished());
    ASSERT_TRUE(placed.result());
    EXPECT_EQ(placed.result()->textValue(u"kind"), QStringLiteral("donut"));

    QFuture<std::optional<JsonMap>> closed = showChartEditor(page, placed.result());
    turnEventLoop();
    ASSERT_TRUE(shownEditor());
    // The default was typed as "30" but placed as the double 30.0, so the reopened editor shows
    // "30.0".
    EXPECT_EQ(shownEditor()->valueField(0)->text(), QStringLiteral("30.0"));
    navigator->pop();
    QTRY_VERIFY(closed.isFinished());
    // The future finishes in both cases; an empty optional is what tells closing from placing.
    EXPECT_FALSE(closed.result());
}

TEST_F(ChartEditorShownTest, AKeystrokeKeepsTheFieldFocusAndComposition) {
    QFuture<std::optional<JsonMap>> shown = showChartEditor(page, std::nullopt);
    turnEventLoop();
    ChartEditor* editor = shownEditor();
    ASSERT_TRUE(editor);
    // Guarded pointers, so that an editor which rebuilt its rows on a keystroke would show up as
    // null here instead of as a dangling field.
    QPointer<QLineEdit> label = editor->labelField(0);
    QPointer<QLineEdit> value = editor->valueField(0);
    value->setFocus();
    turnEventLoop();
    ASSERT_TRUE(value->hasFocus());
    // The cursor stands at the end of the default text, so typing 5 turns "30" into "305".
    QTest::keyClick(value, Qt::Key_5);
    turnEventLoop();
    EXPECT_EQ(value->text(), QStringLiteral("305"));
    EXPECT_TRUE(value->hasFocus());
    // The same widget, not a new one with equal text; a replaced field would lose the cursor and
    // the composition.
    EXPECT_EQ(editor->valueField(0), value.data());
    EXPECT_EQ(editor->preview()->chart()->encoded().contains("305"), true);

    // A composition runs in the label while a committed character refreshes the preview.
    label->setFocus();
    // At the end of the label, so that the committed character lands after 国語.
    label->setCursorPosition(label->text().size());
    turnEventLoop();
    // One event does two things: it commits 古 and leaves ご as the running composition. text()
    // holds committed characters only, hence 国語古 below.
    QInputMethodEvent start(QStringLiteral("ご"), {});
    start.setCommitString(QStringLiteral("古"));
    QApplication::sendEvent(label, &start);
    turnEventLoop();
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), QStringLiteral("国語古"));
    EXPECT_TRUE(label->hasFocus());
    EXPECT_EQ(editor->labelField(0), label.data());
    EXPECT_TRUE(editor->preview()->chart()->encoded().contains("国語古"));
    // The composition still there ends in the same field.
    QInputMethodEvent end(QString(), {});
    end.setCommitString(QStringLiteral("語"));
    QApplication::sendEvent(label, &end);
    EXPECT_EQ(label->text(), QStringLiteral("国語古語"));
    // Closes the card so that its future finishes before TearDown destroys the window.
    navigator->pop();
    QTRY_VERIFY(shown.isFinished());
}

}  // namespace
