// Charts and figures from the editor, signed in, at 1280 x 800 with the pointer scripted
// through the window: a page holding a chart, "表・グラフを編集", the chart editor,
// "ドーナツ", a letter in a value, "ノートに配置" refused, the value fixed and the chart
// placed; undo and redo; "Sagebloom", the request "y=x^2のグラフを描いて", the consent
// dialog, the figure dialog with its page, "次のページに追加" and the new page shown; the
// notebook opened again keeps the page and the chart. With QV_JOURNEY_SHOTS naming a
// folder, the steps leave pictures of the window there.

#include "EditorJourney.h"

#include "aids/ChartEditor.h"
#include "aids/NoteChartPainter.h"
#include "aids/MathDrawingDialog.h"
#include "coach/AiSharingPermission.h"
#include "coach/NotesCoachPanel.h"
#include "coach/DmComposer.h"
#include "editor/ObjectBoxActions.h"
#include "editor/PageCanvas.h"
#include "model/LocalStore.h"
#include "shell/NotesActionButton.h"
#include "workspace/FloatingNotesCards.h"

#include "corvelle_ui/support/PointerScript.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>
#include <boost/json.hpp>

namespace notes {
namespace {

using testing_support::HttpResponse;
using testing_support::waitUntil;
using Kind = series::testing::PointerScript::Kind;

std::string figureReply() {
    const boost::json::object scene{
        {"title", "放物線"},
        {"items", boost::json::array{boost::json::parse(
                      R"({"type":"graph","box":[100,200,700,800],"range":[-3,3,-1,10],"coefficients":[0,0,1]})")}}};
    const boost::json::object answer{{"category", "study"},
                                     {"answer", boost::json::serialize(scene)},
                                     {"actions", boost::json::array()},
                                     {"reaction", ""}};
    return boost::json::serialize(boost::json::object{
        {"message", boost::json::object{{"role", "assistant"}, {"content", boost::json::serialize(answer)}}}});
}

class FiguresJourney : public testing::EditorJourneyFixture {
protected:
    void SetUp() override {
        EditorJourneyFixture::SetUp();
        // The canvas draws charts as the program does.
        installNoteChartPainter();
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }});
        library = std::make_shared<Library>(LibraryOptions{.store = store});
        NotesAccount::setToken(QStringLiteral("access-1"));
        boost::json::object reply{{"refresh_token", "refresh-1"},
                                  {"profile",
                                   {{"public_id", "u1"},
                                    {"display_name", "学習者"},
                                    {"handle", "u1_handle"},
                                    {"profile_complete", true}}}};
        testing_support::waitFor(NotesAccount::remember(reply));
        // No consent stored yet: the figure asks for it.
        service.route(QStringLiteral("/api/settings.php"), [](const testing_support::HttpRequestRecord& request) {
            const boost::json::object body = boost::json::parse(request.body.toStdString()).as_object();
            if (body.at("action") == "save_preference")
                return HttpResponse::json(200, R"({"ok":true})");
            boost::json::object preferences;
            preferences[AiSharingPermission::kPreferenceKey] = "";
            return HttpResponse::json(200, QByteArray::fromStdString(boost::json::serialize(
                                               boost::json::object{{"preferences", preferences}})));
        });
        service.route(QStringLiteral("/api/ai-coach.php"), [this](const testing_support::HttpRequestRecord& request) {
            const boost::json::object body = boost::json::parse(request.body.toStdString()).as_object();
            if (body.contains("image_base64")) {
                ++figureRequests;
                return HttpResponse::json(200, QByteArray::fromStdString(figureReply()));
            }
            return HttpResponse::json(200, R"({"messages":[],"study_day":"2025-01-05"})");
        });
        showNavigator();
    }
    void TearDown() override {
        closeRoutes();
        EditorJourneyFixture::TearDown();
    }

    // A click of the mouse at the middle of a widget, delivered through the window once
    // the widget is enabled and stands still (a sheet may still be sliding in).
    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QPoint last(-1, -1);
        ASSERT_TRUE(waitUntil([&] {
            QTest::qWait(30);
            const QPoint now = widget->mapTo(&navigator, widget->rect().center());
            const bool still = now == last;
            last = now;
            return still && widget->isVisible() && widget->isEnabled();
        }));
        script.wait(400);
        script.tap(Kind::Mouse, QPointF(widget->mapTo(&navigator, widget->rect().center())));
        testing_support::drainPostedEvents();
    }

    // The shown chart editor, or null.
    ChartEditor* chartEditor() { return navigator.findChild<ChartEditor*>(QStringLiteral("chart-editor")); }

    QTemporaryDir folder;
    int figureRequests = 0;
    std::shared_ptr<LocalStore> store;
    std::shared_ptr<Library> library;
    series::testing::PointerScript script{&navigator, series::testing::PointerScript::Route::Window};
};

