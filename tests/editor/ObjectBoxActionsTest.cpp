// The object box's actions on their view alone: a page with one text box, and an editor of
// counters behind the view.

#include "editor/EditorSelection.h"
#include "editor/EditorTextEditing.h"
#include "editor/EditorTools.h"
#include "editor/LassoActionBar.h"
#include "editor/ObjectBoxActions.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <memory>

namespace notes {
namespace {

// Stands in for the editor behind ObjectBoxActions, to check what pressing a toolbar button does.
// actions() builds the view from the fixture's own page, selection and text editing state,
// toolbar() turns that into a row of labelled actions, and press() runs one by its label. The
// effect shows either as a line in calls, when the editor is asked for something, or as a changed
// box or page with the counters raised. Rows are pressed after the temporary ObjectBoxActions that
// built them is gone, and the callbacks capture this, so the fixture has to outlive its rows and
// stay in place.
struct FakeBoxEditor {
    FakeBoxEditor() {
        // The page shares the fixture's box object, so a button's effect can be read from box
        // directly, even after the box has left the page.
        page->texts = {box};
        notebook = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = {page}});
    }

    ObjectBoxActions actions() {
        return ObjectBoxActions(ObjectBoxActionsView{
            .context = *context,
            .textEdit = textEdit,
            .selection = selection,
            .tools = tools,
            .note = [this] { return notebook; },
            .page = [this] { return page; },
            .mounted = [] { return true; },
            .change = [this](const std::function<void()>& change) {
                // Counted before the function is looked at, so a change passed without one still
                // counts.
                ++changes;
                if (change)
                    change();
            },
            .checkpoint = [this] { ++checkpoints; },
            .persist = [this] { ++persists; },
            .finishText = [this] { calls << QStringLiteral("finishText"); },
            .changePage = [this](int index) { calls << QStringLiteral("page %1").arg(index); },
            .organise = [this](const NoteTextPtr& object) { calls << QStringLiteral("organise ") + object->text; },
            .showLayers = [this] { calls << QStringLiteral("layers"); },
            .recolor = [this](const NoteTextPtr& object) { calls << QStringLiteral("recolor ") + object->text; },
            .isConverted = [this](const NoteText* text) { return converted && text == box.get(); },
            .reviewConverted = [this](const NoteTextPtr& object) { calls << QStringLiteral("review ") + object->text; }});
    }

    // The press of the toolbar's button with this label; false without one.
    bool press(const QList<ObjectBoxAction>& row, const QString& label) {
        // True means that a button with a handler was found and run, not that it had an effect. A
        // matching action without a handler is passed over.
        for (const ObjectBoxAction& action : row)
            if (action.label == label && action.press) {
                action.press();
                return true;
            }
        return false;
    }

    // Held by pointer so that a test can destroy the widget while the rest of the fixture lives
    // on.
    std::unique_ptr<QWidget> context = std::make_unique<QWidget>();
    NotePagePtr page = std::make_shared<NotePage>();
    NoteTextPtr box = std::make_shared<NoteText>(QStringLiteral("箱"), 0xFF000000, 10, 10);
    NotebookPtr notebook;
    EditorTextEditing textEdit;
    EditorSelection selection;
    EditorTools tools;
    bool converted = false;
    int changes = 0, checkpoints = 0, persists = 0;
    QStringList calls;
};

