// The note settings: the header's menu and its panel, renaming the notebook, the paper of
// a page as one undo step, and the page action column beside the page, which asks for the
// same settings.

#include "EditorSavingFixture.h"

#include "corvelle_ui/controls/SeriesChoiceOption.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/NotebookPaperControls.h"
#include "design/NotesGlassChoices.h"
#include "design/PaperSettingsSheet.h"
#include "editor/NoteSettingsMenu.h"

#include <QLineEdit>

namespace saving_testing {
namespace {

// Follows a settings choice from the widget that offers it to the notebook, the undo history and
// the store. A test starts an editor action, waits for the panel it opens, acts on that panel and
// then waits for the action's future. Animations depend on a manual driver, so animate() has to
// run after a panel opens or closes. What was saved is checked through a second Library on the
// same store, after settle().
class EditorNoteSettingsTest : public EditorSavingTest {
protected:
    // Events are drained first so that animations they start are included in the advance, and
    // again afterwards to handle what the finished animations posted.
    void animate() {
        testing_support::drainPostedEvents();
        driver.advanceInSteps(600);
        testing_support::drainPostedEvents();
    }
    // Searches all descendants of the window and skips hidden ones, so a panel that exists but is
    // not visible does not count. The result is null when none is visible.
    template <typename T>
    T* shown() const {
        for (T* each : window->findChildren<T*>())
            if (each->isVisible())
                return each;
        return nullptr;
    }
    // The sheet is looked up again after the animation instead of keeping the pointer from the
    // wait. It can be null after a timeout, so callers assert on it.
    PaperSettingsSheet* sheet() {
        EXPECT_TRUE(testing_support::waitUntil([&] { return shown<PaperSettingsSheet>() != nullptr; }));
        animate();
        return shown<PaperSettingsSheet>();
    }
    // Reads through a new Library, so changes that live only in the editor's memory do not show.
    // An unknown id gives an empty pointer.
    NotebookPtr stored(const QString& id) const {
        auto fresh = std::make_shared<Library>(LibraryOptions{.store = store});
        testing_support::waitFor(fresh->load());
        for (const NotebookPtr& notebook : fresh->notebooks())
            if (notebook->id() == id) {
                testing_support::waitFor(fresh->ensureLoaded(notebook));
                return notebook;
            }
        return {};
    }

    testing_support::ManualAnimationDriver driver;
};

TEST(NoteSettingsMenuTest, TheActionsReadTheTitleAndThePage) {
    // The fourth value is left out and so is false, which gives the list without the application
    // settings row.
    const QList<series::SeriesChoiceOption> choices = NoteSettingsMenu::choices({u"数学"_qs, 3, 12});
    QStringList values;
    QStringList keys;
    for (const series::SeriesChoiceOption& choice : choices) {
        values << choice.value.toString();
        keys << choice.key;
    }
    // Where the application settings cannot be opened, their row is left out.
    EXPECT_EQ(values, (QStringList{u"rename"_qs, u"paper-style"_qs, u"duplicate"_qs, u"delete"_qs}));
    EXPECT_EQ(keys.first(), u"note-setting-rename"_qs);
    EXPECT_EQ(choices[0].description, u"数学"_qs);
    EXPECT_EQ(choices[1].description, u"ページ  3 / 12"_qs);
    EXPECT_FALSE(choices[2].description);

    const QList<series::SeriesChoiceOption> all = NoteSettingsMenu::choices({u"数学"_qs, 3, 12, true});
    ASSERT_EQ(all.size(), 5);
    // The theme row comes second and pushes the later rows down by one: duplicate has index 2
    // without it and 3 with it. Tests that choose by index depend on this.
    EXPECT_EQ(all[1].value.toString(), u"theme"_qs);
    EXPECT_EQ(all[1].key, u"note-setting-theme"_qs);
    EXPECT_FALSE(all[1].description);
}

// "アプリ設定" opens the application settings with the editor's library; when they close,
// the editor is built again.
TEST_F(EditorNoteSettingsTest, TheApplicationSettingsOpenWithTheEditorsLibrary) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    QList<Library*> asked;
    // QPromise can be moved but not copied, so the handler and the test share one through a
    // pointer.
    auto closed = std::make_shared<QPromise<void>>();
    closed->start();
    EditorScreenState::appSettingsSheet = [&asked, closed](QWidget*, Library* library) {
        asked << library;
        return closed->future();
    };
    QFuture<void> done = editor.settings(u"theme"_qs);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0], editor.screen().library);
    EXPECT_FALSE(done.isFinished()) << "it waits for the settings to close";
    // Counted while the settings are still open, so only a build that follows their closing can
    // raise it.
    const int builds = editor.buildCount();
    closed->finish();
    EXPECT_TRUE(testing_support::waitUntil([&] { return done.isFinished(); }));
    EXPECT_GT(editor.buildCount(), builds);
    // The hook is static and its handler refers to the local list, so it is removed before that
    // list goes out of scope.
    EditorScreenState::appSettingsSheet = {};
}

