// The writing tools card: opened from the toolbar, the page memo row, pen sets saved and
// applied through the preferences, deletes that fail or come too late, and stamps.

#include "EditorSavingFixture.h"

#include "corvelle_ui/controls/SeriesGlyph.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/GlassButton.h"
#include "design/NotesCardHeader.h"
#include "design/NotesSheetDialog.h"
#include "editor/ActionListRow.h"
#include "editor/EditorPhotos.h"
#include "editor/PenDock.h"
#include "editor/SavedPen.h"
#include "editor/WritingAidMenu.h"
#include "editor/WritingToolsMenu.h"
#include "editor/WritingZoom.h"
#include "editor/WritingZoomWindow.h"
#include "editor/EditorAids.h"
#include "editor/WritingAidControls.h"
#include "design/NotesHapticSlider.h"
#include "design/ToolBubble.h"
#include <QLabel>
#include "design/NotesCardHeader.h"
#include "shell/AskText.h"
#include "shell/NotesAppearance.h"

#include <boost/json.hpp>

#include <QDir>
#include <algorithm>
#include <QPushButton>
#include <QFile>

namespace saving_testing {
namespace {

namespace json = boost::json;

// Runs the writing tools card and the drafting aids popover inside a real editor window, with the
// shared NotesAppearance instance pointed at a folder of the test's own. The helpers open each
// surface the way a user does, from the toolbar cell to the popover and from there to the card,
// and hand back the shown widget or null. Tests put pens, sets and stamps straight into the
// preferences, so TearDown has to empty them again. Transitions are stepped by hand, which is why
// animate() follows nearly every press.
class EditorWritingToolsTest : public EditorSavingTest {
protected:
    void SetUp() override {
        EditorSavingTest::SetUp();
        // Read before the folder is redirected below; TearDown hands this value back to the shared
        // instance.
        previousSupport = NotesAppearance::instance().supportFolder();
        NotesAppearance::instance().setSupportFolder(QDir(folder.path()).filePath(QStringLiteral("prefs")));
    }
    void TearDown() override {
        // A test's name sheet may capture its locals by reference, so the replacement goes before
        // anything else is torn down.
        setNameEntrySheet({});
        // Work a test started on the preferences has to finish while the folder is still the
        // test's own; restoring the folder first could let it land in the previous one.
        testing_support::waitFor(NotesAppearance::instance().whenIdle());
        NotesAppearance& preferences = NotesAppearance::instance();
        // The instance outlives the test. Entries left in these lists would show up as extra rows,
        // or hide the no-stamps hint, in the next test.
        preferences.stamps.clear();
        preferences.penSets.clear();
        preferences.pens.clear();
        preferences.selectedPen.reset();
        preferences.setSupportFolder(previousSupport);
        EditorSavingTest::TearDown();
    }
    // Posted events are drained first so that transitions they start are there to be advanced, and
    // again afterwards to deliver what the finished transitions posted.
    void animate() {
        testing_support::drainPostedEvents();
        driver.advanceInSteps(600);
        testing_support::drainPostedEvents();
    }
    // Filters on visibility because a closed card can still be a child of the window. Null means
    // that no card is shown; tests also compare the pointer to tell that the same card stayed
    // open.
    WritingToolsMenu* shownMenu() const {
        for (WritingToolsMenu* menu : window->findChildren<WritingToolsMenu*>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    WritingAidMenu* shownAidMenu() const {
        for (WritingAidMenu* menu : window->findChildren<WritingAidMenu*>())
            if (menu->isVisible())
                return menu;
        return nullptr;
    }
    // The toolbar's "書くための道具" pressed and the drafting aids popover shown.
    WritingAidMenu* openAidMenu(EditorScreenState& editor) {
        // The cast gives null both when the key is missing and when the widget is of another type,
        // so the one check below covers both cases.
        auto* cell = qobject_cast<GlassButton*>(editor.chromeState().chromeKeys().value(QStringLiteral("writing-aids")));
        // EXPECT rather than ASSERT, since a gtest ASSERT returns without a value and this helper
        // has to return a pointer. The null return below stops the helper, and callers assert on
        // the result.
        EXPECT_TRUE(cell && cell->isVisible());
        if (!cell || !cell->options().onPressed)
            return nullptr;
        EXPECT_EQ(cell->options().label, QStringLiteral("書くための道具"));
        // Calls the button's callback directly, so no mouse event or hit test takes part.
        cell->options().onPressed();
        EXPECT_TRUE(testing_support::waitUntil([&] { return shownAidMenu() != nullptr; }));
        animate();
        // Looked up again after the animation, so a popover that never appeared, or has gone
        // since, comes back as null.
        return shownAidMenu();
    }
    // The card shown through the aid popover's "筆記の設定・その他の道具".
    WritingToolsMenu* openMenu(EditorScreenState& editor) {
        WritingAidMenu* aids = openAidMenu(editor);
        if (!aids)
            return nullptr;
        // The card has no toolbar cell of its own here: the way to it leads through the popover,
        // which must be gone once the card is up, as the check further down requires.
        aids->moreTools()->click();
        EXPECT_TRUE(testing_support::waitUntil([&] { return shownMenu() != nullptr; }));
        animate();
        EXPECT_EQ(shownAidMenu(), nullptr);
        return shownMenu();
    }
    // The preferences cannot be written: the folder's parent is a file.
    void refusePreferences() {
        // Opening the file for writing creates it. A regular file cannot have children, so the
        // folder "blocker/prefs" can never be made and each later write of the preferences fails.
        QFile blocker(QDir(folder.path()).filePath(QStringLiteral("blocker")));
        // In a void helper a failed ASSERT leaves only the helper; the calling test goes on.
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        NotesAppearance::instance().setSupportFolder(blocker.fileName() + QStringLiteral("/prefs"));
    }
    // Goes through SavedPen so that the object has the same fields as a pen the editor writes,
    // which lets tests compare whole objects. The kind must be one that dockEntryKindOf knows, as
    // its result is dereferenced unchecked.
    static json::object pen(const QString& id, const QString& kind, quint32 color) {
        SavedPen made = SavedPen::builtIn(*dockEntryKindOf(kind));
        made.id = id;
        made.color = color;
        return made.toJson();
    }
    // The extra fields are taken by value, so the caller's object is untouched. emplace does not
    // replace an existing key: a "name" already in extra would win. Without extra the entry has a
    // name and nothing else, which makes a pen set without pens.
    static json::object named(const char* name, json::object extra = {}) {
        extra.emplace("name", name);
        return extra;
    }

    QString previousSupport;
    // A fixture member, so it is constructed before SetUp runs and outlives TearDown; the editor
    // window has it for the whole test.
    testing_support::ManualAnimationDriver driver;
};

TEST_F(EditorWritingToolsTest, TheMemoRowClosesTheCardAndOpensThePageMemo) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    WritingToolsMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->header()->title(), QStringLiteral("書くための道具"));
    // No stamps were put into the preferences, so the card shows its hint in place of stamp rows.
    EXPECT_TRUE(menu->showsNoStampsHint());
    // The card rises from the bottom and stops 10 below the pen dock along the top.
    const PenDock* dock = editor.chromeState().penDockView();
    ASSERT_TRUE(dock && dock->isVisible());
    // dockRect() is in the dock's own coordinates. It is moved by the dock's position in the
    // window, and the card is mapped the same way, so that the two edges can be compared.
    const QRectF dockRect = dock->dockRect().translated(QPointF(dock->mapTo(window.get(), QPoint())));
    const QRect card(menu->mapTo(window.get(), QPoint()), menu->size());
    // One unit less than the gap of 10 is accepted to allow for rounding: with the dock's lower
    // edge at 100, a card top of 109 passes and 108 fails.
    EXPECT_GE(card.top(), dockRect.bottom() + 9) << "card " << card.top() << " dock " << dockRect.bottom();
    // The writing settings come with an application that can open them; the compass and
    // the zoom window are offered.
    EXPECT_TRUE(menu->row(QStringLiteral("writing-tools-aid-compass")));
    ASSERT_TRUE(menu->row(QStringLiteral("writing-tools-zoom-window")));
    EXPECT_EQ(menu->row(QStringLiteral("writing-tools-zoom-window"))->label(), u"拡大筆記窓"_qs);
    // This test installs no appSettingsSheet, so the settings row must be missing. All rows are
    // searched by label, which finds the row even under another object name.
    for (const char* label : {"筆圧・吸着・利き手"})
        for (ActionListRow* row : menu->findChildren<ActionListRow*>())
            EXPECT_NE(row->label(), QString::fromUtf8(label));
    menu->row(QStringLiteral("writing-tools-memo"))->press();
    animate();
    // Waits for a sheet that is visible, not merely present, because the sheet comes up after the
    // card has begun to close.
    EXPECT_TRUE(testing_support::waitUntil([&] {
        for (auto* dialog : window->findChildren<NotesSheetDialog*>(QStringLiteral("note-text-sheet")))
            if (dialog->isVisible())
                return true;
        return false;
    }));
    EXPECT_EQ(shownMenu(), nullptr);