TEST(ObjectBoxActionsTest, TheToolbarsButtonsActThroughTheView) {
    const struct {
        QString label;
        QString call;  // what the editor was asked; empty: the box changed instead
    } cases[] = {{LassoActionBar::kOrganise, QStringLiteral("organise 箱")},
                 {ObjectBoxActions::kLayers, QStringLiteral("layers")},
                 {ObjectBoxActions::kReviewConverted, QStringLiteral("review 箱")},
                 {ObjectBoxActions::kLock, {}},
                 {ObjectBoxActions::kDelete, {}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label.toStdString());
        // A new editor for each case, since locking and deleting alter the box and page, and the
        // exact counts below start from zero.
        FakeBoxEditor editor;
        editor.converted = true;
        const QList<ObjectBoxAction> row = editor.actions().toolbar(editor.box);
        ASSERT_TRUE(editor.press(row, c.label));
        if (!c.call.isEmpty()) {
            EXPECT_EQ(editor.calls, QStringList{c.call});
            EXPECT_EQ(editor.checkpoints, 0);
            continue;
        }
        // A change of the box is one undo step, one state change and one save.
        EXPECT_TRUE(editor.calls.isEmpty());
        EXPECT_EQ(editor.checkpoints, 1);
        EXPECT_EQ(editor.changes, 1);
        EXPECT_EQ(editor.persists, 1);
        if (c.label == ObjectBoxActions::kLock)
            EXPECT_TRUE(editor.box->locked);
        else
            EXPECT_TRUE(editor.page->texts.isEmpty());
    }

    // A text not converted from handwriting has no review; a shape has its line colour.
    FakeBoxEditor editor;
    // converted keeps its default of false here. The failed press adds nothing to calls, which the
    // exact comparison after the recolour relies on.
    EXPECT_FALSE(editor.press(editor.actions().toolbar(editor.box), ObjectBoxActions::kReviewConverted));
    const auto shape = std::make_shared<NoteText>(QStringLiteral("形"), 0xFF000000, 0, 0,
                                                  NoteTextOptions{.shape = QStringLiteral("rect"), .width = 20, .height = 20});
    ASSERT_TRUE(editor.press(editor.actions().toolbar(shape), ObjectBoxActions::kRecolor));
    EXPECT_EQ(editor.calls, QStringList{QStringLiteral("recolor 形")});
}

TEST(ObjectBoxActionsTest, TheEditedBoxsStyleActsOnItAndAKeptButtonOutlivesNoEditor) {
    FakeBoxEditor editor;
    // The box is marked as edited before the row is built; the row taken in this state carries the
    // style and finish buttons pressed below.
    editor.textEdit.setEditedText(editor.box);
    editor.textEdit.setTextEditing(true);
    const QList<ObjectBoxAction> row = editor.actions().toolbar(editor.box);
    ASSERT_TRUE(editor.press(row, ObjectBoxActions::kBold));
    EXPECT_TRUE(editor.box->bold);
    EXPECT_EQ(editor.checkpoints, 1);
    EXPECT_EQ(editor.persists, 1);
    ASSERT_TRUE(editor.press(row, ObjectBoxActions::kFinish));
    // The only entry, so the bold press before it changed the box without asking the editor for
    // anything.
    EXPECT_EQ(editor.calls, QStringList{QStringLiteral("finishText")});
    EXPECT_EQ(editor.checkpoints, 1) << "finishing is no undo step of its own";

    // Deleting the edited box ends its editing with it.
    ASSERT_TRUE(editor.press(row, ObjectBoxActions::kDelete));
    EXPECT_TRUE(editor.page->texts.isEmpty());
    EXPECT_FALSE(editor.textEdit.editedText());
    EXPECT_FALSE(editor.textEdit.textEditing());

    // Once the editor's widget is gone the buttons it kept do nothing.
    editor.context.reset();
    // The presses above have already saved, so the count is taken here and compared, not expected
    // to be zero.
    const int persists = editor.persists;
    // The press still returns true because the old row keeps its handlers. mounted also still
    // answers true, so it is the loss of the widget that stops them.
    EXPECT_TRUE(editor.press(row, ObjectBoxActions::kLock));
    EXPECT_TRUE(editor.press(row, ObjectBoxActions::kUnderline));
    // Readable although the box was deleted from the page, because the fixture holds its own
    // reference.
    EXPECT_FALSE(editor.box->locked);
    EXPECT_EQ(editor.persists, persists);
}

}  // namespace
}  // namespace notes
