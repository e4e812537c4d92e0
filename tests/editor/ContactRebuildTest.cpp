// What a pen-down and a pen-up bring up to date: the canvas's contact part and the header
// buttons whose action came or went; the rest of the canvas (comment views, page surface,
// aids) and of the header stays as the last build left it, unless the stroke changed what
// it shows.

#include "EditorInputFixture.h"

#include "design/GlassButton.h"
#include "editor/CommentConnectors.h"
#include "editor/CommentViews.h"
#include "editor/EditorTools.h"
#include "editor/TabletEditorActionBar.h"
#include "model/ObjectComment.h"

#include <QPointer>

#include <functional>
#include <optional>

using namespace notes;
using namespace notes::testing;

namespace {

class ContactRebuildTest : public EditorInputFixture {
protected:
    // A pen stroke of made-up events from `from`, 200 page units to the right, `downOnly`
    // leaving out its moves and lift. The pass the editor posts runs after the pen-down and
    // after the lift, as the program's loop runs it between real pen events, unless `pass`
    // is false.
    void penStroke(QPointF from, double startMs, bool pass = true, bool downOnly = false) {
        const QList<QPointF> points = line(from, from + QPointF(200, 0));
        double ms = startMs;
        send(event(Kind::Stylus, Phase::Down, points.first(), ms));
        if (pass)
            QCoreApplication::sendPostedEvents(&editor());
        if (downOnly)
            return;
        for (qsizetype i = 1; i < points.size(); ++i)
            send(event(Kind::Stylus, Phase::Move, points[i], ms += 8));
        send(event(Kind::Stylus, Phase::Up, points.last(), ms += 8));
        if (pass)
            QCoreApplication::sendPostedEvents(&editor());
    }

    // Whether the header's button with the key has an action.
    static bool hasAction(const TabletEditorActionBar* bar, const char* key) {
        auto* button = bar ? bar->findChild<GlassButton*>(QLatin1String(key)) : nullptr;
        return button && bool(button->options().onPressed);
    }