TEST_F(EditorNoteSettingsTest, TheHeaderButtonOpensThePanelAndTheChoiceRuns) {
    const NotebookPtr note = notebook(3);
    EditorScreenState& editor = openOnNavigator(note);
    // Pages are counted from 0 here and from 1 in the menu, so index 1 is shown as "2 / 3".
    editor.changePage(1);
    animate();
    auto* menu = qobject_cast<NoteSettingsMenu*>(editor.chromeState().chromeKeys().value(EditorScreenState::kNoteSettingsKey).data());
    ASSERT_TRUE(menu);
    ASSERT_TRUE(menu->isVisible());
    EXPECT_EQ(menu->options().label, u"ノート設定"_qs);
    ASSERT_TRUE(menu->options().onPressed);

    menu->options().onPressed();
    NotesGlassChoices* choices = nullptr;
    // The predicate also stores the panel it finds, so choices is set once the wait succeeds.
    ASSERT_TRUE(testing_support::waitUntil([&] { return (choices = shown<NotesGlassChoices>()) != nullptr; }));
    animate();
    // Four rows means that the theme row is absent, so index 2 below is the duplicate action.
    ASSERT_EQ(choices->options().size(), 4);
    EXPECT_EQ(choices->options()[1].description, u"ページ  2 / 3"_qs);
    choices->choose(2);  // "ページを複製"
    ASSERT_TRUE(testing_support::waitUntil([&] { return note->pages.size() == 4; }));
    // The copy goes in right after the page it was made from: page index 1 is duplicated, the copy
    // gets index 2 and the count rises from 3 to 4.
    EXPECT_EQ(editor.document().index(), 2) << "the copy is shown";

    // Busy: the button is off, in place.
    editor.setState([&] { editor.setBusy(true); });
    EXPECT_FALSE(menu->options().onPressed);
    editor.setState([&] { editor.setBusy(false); });
    EXPECT_TRUE(menu->options().onPressed);
}

TEST_F(EditorNoteSettingsTest, RenamingStoresTheTrimmedNameAndABlankOneChangesNothing) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    const qsizetype undo = editor.undoHistory().undoEntries().size();
    const struct {
        const char* typed;
        const char* title;
    } cases[] = {{"  数学 ", "数学"}, {"   ", "数学"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        QFuture<void> done = editor.settings(u"rename"_qs);
        PaperSettingsSheet* form = sheet();
        ASSERT_TRUE(form);
        form->nameField()->field()->setText(QString::fromUtf8(c.typed));
        form->submit();
        if (QString::fromUtf8(c.typed).trimmed().isEmpty()) {
            animate();
            EXPECT_EQ(shown<PaperSettingsSheet>(), form) << "a blank name is refused in the sheet";
            // A refused name leaves the sheet open and the rename pending. Popping the route
            // closes the sheet, so the wait on done below can end.
            navigator->pop();
        }
        animate();
        testing_support::waitFor(done);
        EXPECT_EQ(note->title, QString::fromUtf8(c.title));
        EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo) << "renaming adds no undo entry";
    }
    // The rename has to reach the store before a fresh library can read it.
    settle();
    const NotebookPtr saved = stored(note->id());
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->title, u"数学"_qs);
}

TEST_F(EditorNoteSettingsTest, APaperWithANewSizeIsUndoneInOneStepAndTheTitleStays) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    const QString paperBefore = editor.page()->paper;
    const qsizetype undo = editor.undoHistory().undoEntries().size();

    // From the page action column beside the page.
    editor.setState([&] { editor.chromeState().setPageActionsShown(true); });
    QWidget* paper = editor.chromeState().pageActionKeys().value(u"paper-style"_qs);
    ASSERT_TRUE(paper);
    EXPECT_TRUE(paper->isEnabled());
    // Choosing an action also puts the column away, which the next line checks before the sheet
    // has opened.
    editor.pageAction(u"paper-style"_qs);
    EXPECT_FALSE(editor.chromeState().pageActionsShown());
    PaperSettingsSheet* form = sheet();
    ASSERT_TRUE(form);
    form->nameField()->field()->setText(u"新しい名前"_qs);
    form->patternPicker()->field()->choose(u"grid"_qs);
    // The size is set on the sheet's working page, and the editor's page takes it only after
    // submit.
    form->workingPage()->width = 600;
    form->workingPage()->height = 900;
    form->submit();
    ASSERT_TRUE(testing_support::waitUntil([&] { return editor.page()->width == 600; }));
    EXPECT_EQ(editor.page()->height, 900);
    EXPECT_EQ(editor.page()->paper, u"grid"_qs);
    EXPECT_EQ(note->title, u"新しい名前"_qs);
    // Pattern, width and height were all changed, yet they add a single entry, so one undo below
    // restores all three.
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 1);

    editor.history(true);
    EXPECT_EQ(editor.page()->width, 800);
    EXPECT_EQ(editor.page()->height, 1132);
    EXPECT_EQ(editor.page()->paper, paperBefore);
    EXPECT_EQ(note->title, u"新しい名前"_qs) << "the name is not undone";
}

TEST_F(EditorNoteSettingsTest, ThePageActionColumnStandsBesideTheRailOrTheEdge) {
    // The size is fixed so that the layout, and with it the expected x positions, does not depend
    // on a default window size.
    window->resize(1000, 700);
    navigator->setGeometry(window->rect());
    EditorScreenState& editor = openOnNavigator(notebook(1));
    const struct {
        bool railOpen;
        int x;
    } cases[] = {{true, 128 + 20}, {false, 12}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.railOpen);
        editor.setState([&] {
            editor.chromeState().setRailOpen(c.railOpen);
            editor.chromeState().setPageActionsShown(true);
        });
        animate();
        ASSERT_TRUE(editor.chromeState().pageActionColumn());
        EXPECT_EQ(editor.chromeState().pageActionColumn()->geometry().x(), c.x);
        EXPECT_EQ(editor.chromeState().pageActionColumn()->width(), 104);
        for (const QString& value : {u"paper-style"_qs, u"duplicate"_qs, u"delete"_qs})
            EXPECT_TRUE(editor.chromeState().pageActionKeys().value(value) && editor.chromeState().pageActionKeys().value(value)->isEnabled());
        // Hidden again so that the next case shows the column anew with its own rail state.
        editor.setState([&] { editor.chromeState().setPageActionsShown(false); });
    }
}

}  // namespace
}  // namespace saving_testing