    // Nothing opens during a contact.
    editor.pointerRouter().holdContact(7);
    // The refusal shows in the future being finished on return, before any event is processed. A
    // card that opened would keep it pending.
    QFuture<void> refused = editor.writingToolsMenu();
    EXPECT_TRUE(refused.isFinished());
    editor.pointerRouter().releaseContact();
}

// "筆圧・吸着・利き手" closes the card and opens the application settings with the editor's
// library.
TEST_F(EditorWritingToolsTest, TheSettingsRowOpensTheApplicationSettings) {
    QList<Library*> asked;
    // The hook is static, shared by all editors, and holds a reference to the local list. It
    // returns a finished future so that the caller has nothing to wait for.
    EditorScreenState::appSettingsSheet = [&asked](QWidget*, Library* library) {
        asked << library;
        return engine::readyFuture();
    };
    EditorScreenState& editor = openOnNavigator(notebook(1));
    WritingToolsMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    ActionListRow* row = menu->row(QStringLiteral("writing-tools-settings"));
    ASSERT_TRUE(row);
    EXPECT_EQ(row->label(), WritingToolsMenu::kSettings);
    EXPECT_EQ(row->subtitle(), WritingToolsMenu::kSettingsSubtitle);
    row->press();
    animate();
    EXPECT_TRUE(testing_support::waitUntil([&] { return !asked.isEmpty(); }));
    // Comparing whole lists checks two things at once: the sheet was asked for exactly once, and
    // with this editor's library.
    EXPECT_EQ(asked, (QList<Library*>{editor.screen().library}));
    EXPECT_EQ(shownMenu(), nullptr);
    EditorScreenState::appSettingsSheet = {};
}

// The card's rows top to bottom, each with its glyph; "拡大筆記窓" closes the card and opens
// the writing zoom window, and pressed again closes it.
TEST_F(EditorWritingToolsTest, TheRowsComeInOrderWithTheirGlyphsAndTheZoomRowTogglesTheWindow) {
    // Installed only so that the settings row appears; this test never presses it.
    EditorScreenState::appSettingsSheet = [](QWidget*, Library*) { return engine::readyFuture(); };
    NotesAppearance& preferences = NotesAppearance::instance();
    // One named set and one named stamp are enough to produce the rows pen-set-0 and stamp-0.
    // Neither is applied, so they need no pens or data.
    preferences.penSets = {named("授業用")};
    preferences.stamps = {named("座標軸")};
    EditorScreenState& editor = openOnNavigator(notebook(1));
    WritingToolsMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    struct Row {
        const char* name;
        QString label;
        QString subtitle;
        const char* icon;
    };
    // An empty subtitle stands for a row without one; the order of this list is the order expected
    // on screen.
    const QList<Row> expected{
        {"writing-tools-settings", u"筆圧・吸着・利き手"_qs, u"書き心地を自分に合わせる"_qs, "tune_outlined"},
        {"writing-tools-zoom-window", u"拡大筆記窓"_qs, u"ページ全体を見ながら、細かく書く"_qs, "zoom_in"},
        {"writing-tools-memo", u"ページ全体のメモ"_qs, {}, "notes"},
        {"writing-tools-aid-ruler", u"定規"_qs, {}, "straighten"},
        {"writing-tools-aid-protractor", u"分度器"_qs, {}, "architecture"},
        {"writing-tools-aid-compass", u"コンパス"_qs, {}, "circle_outlined"},
        {"pen-sets", u"ペンのお気に入りセット"_qs, u"今のペンを、名前を付けて保存"_qs, "bookmarks"},
        {"pen-set-0", u"授業用"_qs, {}, "edit"},
        {"stamp-0", u"座標軸"_qs, {}, "bookmark_border"},
    };
    QList<ActionListRow*> shown;
    // Rows that exist but are hidden would upset the count, so only visible ones are collected.
    for (ActionListRow* row : menu->findChildren<ActionListRow*>())
        if (row->isVisible())
            shown << row;
    // findChildren follows the object tree, not the layout. Rows may sit in different parents, so
    // each position is mapped to the card before the heights are compared.
    std::sort(shown.begin(), shown.end(), [menu](ActionListRow* a, ActionListRow* b) {
        return a->mapTo(menu, QPoint()).y() < b->mapTo(menu, QPoint()).y();
    });
    // ASSERT, because the loop below indexes shown by the positions of expected and would run past
    // its end if rows were missing.
    ASSERT_EQ(shown.size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        const Row& want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(shown[i]->objectName(), QString::fromLatin1(want.name));
        EXPECT_EQ(shown[i]->label(), want.label);
        EXPECT_EQ(shown[i]->subtitle(), want.subtitle);
        EXPECT_EQ(shown[i]->icon(), QString::fromLatin1(want.icon));
        // A matching name alone would not show that there is anything to draw, so the glyph is
        // looked up as well.
        EXPECT_TRUE(series::SeriesGlyph::exists(shown[i]->icon()));
    }
    auto* save = qobject_cast<RowIconButton*>(menu->button(u"pen-set-save"_qs));
    ASSERT_TRUE(save);
    EXPECT_EQ(save->icon(), u"add"_qs);

    // The first round uses the card that is already open. Its press closes the card, so the second
    // round opens it anew; the same row then has to close the zoom window.
    for (const bool opens : {true, false}) {
        SCOPED_TRACE(opens);
        if (!opens)
            menu = openMenu(editor);
        ASSERT_TRUE(menu);
        menu->row(u"writing-tools-zoom-window"_qs)->press();
        animate();
        ASSERT_TRUE(testing_support::waitUntil([&] { return shownMenu() == nullptr; }));
        EXPECT_EQ(editor.writingZoom().zoomPaneOpen(), opens);
        // A closed zoom window may be null or merely hidden. The && covers both, and does not
        // touch the pointer when it is null.
        EXPECT_EQ(editor.writingZoom().window() && editor.writingZoom().window()->isVisible(), opens);
    }
    EditorScreenState::appSettingsSheet = {};
}

TEST_F(EditorWritingToolsTest, TheAidPopoverAddsItsTilesKindsAndTheCardsRowsToggleThem) {
    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    WritingAidMenu* aids = openAidMenu(editor);
    ASSERT_TRUE(aids);
    EXPECT_EQ(aids->header()->title(), QStringLiteral("製図道具"));
    QStringList keys;
    for (WritingAidTile* tile : aids->tiles())
        keys << tile->objectName();
    // Compares the whole list, so a missing, additional or reordered tile fails.
    EXPECT_EQ(keys, (QStringList{u"writing-aid-ruler"_qs, u"writing-aid-protractor"_qs, u"writing-aid-compass"_qs,
                                 u"writing-aid-triangle45"_qs, u"writing-aid-triangle30"_qs}));
    EXPECT_EQ(aids->tile(u"triangle30"_qs)->label(), u"三角定規 30° / 60°"_qs);
    aids->tile(u"protractor"_qs)->click();
    animate();
    ASSERT_TRUE(testing_support::waitUntil([&] { return shownAidMenu() == nullptr; }));
    ASSERT_EQ(editor.page()->draftingAids.size(), 1);
    EXPECT_EQ(editor.aids().writingAid(), u"protractor"_qs);
    // ASSERT guards the call to last() below, which needs a list with at least one entry.
    ASSERT_FALSE(library->calls.isEmpty()) << "the aid is saved";
    // The save names just the page that was changed, not the whole notebook.
    EXPECT_EQ(library->calls.last().ids, QSet<QString>{note->pages[0]->id});
    settle();

    // The card's rows: the active protractor goes, a ruler comes.
    for (const auto& [row, count, kind] : {std::tuple{"writing-tools-aid-protractor", 0, ""},
                                           std::tuple{"writing-tools-aid-ruler", 1, "ruler"}}) {
        // The order of the two rounds matters. The popover left one protractor, so the first row
        // takes the count from 1 to 0, and the ruler row then brings it from 0 to 1.
        SCOPED_TRACE(row);
        // Emptied in each round, so that the check at the end sees this round's save and not an
        // earlier one.
        library->calls.clear();
        WritingToolsMenu* menu = openMenu(editor);
        ASSERT_TRUE(menu);
        ASSERT_TRUE(menu->row(QString::fromLatin1(row)));
        menu->row(QString::fromLatin1(row))->press();
        animate();
        ASSERT_TRUE(testing_support::waitUntil([&] { return shownMenu() == nullptr; }));
        EXPECT_EQ(editor.page()->draftingAids.size(), count);
        // With no active aid the optional is empty; value_or turns it into an empty string, which
        // equals the "" expected after the protractor goes.
        EXPECT_EQ(editor.aids().writingAid().value_or(QString()), QString::fromLatin1(kind));
        EXPECT_FALSE(library->calls.isEmpty());
        settle();
    }

    // Nothing opens while a finger holds an aid.
    editor.aids().holdAidPointer(3);
    // As with the card during a contact, the refusal is a future that is already finished when the
    // call returns.
    EXPECT_TRUE(editor.writingAidMenu().isFinished());
    EXPECT_EQ(shownAidMenu(), nullptr);
    editor.aids().clearAidPointers();
}

TEST_F(EditorWritingToolsTest, APenSetBringsBackItsPensAndTheCurrentPen) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    NotesAppearance& preferences = NotesAppearance::instance();
    // Five pens of different kinds and colours, so that a lost, swapped or altered pen shows in
    // the comparison.
    const std::vector<json::object> five{pen(u"a"_qs, u"ballpoint"_qs, 0xFF000000), pen(u"b"_qs, u"marker"_qs, 0xFFFF0000),
                                         pen(u"c"_qs, u"pencil"_qs, 0xFF00FF00), pen(u"d"_qs, u"fountain"_qs, 0xFF0000FF),
                                         pen(u"e"_qs, u"brush"_qs, 0xFF808080)};
    preferences.pens = five;
    // Neither the first nor the last pen, so a restore that merely fell back to one end of the
    // list would fail.
    preferences.selectedPen = u"c"_qs;
    QStringList asked;
    // Stands in for the name dialog: it records the title and hint it was given and answers at
    // once. The blanks around the answer are deliberate, since the saved name must come out
    // trimmed.
    setNameEntrySheet([&](QWidget*, const QString& title, const QString& hint, const QString&) {
        asked << title << hint;
        return engine::readyFuture(std::optional<QString>(u"  数学 "_qs));
    });
    WritingToolsMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    menu->button(u"pen-set-save"_qs)->click();
    // The set appears in memory first; the wait for whenIdle() after it lets the write end before
    // the card is examined.
    ASSERT_TRUE(testing_support::waitUntil([&] { return preferences.penSets.size() == 1; }));
    testing_support::waitFor(preferences.whenIdle());
    testing_support::drainPostedEvents();
    EXPECT_EQ(asked, (QStringList{u"ペンセットの名前"_qs, u"授業用・数学用など"_qs}));
    EXPECT_EQ(menu->penSetTitles(), QStringList{u"数学"_qs});
    EXPECT_EQ(preferences.penSets[0].at("name").as_string(), "数学");