    // The cards and connectors the comment views show, in their order.
    static QList<std::tuple<const ObjectComment*, QRectF, QRectF>> shownComments(const PageCanvas& canvas) {
        QList<std::tuple<const ObjectComment*, QRectF, QRectF>> shown;
        for (const PlacedComment& placed : canvas.commentViews()->connectors()->comments())
            shown.append({placed.comment, placed.target, placed.card});
        return shown;
    }
};

TEST_F(ContactRebuildTest, TwentyStrokesRebuildNoCanvasCommentViewOrHeaderButtonThatShowsNothingOfThem) {
    open(blankNotebook());
    const QPointer<TabletEditorActionBar> bar = editor().chromeState().tabletBar();
    ASSERT_TRUE(bar) << "the editor's own chrome shows the tablet bar";
    auto action = [&](const char* key) {
        auto* button = bar->findChild<GlassButton*>(QLatin1String(key));
        return button && bool(button->options().onPressed);
    };
    ASSERT_FALSE(action("header-undo"));
    ASSERT_TRUE(action("stylus-only-toggle") && action("scribble-erase-toggle") && action("audio-review-toggle"));
    // The notebook's first unsaved change rebuilds once (the save queue's own mark).
    editor().persist();
    const QList<GlassButton*> buttons = bar->findChildren<GlassButton*>();
    const int builds = editor().buildCount();
    const int canvasBuilds = canvas().buildCount();
    const int contactBuilds = canvas().contactBuildCount();
    const int commentBuilds = canvas().commentViews()->buildCount();
    const int switches = EditorScreenState::headerActionSwitches();

    for (int i = 0; i < 20; ++i) {
        penStroke(QPointF(100, 100 + 20 * i), 1000 + 500 * i);
        if (i == 0) {
            EXPECT_TRUE(action("header-undo")) << "the first stroke offers the undo";
            EXPECT_EQ(EditorScreenState::headerActionSwitches(), switches + 3 + 3 + 1)
                << "the three input switches off at the pen-down and on again at the pen-up, and the undo";
        }
    }
    ASSERT_EQ(page()->ink.size(), 20);
    EXPECT_EQ(editor().buildCount(), builds) << "no editor rebuild";
    EXPECT_EQ(canvas().buildCount(), canvasBuilds) << "no whole canvas build";
    EXPECT_EQ(canvas().contactBuildCount(), contactBuilds + 40) << "one contact build at each pen-down and pen-up";
    EXPECT_EQ(canvas().commentViews()->buildCount(), commentBuilds) << "no comment view build";
    EXPECT_EQ(EditorScreenState::headerActionSwitches(), switches + 1 + 20 * 2 * 3)
        << "after the undo, only the input switches that follow each pen-down and pen-up";
    EXPECT_TRUE(action("header-undo") && !action("header-redo"));
    EXPECT_TRUE(action("stylus-only-toggle") && action("scribble-erase-toggle") && action("audio-review-toggle"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->findChildren<GlassButton*>(), buttons) << "the same header buttons";
    // What the strokes left is what a whole build shows.
    const QList<series::CanvasNode*> layers = canvas().pageLayerNodes();
    editor().setState();
    EXPECT_EQ(canvas().pageLayerNodes(), layers);
}

// While a text box is edited the canvas cannot take a contact's strokes alone and is built
// whole: once for each pen-down and lift, not a second time by the pass after it.
TEST_F(ContactRebuildTest, AStrokeBesideAnEditedTextBoxBuildsTheCanvasOnceAtEachPenDownAndLift) {
    open(blankNotebook());
    auto text = std::make_shared<NoteText>(QStringLiteral("メモ"), 0xFF000000u, 400, 600);
    page()->texts.append(text);
    editor().setState([&] {
        editor().textEdit().setEditedText(text);
        editor().textEdit().setTextEditing(true);
    });
    // The notebook's first unsaved change rebuilds once (the save queue's own mark).
    editor().persist();
    const int canvasBuilds = canvas().buildCount();
    penStroke(QPointF(100, 100), 1000);
    ASSERT_EQ(page()->ink.size(), 1);
    ASSERT_EQ(editor().textEdit().editedText(), text) << "the text box is still edited";
    EXPECT_EQ(canvas().buildCount(), canvasBuilds + 2);
}

TEST_F(ContactRebuildTest, AStrokeThatTakesACommentsTargetAwayBringsItsConnectorUpToDate) {
    // The comment names one stroke ("ink:named"): strokes beside it leave the comment views
    // alone; a scratch-out over it or the eraser across it drops its card and connector,
    // as a whole build shows it.
    struct Case {
        const char* name;
        Tool tool;
        QList<QPointF> path;
    };
    // A zigzag of eight passes 40 units wide over the named stroke (a scratch-out), and a
    // line down across it.
    QList<QPointF> zigzag;
    for (int pass = 0; pass <= 8; ++pass)
        for (int k = 0; k < 4; ++k)
            zigzag << QPointF(200 + (pass % 2 == 0 ? 10.0 * k : 40 - 10.0 * k), 180 + pass * 5 + k * 1.2);
    const Case cases[] = {{"scratch-out", Tool::pen, zigzag},
                          {"eraser", Tool::eraser, line(QPointF(260, 150), QPointF(260, 250))}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.clear();
        open(blankNotebook());
        penStroke(QPointF(100, 200), 1000);
        ASSERT_EQ(page()->ink.size(), 1);
        page()->ink[0]->commentId = QStringLiteral("named");
        editor().setState([&] {
            page()->comments << std::make_shared<ObjectComment>(std::nullopt, QStringList{QStringLiteral("ink:named")},
                                                                QStringLiteral("メモ"));
        });
        const auto before = shownComments(canvas());
        ASSERT_EQ(before.size(), 1);
        const int commentBuilds = canvas().commentViews()->buildCount();

        penStroke(QPointF(100, 600), 2000);
        penStroke(QPointF(100, 700), 3000);
        EXPECT_EQ(canvas().commentViews()->buildCount(), commentBuilds) << "strokes beside the target";
        EXPECT_EQ(shownComments(canvas()), before);

        if (c.tool != Tool::pen)
            editor().chooseTool(c.tool);
        stroke(Kind::Stylus, c.path, 5000, 6);
        ASSERT_EQ(page()->ink.size(), 2) << "the named stroke is gone";
        // The comment views follow in the pass after the lift.
        QCoreApplication::sendPostedEvents(&editor());
        EXPECT_TRUE(shownComments(canvas()).isEmpty()) << "and its card and connector with it";
        editor().setState();
        EXPECT_TRUE(shownComments(canvas()).isEmpty()) << "as a whole build shows it";
    }
}

TEST_F(ContactRebuildTest, APenDownAndLiftBeforeTheLoopRunsSetOffOnePassAfterThem) {
    // Down and lift in one go: one pass after both (the header never shows the contact);
    // a setState before the pass stands in for it.
    struct Case {
        const char* name;
        bool setState;
        int passes;
    };
    const Case cases[] = {{"the loop runs after the lift", false, 1}, {"a setState before it", true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        editors.clear();
        open(blankNotebook());
        penStroke(QPointF(100, 100), 1000);
        int passes = 0;
        QObject::connect(&editor(), &EditorScreenState::contactUpdated, &editor(), [&] { ++passes; });
        const int contactBuilds = canvas().contactBuildCount();
        const int switches = EditorScreenState::headerActionSwitches();
        penStroke(QPointF(100, 200), 2000, false);
        ASSERT_EQ(page()->ink.size(), 2);
        EXPECT_EQ(canvas().contactBuildCount(), contactBuilds + 2) << "the strokes inside the events";
        EXPECT_EQ(passes, 0) << "the rest after them";
        if (c.setState)
            editor().setState();
        testing_support::drainPostedEvents();
        EXPECT_EQ(passes, c.passes);
        if (!c.setState) {
            EXPECT_EQ(EditorScreenState::headerActionSwitches(), switches) << "the input switches never went off";
        }
        EXPECT_TRUE(hasAction(editor().chromeState().tabletBar(), "stylus-only-toggle"));
        // What the pass (or the setState) left is what a whole build shows.
        const QList<series::CanvasNode*> layers = canvas().pageLayerNodes();
        editor().setState();
        EXPECT_EQ(canvas().pageLayerNodes(), layers);
    }
}

TEST_F(ContactRebuildTest, ThePassAfterAPenDownShowsTheContactInTheHeaderAndTheFirstPaintAfterTheLiftShowsItEnded) {
    open(blankNotebook());
    const QPointer<TabletEditorActionBar> bar = editor().chromeState().tabletBar();
    ASSERT_TRUE(bar);
    // The first stroke's unsaved change rebuilds once (the save queue's own mark). The
    // program's loop runs everything posted after each pen event.
    penStroke(QPointF(100, 50), 500, false);
    testing_support::drainPostedEvents();
    penStroke(QPointF(100, 100), 1000, false, true);
    testing_support::drainPostedEvents();
    EXPECT_FALSE(hasAction(bar, "stylus-only-toggle")) << "switched off while the pen is down";
    // The lift's pass, and the page's layers taking the stroke, run before the window's
    // update request (posted by the first move) and so before the paint of the stroke's end.
    std::optional<bool> atUpdateRequest;
    std::optional<bool> atFirstPaint;
    std::optional<bool> layersDueAtUpdateRequest;
    testing_support::EventWatch request(window.get(), QEvent::UpdateRequest, [&] {
        if (!atUpdateRequest) {
            atUpdateRequest = hasAction(bar, "stylus-only-toggle");
            layersDueAtUpdateRequest = canvas().nodeUpdateDue();
        }
    });
    testing_support::EventWatch paint(&canvas(), QEvent::Paint, [&] {
        if (!atFirstPaint)
            atFirstPaint = hasAction(bar, "stylus-only-toggle");
    });
    QList<QPointF> rest = line(QPointF(100, 100), QPointF(300, 100));
    double ms = 1000;
    for (qsizetype i = 1; i < rest.size(); ++i)
        send(event(Kind::Stylus, Phase::Move, rest[i], ms += 8));
    send(event(Kind::Stylus, Phase::Up, rest.last(), ms += 8));
    ASSERT_EQ(page()->ink.size(), 2);
    EXPECT_FALSE(atUpdateRequest || atFirstPaint) << "nothing painted inside the events";
    EXPECT_TRUE(canvas().nodeUpdateDue()) << "the page's layers take the stroke after the events";
    testing_support::drainPostedEvents();
    ASSERT_TRUE(atUpdateRequest && atFirstPaint) << "the canvas painted the stroke";
    EXPECT_TRUE(*atUpdateRequest && *atFirstPaint) << "with the header switched back";
    EXPECT_EQ(layersDueAtUpdateRequest, false) << "and the page's layers holding it";
}

TEST_F(ContactRebuildTest, APassLeftWaitingByADeletedEditorRunsNothing) {
    open(blankNotebook());
    penStroke(QPointF(100, 100), 1000, false);
    ASSERT_EQ(page()->ink.size(), 1);
    const QPointer<EditorScreenState> gone = &editor();
    editors.clear();
    ASSERT_FALSE(gone);
    // The pass was the editor's own event: it went with the editor.
    testing_support::drainPostedEvents();
    // And a new editor runs its own.
    open(blankNotebook());
    penStroke(QPointF(100, 100), 2000);
    EXPECT_TRUE(hasAction(editor().chromeState().tabletBar(), "stylus-only-toggle"));
}

}  // namespace
