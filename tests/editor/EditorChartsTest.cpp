// Chart editing on an active chart object: the action appears only with an installed
// chart editor, a placed map is one undo step that is saved, a closed editor changes
// nothing.

#include "EditorInputFixture.h"

#include "editor/EditorCharts.h"
#include "editor/NoteObjectNode.h"
#include "editor/ObjectBoxActions.h"

#include "engine/Futures.h"

#include <QAbstractButton>
#include <QPromise>
#include <boost/json.hpp>

namespace notes::testing {
namespace {

namespace json = boost::json;

JsonMap chartOf(const char* text) { return JsonMap(json::parse(text).as_object()); }

class EditorChartsTest : public EditorInputFixture {
protected:
    void TearDown() override {
        EditorCharts::setOpener({});
        EditorInputFixture::TearDown();
    }

    // A page holding one chart object, opened, with the chart active.
    NoteTextPtr openWithChart() {
        NotebookPtr note = blankNotebook();
        auto chart = std::make_shared<NoteText>(
            QString(), 0xFF2F6F68, 100, 100,
            NoteTextOptions{.chart = chartOf(R"({"kind":"table","title":"t","rows":[["a",1.0]]})"), .width = 480,
                            .height = 320});
        note->pages[0]->texts.append(chart);
        EXPECT_TRUE(testing_support::waitFor(library->createNotebook(note)));
        open(note);
        editor().setState([&] { editor().textEdit().setEditedText(chart); });
        return chart;
    }

    QAbstractButton* chartButton() {
        QWidget* bar = canvas().objectToolbar();
        QWidget* found = bar ? bar->findChild<QWidget*>(QStringLiteral("object-action-") + ObjectBoxActions::kChart) : nullptr;
        return found ? found->findChild<QAbstractButton*>() : nullptr;
    }

    // Installs an opener whose answers the test gives; `opened` counts the calls.
    void installOpener() {
        EditorCharts::setOpener([this](QWidget*, const JsonMap& chart) {
            shownChart = chart;
            answer = engine::startedPromise<std::optional<JsonMap>>();
            return answer->future();
        });
    }

    std::optional<JsonMap> shownChart;
    std::shared_ptr<QPromise<std::optional<JsonMap>>> answer;
};

TEST_F(EditorChartsTest, WithoutAChartEditorTheActionIsHidden) {
    openWithChart();
    ASSERT_TRUE(canvas().objectToolbar());
    EXPECT_FALSE(chartButton());
}

TEST_F(EditorChartsTest, APlacedMapIsOneSavedUndoStep) {
    installOpener();
    const NoteTextPtr chart = openWithChart();
    ASSERT_TRUE(chartButton());
    const qsizetype undo = editor().undoHistory().undoEntries().size();
    chartButton()->click();
    ASSERT_TRUE(shownChart);
    EXPECT_EQ(*shownChart, *chart->chart);
    const JsonMap placed = chartOf(R"({"kind":"donut","title":"学習記録","rows":[["国語",30.0]]})");
    engine::finishWith(answer, std::optional<JsonMap>(placed));
    ASSERT_TRUE(testing_support::waitUntil([&] { return editor().undoHistory().undoEntries().size() == undo + 1; }));
    EXPECT_EQ(*chart->chart, placed);
    testing_support::waitFor(editor().flushSaves());
    testing_support::waitFor(library->whenIdle());
    // Read back from the store: the placed map was saved.
    const NotebookPtr reread = testing_support::waitFor(store->readNotebookModel(editor().note()->id()));
    ASSERT_TRUE(reread);
    ASSERT_EQ(reread->pages[0]->texts.size(), 1);
    EXPECT_EQ(reread->pages[0]->texts[0]->chart, placed);
    // Undo brings the old map back.
    editor().history(true);
    EXPECT_EQ(editor().page()->texts[0]->chart->textValue(u"kind"), QStringLiteral("table"));
}

TEST_F(EditorChartsTest, AClosedEditorChangesNothing) {
    installOpener();
    const NoteTextPtr chart = openWithChart();
    const JsonMap before = *chart->chart;
    const qsizetype undo = editor().undoHistory().undoEntries().size();
    ASSERT_TRUE(chartButton());
    chartButton()->click();
    engine::finishWith(answer, std::optional<JsonMap>());
    testing_support::drainPostedEvents();
    EXPECT_EQ(editor().undoHistory().undoEntries().size(), undo);
    EXPECT_EQ(*chart->chart, before);
}

}  // namespace
}  // namespace notes::testing

namespace notes::testing {

// A placed chart map is drawn again: the canvas node of the chart is stale once its map changes.
TEST(NoteObjectNodeChart, AChangedChartMakesTheNodeStale) {
    NotePage page;
    auto chart = std::make_shared<NoteText>(
        QString(), 0xFF2F6F68, 10, 10,
        NoteTextOptions{.chart = JsonMap(boost::json::parse(R"({"kind":"table","title":"t","rows":[["a",1.0]]})").as_object()),
                        .width = 480,
                        .height = 320});
    NoteObjectNode node(page, chart);
    EXPECT_FALSE(node.stale());
    chart->chart = JsonMap(boost::json::parse(R"({"kind":"donut","title":"t","rows":[["a",1.0]]})").as_object());
    EXPECT_TRUE(node.stale());
}

}  // namespace notes::testing