    // Other pens later; applying the set brings the five back with "c" current.
    preferences.pens = {pen(u"z"_qs, u"ballpoint"_qs, 0xFF123456)};
    preferences.selectedPen = u"z"_qs;
    // Read after the direct assignments above, so that only the application of the set is counted.
    // The rise by exactly one shows that the pens and the current pen change as a single step.
    const int revision = preferences.pensRevision;
    menu->row(u"pen-set-0"_qs)->press();
    animate();
    EXPECT_EQ(preferences.pens, five);
    EXPECT_EQ(preferences.selectedPen, u"c"_qs);
    EXPECT_EQ(preferences.pensRevision, revision + 1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return shownMenu() == nullptr; })) << "applying closes the card";
    ASSERT_TRUE(editor.chromeState().penDockView());
    // The dock in the window has to follow the preferences: it held one pen's worth of data before
    // and must now show all five.
    EXPECT_EQ(editor.chromeState().penDockView()->pens().size(), 5);
}

TEST_F(EditorWritingToolsTest, UnreadableSetsStayAndFailedOrStaleDeletesChangeNothing) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    NotesAppearance& preferences = NotesAppearance::instance();
    json::object broken = named("壊れた");
    // Neither element can be read as a pen: one is a bare number, the other has a number where the
    // kind's name belongs. The second set has no "pens" at all, so both end in the same notice.
    broken.emplace("pens", json::array{json::value(3), json::object{{"kind", 5}}});
    preferences.penSets = {broken, named("空")};
    WritingToolsMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    // Sets that cannot be applied are still listed under their names, so that they can be seen and
    // deleted.
    EXPECT_EQ(menu->penSetTitles(), (QStringList{u"壊れた"_qs, u"空"_qs}));
    const std::vector<json::object> pensBefore = preferences.pens;
    for (const char* row : {"pen-set-0", "pen-set-1"}) {
        SCOPED_TRACE(row);
        menu->row(QString::fromLatin1(row))->press();
        animate();
        EXPECT_TRUE(notices().contains(WritingToolsMenu::kNoSavedPens));
        EXPECT_EQ(shownMenu(), menu) << "the card stays open";
        EXPECT_EQ(preferences.pens, pensBefore);
    }

    // A delete whose write fails puts the entry back where it was.
    refusePreferences();
    menu->button(u"pen-set-delete-0"_qs)->click();
    testing_support::waitFor(preferences.whenIdle());
    testing_support::drainPostedEvents();
    EXPECT_EQ(preferences.penSets.size(), 2u);
    // The failed entry must return to index 0, not to the end of the list; the size alone would
    // not show the difference.
    EXPECT_EQ(preferences.penSets[0], broken);
    EXPECT_TRUE(notices().contains(WritingToolsMenu::kDeleteFailed));

    // A row whose entry moved meanwhile (another editor deleted the first set) does nothing.
    preferences.penSets.erase(preferences.penSets.begin());
    // The list was changed behind the card, whose rows still reflect two sets. Row 1 now points
    // past the end, and row 0 was made for the broken set while index 0 holds the other one.
    // Neither may act on whatever is at its index.
    menu->button(u"pen-set-delete-1"_qs)->click();
    menu->row(u"pen-set-0"_qs)->press();
    testing_support::waitFor(preferences.whenIdle());
    EXPECT_EQ(preferences.penSets, std::vector<json::object>{named("空")});
}