TEST_F(FiguresJourney, AChartIsEditedAndAFigureBecomesTheNextPage) {
    auto chart = std::make_shared<NoteText>(
        QString(), 0xFF2F6F68, 120, 160,
        NoteTextOptions{.chart = *buildChartMap(QStringLiteral("table"), QStringLiteral("学習記録"),
                                                {{QStringLiteral("国語"), QStringLiteral("30")},
                                                 {QStringLiteral("数学"), QStringLiteral("45")},
                                                 {QStringLiteral("英語"), QStringLiteral("20")}}),
                        .width = 480,
                        .height = 320});
    auto first = std::make_shared<NotePage>();
    first->texts << chart;
    const NotebookPtr note = std::make_shared<Notebook>(
        QStringLiteral("図のノート"), NotebookOptions{.pages = {first, std::make_shared<NotePage>()}});
    ASSERT_TRUE(testing_support::waitFor(library->createNotebook(note)));
    EditorScreenState* editor = openWorkspace(library, note);
    ASSERT_NE(editor, nullptr);

    // The chart is the active object; its toolbar holds "表・グラフを編集".
    editor->setState([&] { editor->textEdit().setEditedText(chart); });
    QWidget* action = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        QWidget* bar = editor->canvas()->objectToolbar();
        QWidget* slot = bar ? bar->findChild<QWidget*>(QStringLiteral("object-action-") + ObjectBoxActions::kChart) : nullptr;
        action = slot ? slot->findChild<QAbstractButton*>() : nullptr;
        return action && action->isVisible();
    }));
    shot(QStringLiteral("figures-01-chart"));
    click(action);
    ChartEditor* chartCard = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (chartCard = chartEditor()) && chartCard->isVisible(); }));
    EXPECT_EQ(chartCard->kind(), QStringLiteral("table"));
    EXPECT_EQ(chartCard->valueField(0)->text(), QStringLiteral("30.0"));
    shot(QStringLiteral("figures-02-chart-editor"));

    // "ドーナツ", a letter in the first value: the hint; placing is refused.
    click(chartCard->chip(QStringLiteral("donut")));
    EXPECT_EQ(chartCard->kind(), QStringLiteral("donut"));
    click(chartCard->valueField(0));
    QTest::keyClick(chartCard->valueField(0), Qt::Key_End);
    QTest::keyClicks(chartCard->valueField(0), QStringLiteral("a"));
    EXPECT_FALSE(chartCard->preview()->chart().has_value()) << "the hint instead of a chart";
    click(chartCard->placeButton());
    ASSERT_TRUE(chartCard->error().has_value());
    EXPECT_EQ(*chartCard->error(), chartValueError());
    shot(QStringLiteral("figures-03-refused"));

    // Fixed: the preview returns, the sentence stays; placed as one undo step.
    QTest::keyClick(chartCard->valueField(0), Qt::Key_Backspace);
    EXPECT_TRUE(chartCard->preview()->chart().has_value());
    EXPECT_TRUE(chartCard->error().has_value());
    const qsizetype undo = editor->undoHistory().undoEntries().size();
    click(chartCard->placeButton());
    ASSERT_TRUE(waitUntil([&] { return !chartEditor(); }));
    EXPECT_EQ(chart->chart->textValue(u"kind").value_or(QString()), QStringLiteral("donut"));
    EXPECT_EQ(editor->undoHistory().undoEntries().size(), undo + 1);
    shot(QStringLiteral("figures-04-placed"));
    editor->history(true);
    EXPECT_EQ(editor->page()->texts.first()->chart->textValue(u"kind").value_or(QString()), QStringLiteral("table"));
    editor->history(false);
    const NoteTextPtr placed = editor->page()->texts.first();
    EXPECT_EQ(placed->chart->textValue(u"kind").value_or(QString()), QStringLiteral("donut"));
    shot(QStringLiteral("figures-05-redone"));

    // "Sagebloom", the figure request, the consent, the figure dialog.
    const std::function<void()> coach = chromeAction(editor, QStringLiteral("sagebloom"));
    ASSERT_TRUE(coach);
    coach();
    NotesCoachPanel* panel = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        FloatingNotesCard* card = FloatingNotesCards::card();
        panel = card ? qobject_cast<NotesCoachPanel*>(card->content()) : nullptr;
        return panel && panel->isVisible() && !panel->loading() && panel->status();
    }, 20000));
    panel->composer()->setText(QStringLiteral("y=x^2のグラフを描いて"));
    // The chat's send button, pressed as the coach journeys press it.
    static_cast<QAbstractButton*>(panel->composer()->button(QStringLiteral("send")))->click();
    QAbstractButton* agree = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        agree = navigator.findChild<QAbstractButton*>(QStringLiteral("ai-sharing-confirm"));
        return agree && agree->isVisible();
    }, 20000));
    EXPECT_EQ(figureRequests, 0) << "nothing is sent before consent";
    shot(QStringLiteral("figures-06-consent"));
    agree->click();
    MathDrawingDialog* dialog = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        dialog = navigator.findChild<MathDrawingDialog*>();
        return dialog && dialog->isVisible() && dialog->request() && !dialog->request()->busy();
    }, 30000));
    ASSERT_TRUE(dialog->request()->preview()) << dialog->request()->failureText().toStdString();
    EXPECT_EQ(figureRequests, 1);
    shot(QStringLiteral("figures-07-figure-dialog"));

    // "次のページに追加": the figure is the page after the first and is shown.
    click(dialog->addButton());
    ASSERT_TRUE(waitUntil([&] { return note->pages.size() == 3 && editor->page() == note->pages[1]; }, 20000));
    EXPECT_FALSE(note->pages[1]->ink.isEmpty());
    const QString figureId = note->pages[1]->id;
    ASSERT_TRUE(waitUntil([&] { return !navigator.findChild<MathDrawingDialog*>(); }));
    shot(QStringLiteral("figures-08-new-page"));

    // Closed and opened again from the notebook file: the figure page and the chart stay.
    closeRoutes();
    ASSERT_TRUE(waitUntil([&] { return navigator.routes().size() == 1; }));
    testing_support::waitFor(library->whenIdle());
    const NotebookPtr reread = testing_support::waitFor(store->readNotebookModel(note->id()));
    ASSERT_EQ(reread->pages.size(), 3);
    EXPECT_EQ(reread->pages[1]->id, figureId);
    ASSERT_FALSE(reread->pages[0]->texts.isEmpty());
    EXPECT_EQ(reread->pages[0]->texts.first()->chart->textValue(u"kind").value_or(QString()), QStringLiteral("donut"));
    EditorScreenState* again = openWorkspace(library, reread);
    ASSERT_NE(again, nullptr);
    shot(QStringLiteral("figures-09-reopened"));
}

}  // namespace
}  // namespace notes