TEST_F(EditorWritingToolsTest, AStampGoesOnAWritablePageOnlyAndDeletingTheLastShowsTheHint) {
    EditorScreenState& editor = openOnNavigator(notebook(1));
    NotesAppearance& preferences = NotesAppearance::instance();
    json::object text{{"id", "t1"}, {"text", "表"}, {"color", 0xFF000000u}, {"x", 10.0}, {"y", 20.0},
                      {"width", 60.0}, {"height", 40.0}};
    // The text starts at the same point as the stamp, (10, 20), so its offset within the stamp is
    // zero and it lands exactly on the spot where the stamp is placed.
    json::object data{{"x", 10.0}, {"y", 20.0}, {"ink", json::array{}}, {"texts", json::array{text}}};
    // Has no name, so the row's title falls back to the general word checked below.
    preferences.stamps = {json::object{{"data", data}}};
    const NotePagePtr page = editor.page();
    // With this layer hidden the page has no layer to write on, so the press must leave the page
    // alone, give a notice and keep the card open.
    page->drawingLayers[0].visible = false;
    WritingToolsMenu* menu = openMenu(editor);
    ASSERT_TRUE(menu);
    EXPECT_EQ(menu->stampTitles(), QStringList{u"スタンプ"_qs});
    menu->row(u"stamp-0"_qs)->press();
    animate();
    EXPECT_TRUE(notices().contains(EditorPhotos::kNoWritableLayer));
    EXPECT_TRUE(page->texts.isEmpty());
    EXPECT_EQ(shownMenu(), menu);

    page->drawingLayers[0].visible = true;
    // Counted before the press: placing the stamp must add exactly one entry, so that a single
    // undo covers it.
    const qsizetype undo = editor.undoHistory().undoEntries().size();
    menu->row(u"stamp-0"_qs)->press();
    animate();
    ASSERT_EQ(page->texts.size(), 1);
    // The stamp goes to a quarter of the page's width and three tenths of its height, whatever its
    // stored position. On a page of 800 by 1132 that would be (200, 339.6).
    EXPECT_EQ(QPointF(page->texts[0]->x, page->texts[0]->y), QPointF(0.25 * page->width, 0.3 * page->height));
    EXPECT_EQ(editor.undoHistory().undoEntries().size(), undo + 1);
    EXPECT_TRUE(testing_support::waitUntil([&] { return shownMenu() == nullptr; }));

    // Placing the stamp closed the card, so the old pointer is replaced before the delete.
    menu = openMenu(editor);
    ASSERT_TRUE(menu);
    menu->button(u"stamp-delete-0"_qs)->click();
    testing_support::waitFor(preferences.whenIdle());
    testing_support::drainPostedEvents();
    EXPECT_TRUE(preferences.stamps.empty());
    // The same card is asked, without being reopened: it has to update itself when its last stamp
    // goes.
    EXPECT_TRUE(menu->showsNoStampsHint());
}

TEST_F(EditorWritingToolsTest, TheCompassOpeningCardSetsTheOpeningAndSavesOnClosing) {
    // 96 units make one inch, or 2.54 cm. The opening of 192 set further down therefore reads 192
    // / 96 * 2.54 = 5.08 cm.
    EXPECT_EQ(CompassOpeningCard::openingText(96), u"針と鉛筆の間隔 2.54 cm"_qs);
    // The upper bound is never below the current opening.
    EXPECT_EQ(CompassOpeningCard::maximumFor(100, QSizeF(800, 1132)), 640);
    // For this page size the bound is 640, which is 0.8 of 800. An opening of 100 leaves it there,
    // while 900 raises it to 900, so the slider's value stays within its range.
    EXPECT_EQ(CompassOpeningCard::maximumFor(900, QSizeF(800, 1132)), 900);

    const NotebookPtr note = notebook(1);
    EditorScreenState& editor = openOnNavigator(note);
    DraftingAid compass;
    compass.id = 3;
    compass.kind = u"compass"_qs;
    compass.length = 96;
    editor.page()->draftingAids = {compass};
    // Selected by id, so the compass has to be on the page first; setState() then lets the
    // controls follow the new selection.
    editor.aids().select(3);
    editor.setState();
    WritingAidControls* bar = editor.chromeState().aidControls();
    ASSERT_TRUE(bar && bar->openingButton()->isVisible());
    EXPECT_EQ(bar->openingButton()->text(), u"開きを調整"_qs);
    library->calls.clear();
    bar->openingButton()->click();
    animate();
    // Assigned inside the wait, because the card and its slider may not exist until the click has
    // been handled.
    NotesHapticSlider* slider = nullptr;
    ASSERT_TRUE(testing_support::waitUntil([&] {
        slider = window->findChild<NotesHapticSlider*>(u"compass-opening-slider"_qs);
        return slider && slider->isVisible();
    }));
    EXPECT_EQ(slider->options().minimum, 12);
    EXPECT_EQ(slider->value(), 96);
    // Calls the slider's callback as a movement would. The page and the label change at once,
    // while saving waits for the card to close.
    slider->options().onChanged(192);
    EXPECT_EQ(editor.page()->draftingAids[0].length, 192);
    auto* label = window->findChild<QLabel*>(u"compass-opening-label"_qs);
    ASSERT_TRUE(label);
    EXPECT_EQ(label->text(), u"針と鉛筆の間隔 5.08 cm"_qs);
    EXPECT_TRUE(library->calls.isEmpty()) << "nothing is saved per movement";
    // Closes the bubble that holds the slider; this is the moment at which the new opening is
    // saved, for the current page only.
    EXPECT_TRUE(popToolBubble(slider));
    animate();
    ASSERT_TRUE(testing_support::waitUntil([&] { return !library->calls.isEmpty(); }));
    EXPECT_EQ(library->calls.last().ids, QSet<QString>{note->pages[0]->id});
    settle();
}

}  // namespace
}  // namespace saving_testing
