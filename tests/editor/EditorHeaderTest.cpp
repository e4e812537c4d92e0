// The editor's header: its width, its buttons, the input switches with their notices,
// the recording bookmark, reading mode and the tablet action bar.

#include "EditorInputFixture.h"

#include "corvelle_ui/controls/SeriesAccessibleButton.h"
#include "corvelle_ui/motion/SeriesMotion.h"
#include "design/GlassButton.h"
#include "corvelle_ui/support/ManualAnimationDriver.h"
#include "design/ToolStateNotice.h"
#include "editor/EditorRecording.h"
#include "editor/WritingZoom.h"
#include "editor/ManualSaveIcon.h"
#include "editor/CollapsibleActionBar.h"
#include "editor/TabletEditorActionBar.h"
#include "editor/ToolbarScrollHints.h"
#include "model/NoteText.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>

namespace notes::testing {
namespace {

// A session whose recording flag and bookmark answer the test sets.
class FakeRecording final : public EditorRecording {
public:
    // Reads the public flag at each call, so a test can start or stop "recording" in the middle of
    // its body without building the editor again.
    bool recording() const override { return recordingNow; }
    // Counts the request even when it answers false. A test can then tell "the editor asked and
    // was refused" (calls go up, no notice) from "the editor never asked".
    bool bookmark() override {
        ++bookmarkCalls;
        return bookmarkAdds;
    }
    // No id and no elapsed time even while recordingNow is true: the header tests depend on the
    // flag and the bookmark answer alone.
    std::optional<QString> recordingId() const override { return std::nullopt; }
    std::optional<qint64> elapsedMs() const override { return std::nullopt; }
    void visitPage(const QString&) override {}
    void playInk(const Ink&) override {}
    void playReference(const QString&, qint64) override {}
    // Already finished when returned, so code that waits for the session to end is not held up.
    QFuture<bool> finish() override { return QtFuture::makeReadyFuture(true); }
    void dispose() override {}

    bool recordingNow = false;
    bool bookmarkAdds = true;
    int bookmarkCalls = 0;
};

// openWith() builds an editor that stays in the fixture, and headerButtons(), button() and
// labels() ask that editor for a fresh button list at each call. State set directly on the
// notebook, the session or the editor therefore shows in the next lookup without a rebuild. The
// tests of the real bars look into the bar's own widgets instead.
class EditorHeaderTest : public EditorInputFixture {
protected:
    // The preferences are one object for the whole process. Pointing them at the fixture's folder
    // makes the switches pressed here write there, where the stylus-only test reads the file back.
    void SetUp() override {
        EditorInputFixture::SetUp();
        NotesAppearance::instance().setSupportFolder(folder.path());
    }
    // The order matters. Preference writes still under way finish first, while the folder set in
    // SetUp is still in use; then the held buttons go, before the fixture takes down the rest.
    // Reduced motion is global too and two tests turn it on, so it is put back here even when a
    // test stops early at an ASSERT.
    void TearDown() override {
        testing_support::waitFor(NotesAppearance::instance().whenIdle());
        buttons.reset();
        EditorInputFixture::TearDown();
        NotesAppearance::instance().setSupportFolder(QString());
        series::SeriesMotion::setReduced(false);
    }

    // An editor over the window with the given screen callbacks (a split callback, a page
    // search callback when asked) and, when given, a fake recording session.
    EditorScreenState& openWith(NotebookPtr note, bool split, FakeRecording** session = nullptr,
                                std::function<void()> pageSearch = {}) {
        // The factory is replaced only when the caller wants the fake. It captures the address of
        // the caller's pointer and fills it in when the editor asks for its session.
        if (session)
            EditorRecording::setFactory([session](const NotebookPtr&, Library*, EditorRecording::Callbacks) {
                // The editor owns the session; the test keeps only a plain pointer, which is good
                // for as long as the editor holds it.
                auto made = std::make_unique<FakeRecording>();
                *session = made.get();
                return made;
            });
        EditorScreen screen{.notebook = note, .library = library.get()};
        // An empty callback is enough: having one at all is what adds the split button to the left
        // group, and so takes room from the header.
        if (split)
            screen.onChooseSplit = [] {};
        screen.onTogglePageSearch = std::move(pageSearch);
        lastNote = note;
        // The vector holds pointers, so a reference returned earlier stays good when a test opens
        // a second editor and the vector grows.
        editors.push_back(std::make_unique<EditorScreenState>(std::move(screen), window.get()));
        // Cleared as soon as the constructor returns, so the session has to be requested during
        // construction. It also keeps the address of one test's local pointer from reaching an
        // editor opened later.
        EditorRecording::setFactory({});
        EditorScreenState& state = *editors.back();
        // Size and visibility come before the explicit setState(), so the rebuild works with the
        // final geometry. The stroke test expects the editor's own tablet bar to exist as soon as
        // openWith() returns.
        state.setGeometry(window->rect());
        state.show();
        state.setState();
        return state;
    }

    // The header's buttons, held by a widget of the test; found by their label.
    QList<GlassButton*> headerButtons(EditorScreenState& editor, bool phone = false) {
        // Replacing the holder deletes the buttons of the previous call. A pointer from
        // headerButtons() or button() is good only until the next call of headerButtons(),
        // button() or labels(), which is why the tests look a button up again after each change.
        buttons = std::make_unique<QWidget>();
        QList<GlassButton*> found;
        for (QWidget* button : editor.editorActionButtons(phone)) {
            // Each widget is given to the holder, including one that is not a GlassButton and is
            // left out of the result, so that it is deleted with the others.
            button->setParent(buttons.get());
            if (auto* glass = qobject_cast<GlassButton*>(button))
                found << glass;
        }
        return found;
    }
    // Searches the tablet list and returns null when no button has the label. Labels change with
    // state (the page layout button names the other layout), so a lookup must use the label valid
    // at that moment. An empty onPressed in the options means the button is disabled.
    GlassButton* button(EditorScreenState& editor, const QString& label) {
        for (GlassButton* each : headerButtons(editor))
            if (each->options().label == label)
                return each;
        return nullptr;
    }
    QStringList labels(EditorScreenState& editor, bool phone = false) {
        QStringList out;
        for (GlassButton* each : headerButtons(editor, phone))
            out << each->options().label;
        return out;
    }

    // Only the size is set. The editor takes the media as an argument, so one test can ask for the
    // layout of a phone and of a tablet without resizing the window.
    static series::SeriesMedia media(double width, double height) {
        series::SeriesMedia m;
        m.size = QSizeF(width, height);
        return m;
    }

    std::unique_ptr<QWidget> buttons;
};

TEST_F(EditorHeaderTest, HeaderWidthFollowsTheScreenTheSplitRecordingAndSaving) {
    const NotebookPtr note = blankNotebook();
    EditorScreenState& split = openWith(note, true);
    // Nine buttons shown (no study timer, page search or handwriting conversion):
    // 8 x 48 + 16 = 400, cut to the room beside the left group.
    EXPECT_EQ(split.hiddenHeaderButtons(), 3);
    // The wanted 400 wins wherever the room is larger: at 700 wide the room is 700 - 20 - 144 =
    // 536, at 620 wide it is 620 - 20 - 96 = 504.
    EXPECT_EQ(split.headerWidth(media(1280, 800)), 400);
    EXPECT_EQ(split.headerWidth(media(700, 900)), 400);  // 700 - 20 - 144 leaves room
    // A phone: 168, and never below 48 however narrow.
    EXPECT_EQ(split.headerWidth(media(390, 844)), 168);
    EXPECT_EQ(split.headerWidth(media(100, 844)), 48);
    EXPECT_EQ(split.headerWidth(media(0, 844)), 48);
    EXPECT_EQ(split.headerWidth(media(620, 620)), 400);  // 620 - 20 - 96 leaves room
    // An open rail beside the back and split buttons: 650 - 17 - 128 - 126.
    ASSERT_TRUE(split.chromeState().railOpen());
    EXPECT_EQ(split.headerWidth(media(650, 800)), 379);

    // Auto-save off adds the save button: 48 more.
    note->autoSave = false;
    EXPECT_EQ(split.headerWidth(media(1280, 800)), 448);
    note->autoSave = true;

    // With page search the workspace's button comes back: 48 more.
    EditorScreenState& searching = openWith(blankNotebook(), false, nullptr, [] {});
    EXPECT_EQ(searching.hiddenHeaderButtons(), 2);
    // Ten buttons are shown now: 9 x 48 + 16 = 448.
    EXPECT_EQ(searching.headerWidth(media(1280, 800)), 448);

    // Reading mode on a tablet: 60; a phone keeps 168.
    split.toggleReadingMode();
    ASSERT_FALSE(split.tools().editing());
    EXPECT_EQ(split.headerWidth(media(1280, 800)), 60);
    EXPECT_EQ(split.headerWidth(media(390, 844)), 168);
}

TEST_F(EditorHeaderTest, RecordingAddsTheBookmarkFirstWidensTheHeaderAndLocksAudioReview) {
    FakeRecording* session = nullptr;
    EditorScreenState& editor = openWith(blankNotebook(), false, &session);
    // Proves that the editor took its session from the factory; the lines below write through this
    // pointer.
    ASSERT_TRUE(session);
    // Taken as the base so that the check while recording is about the difference, one 48 px
    // button, and not about the total.
    const double idle = editor.headerWidth(media(1280, 800));
    EXPECT_FALSE(labels(editor).contains(QStringLiteral("ここ重要")));
    // Checked while idle first, so that the empty action found during recording can only come from
    // the recording.
    ASSERT_TRUE(button(editor, QStringLiteral("筆跡と録音時間の連携"))->options().onPressed);

    session->recordingNow = true;
    EXPECT_EQ(editor.headerWidth(media(1280, 800)), idle + 48);
    EXPECT_EQ(labels(editor).first(), QStringLiteral("ここ重要"));
    EXPECT_FALSE(button(editor, QStringLiteral("筆跡と録音時間の連携"))->options().onPressed);
}

TEST_F(EditorHeaderTest, TheBookmarkNoticeShowsOnlyWhenABookmarkWasAdded) {
    FakeRecording* session = nullptr;
    EditorScreenState& editor = openWith(blankNotebook(), false, &session);
    // Must come before the lookups below: the bookmark button is in the list only while the
    // session says it is recording, and button() would return null otherwise.
    session->recordingNow = true;

    // The session added nothing (its limit reached, or it stopped meanwhile): no notice.
    session->bookmarkAdds = false;
    button(editor, QStringLiteral("ここ重要"))->options().onPressed();
    // Shows that the press did reach the session, so the missing notice comes from its answer and
    // not from a press that was lost.
    EXPECT_EQ(session->bookmarkCalls, 1);
    EXPECT_FALSE(notices().contains(EditorScreenState::kBookmarkNotice));

    session->bookmarkAdds = true;
    button(editor, QStringLiteral("ここ重要"))->options().onPressed();
    EXPECT_EQ(session->bookmarkCalls, 2);
    EXPECT_TRUE(notices().contains(EditorScreenState::kBookmarkNotice));
}

TEST_F(EditorHeaderTest, TheButtonsFollowTheStateOfTheEditor) {
    const NotebookPtr note = blankNotebook();
    EditorScreenState& editor = openWith(note, false);

    // Auto-save on: no save button; off: the save button before the download button.
    EXPECT_FALSE(labels(editor).contains(QStringLiteral("端末に保存")));
    note->autoSave = false;
    const QStringList withSave = labels(editor);
    ASSERT_TRUE(withSave.contains(QStringLiteral("端末に保存")));
    EXPECT_EQ(withSave.indexOf(QStringLiteral("端末に保存")) + 1, withSave.indexOf(QStringLiteral("ダウンロード")));
    note->autoSave = true;

    // Undo and redo need entries, and not busy.
    EXPECT_FALSE(button(editor, QStringLiteral("取り消す"))->options().onPressed);
    EXPECT_FALSE(button(editor, QStringLiteral("やり直す"))->options().onPressed);
    // One pen stroke is one undo entry and one piece of ink, which the undo press below takes away
    // again.
    stroke(Kind::Stylus, line(QPointF(100, 100), QPointF(300, 120)), 1000);
    ASSERT_FALSE(editor.undoHistory().undoEntries().isEmpty());
    GlassButton* undo = button(editor, QStringLiteral("取り消す"));
    ASSERT_TRUE(undo->options().onPressed);
    // Set without setState(): the list made by the next lookup already leaves out the action. The
    // history itself is untouched, so the undo is offered again once busy ends.
    editor.setBusy(true);
    EXPECT_FALSE(button(editor, QStringLiteral("取り消す"))->options().onPressed);
    editor.setBusy(false);
    button(editor, QStringLiteral("取り消す"))->options().onPressed();
    EXPECT_TRUE(page()->ink.isEmpty());
    EXPECT_TRUE(button(editor, QStringLiteral("やり直す"))->options().onPressed);

    // The order of the tablet list, and the phone's key of the hide-tools button.
    EXPECT_EQ(labels(editor), (QStringList{QStringLiteral("取り消す"), QStringLiteral("やり直す"),
                                           QStringLiteral("ページを2列で表示"), QStringLiteral("なぐり書きで消去"),
                                           QStringLiteral("筆跡と録音時間の連携"), QStringLiteral("ペンのみ入力"),
                                           QStringLiteral("ツールを隠す"), QStringLiteral("ダウンロード"),
                                           QStringLiteral("ノート設定")}));
    EXPECT_EQ(button(editor, QStringLiteral("ツールを隠す"))->objectName(), QStringLiteral("tablet-hide-tools"));
    bool phoneKey = false;
    // The same button has another object name in the phone list, so the two variants can be told
    // apart although their labels agree.
    for (GlassButton* each : headerButtons(editor, true))
        phoneKey |= each->objectName() == QStringLiteral("phone-tools-toggle");
    EXPECT_TRUE(phoneKey);

    // The switches are disabled during a contact; the page layout button names the other layout.
    editor.pointerRouter().holdContact(7);
    EXPECT_FALSE(button(editor, QStringLiteral("ペンのみ入力"))->options().onPressed);
    EXPECT_FALSE(button(editor, QStringLiteral("なぐり書きで消去"))->options().onPressed);
    editor.pointerRouter().releaseContact();
    button(editor, QStringLiteral("ページを2列で表示"))->options().onPressed();
    EXPECT_TRUE(editor.viewport().twoColumns());
    EXPECT_TRUE(labels(editor).contains(QStringLiteral("ページを1列で表示")));
}

// Per set of features: the header shows only buttons whose feature is there, each with
// its action except undo and redo, which wait for history; the width counts the shown.
TEST_F(EditorHeaderTest, EveryShownButtonActsAndTheButtonsOfMissingFeaturesAreLeftOut) {
    // The features a case turns on or off and the exact labels expected, in header order.
    struct Case {
        const char* name;
        bool pageSearch;
        bool autoSave;
        QStringList shown;
    };
    // The optional buttons go between these blocks: page search after the layout button, the save
    // button just before the download button. A case joins the blocks around its own extra button.
    const QStringList common{QStringLiteral("取り消す"), QStringLiteral("やり直す"), QStringLiteral("ページを2列で表示")};
    const QStringList tail{QStringLiteral("なぐり書きで消去"), QStringLiteral("筆跡と録音時間の連携"),
                           QStringLiteral("ペンのみ入力"), QStringLiteral("ツールを隠す")};
    const QStringList last{QStringLiteral("ダウンロード"), QStringLiteral("ノート設定")};
    const Case cases[] = {
        {"no page search", false, true, common + tail + last},
        {"page search", true, true, common + QStringList{QStringLiteral("ページを検索")} + tail + last},
        {"manual saving", false, false, common + tail + QStringList{QStringLiteral("端末に保存")} + last},
    };
    // Declared outside the loop because the callback captures it by reference and the editor of
    // each pass stays in the fixture after the pass ends.
    int searches = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NotebookPtr note = blankNotebook();
        note->autoSave = c.autoSave;
        searches = 0;
        // Without page search an empty function is passed. The editor tells the feature by whether
        // the callback is set, so a callback that does nothing would still show the button.
        EditorScreenState& editor =
            openWith(note, false, nullptr, c.pageSearch ? std::function<void()>([&] { ++searches; }) : nullptr);
        QStringList shown;
        for (GlassButton* each : headerButtons(editor)) {
            shown << each->options().label;
            const bool waitsForHistory = each->objectName() == QStringLiteral("header-undo") ||
                                         each->objectName() == QStringLiteral("header-redo");
            // The two values must differ: a button that waits for history has no action on this
            // fresh notebook, and any other button must have one. A shown button with a missing
            // action fails just as an undo offered too early does.
            EXPECT_NE(bool(each->options().onPressed), waitsForHistory) << each->options().label.toStdString();
        }
        EXPECT_EQ(shown, c.shown);
        // The shown buttons less one, of 48, and 16.
        EXPECT_EQ(editor.headerWidth(media(1280, 800)), (int(shown.size()) - 1) * 48 + 16);
        if (c.pageSearch) {
            button(editor, QStringLiteral("ページを検索"))->options().onPressed();
            EXPECT_EQ(searches, 1);
        }
    }
}

TEST_F(EditorHeaderTest, TheSaveButtonSpinsWhileSavingAndShowsTheBadgeOnceSaved) {
    const NotebookPtr note = blankNotebook();
    note->autoSave = false;
    EditorScreenState& editor = openWith(note, false);
    GlassButton* save = button(editor, QStringLiteral("端末に保存"));
    ASSERT_TRUE(save);
    EXPECT_TRUE(save->options().onPressed);
    EXPECT_FALSE(save->findChild<QWidget*>(QStringLiteral("manual-save-confirmed")));

    // Puts the save state directly into "saving" so that no real save has to be caught halfway.
    // The button is then looked up again, since the one held above was made for the earlier state.
    editor.saves().setManualSavingForTesting(true);
    save = button(editor, QStringLiteral("端末に保存"));
    // No action while a save runs, so a second press cannot start another one.
    EXPECT_FALSE(save->options().onPressed);
    auto* icon = qobject_cast<ManualSaveIcon*>(save->icon());
    ASSERT_TRUE(icon);
    EXPECT_TRUE(icon->saving());
    EXPECT_EQ(icon->size(), QSize(28, 28));

    // Saving ends before the mark is set, in the order a real save would follow: the badge belongs
    // to a finished save, not to a running one.
    editor.saves().setManualSavingForTesting(false);
    editor.saves().setSavedMarkForTesting(true);
    save = button(editor, QStringLiteral("端末に保存"));
    QWidget* badge = save->findChild<QWidget*>(QStringLiteral("manual-save-confirmed"));
    ASSERT_TRUE(badge);
    // 5 px above and 6 px right of the 28 x 28 icon box centred in the 48 x 48 button.
    EXPECT_EQ(badge->geometry(), QRect(10 + 28 + 6 - 16, 10 - 5, 16, 16));
}

TEST_F(EditorHeaderTest, TheStylusOnlySwitchWritesThePreferenceAndTellsItsState) {
    EditorScreenState& editor = openWith(blankNotebook(), false);
    ASSERT_FALSE(editor.stylusOnly());
    GlassButton* toggle = button(editor, QStringLiteral("ペンのみ入力"));
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->objectName(), QStringLiteral("stylus-only-toggle"));
    // The on or off state is carried as a property for accessibility, so it is checked apart from
    // the label, which is the same in both states.
    EXPECT_EQ(toggle->property(series::SeriesAccessibleButton::checkedProperty), QVariant(false));
    EXPECT_TRUE(toggle->toolTip().isEmpty());

    toggle->options().onPressed();
    EXPECT_TRUE(editor.stylusOnly());
    ASSERT_TRUE(ToolStateNotice::current());
    EXPECT_EQ(ToolStateNotice::current()->text(), QStringLiteral("ペンのみ入力  オン"));
    // The preference is written in the background. Reading the file before the queue is idle could
    // find it missing or still with the old value.
    testing_support::waitFor(NotesAppearance::instance().whenIdle());
    QFile file(NotesAppearance::instance().filePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    // Text that is not valid JSON gives an empty object and so false here, which is why the raw
    // bytes are printed with a failure.
    EXPECT_TRUE(QJsonDocument::fromJson(saved).object().value(QStringLiteral("stylusOnly")).toBool())
        << saved.toStdString();
    EXPECT_EQ(button(editor, QStringLiteral("ペンのみ入力"))->property(series::SeriesAccessibleButton::checkedProperty),
              QVariant(true));

    // Off again also leaves the stylus palm rejection.
    NotesAppearance::instance().palmRejection = QStringLiteral("stylus");
    button(editor, QStringLiteral("ペンのみ入力"))->options().onPressed();
    EXPECT_FALSE(editor.stylusOnly());
    EXPECT_EQ(NotesAppearance::instance().palmRejection, QStringLiteral("standard"));
    EXPECT_EQ(ToolStateNotice::current()->text(), QStringLiteral("ペンのみ入力  オフ"));
}

TEST_F(EditorHeaderTest, ScribbleEraseFlipsThePreferenceWithANotice) {
    EditorScreenState& editor = openWith(blankNotebook(), false);
    // Read first instead of assumed: the preference lives in an object shared by the whole
    // process, so both the flip and the notice text are checked relative to the value found.
    const bool before = NotesAppearance::instance().scribbleErase;
    editor.toggleScribbleErase();
    EXPECT_EQ(NotesAppearance::instance().scribbleErase, !before);
    ASSERT_TRUE(ToolStateNotice::current());
    EXPECT_EQ(ToolStateNotice::current()->text(),
              QStringLiteral("なぐり書きで消去  ") + (before ? QStringLiteral("オフ") : QStringLiteral("オン")));
}

TEST_F(EditorHeaderTest, AudioReviewNeedsARecordingToTurnOnButAlwaysTurnsOff) {
    const NotebookPtr note = blankNotebook();
    EditorScreenState& editor = openWith(note, false);
    editor.toggleAudioReview();
    EXPECT_FALSE(editor.chromeState().audioReview());
    EXPECT_TRUE(notices().contains(EditorScreenState::kAudioReviewNeedsRecording));

    // An empty map is enough, as the switch asks only whether the notebook has a recording, not
    // what is in it.
    note->recordings << JsonMap();
    editor.toggleAudioReview();
    EXPECT_TRUE(editor.chromeState().audioReview());
    EXPECT_EQ(ToolStateNotice::current()->text(), QStringLiteral("筆跡と録音時間の連携  オン"));

    // Off is allowed without recordings, and says nothing of them.
    note->recordings.clear();
    // Notices add up over the test and the first attempt already left one, so the count must stay
    // the same rather than be zero.
    const qsizetype shown = notices().count(EditorScreenState::kAudioReviewNeedsRecording);
    editor.toggleAudioReview();
    EXPECT_FALSE(editor.chromeState().audioReview());
    EXPECT_EQ(notices().count(EditorScreenState::kAudioReviewNeedsRecording), shown);

    // Busy or a contact: nothing happens.
    note->recordings << JsonMap();
    editor.setBusy(true);
    editor.toggleAudioReview();
    EXPECT_FALSE(editor.chromeState().audioReview());
    editor.setBusy(false);
    editor.pointerRouter().holdContact(3);
    editor.toggleAudioReview();
    EXPECT_FALSE(editor.chromeState().audioReview());
}

TEST_F(EditorHeaderTest, ReadingModeRestoresTheToolAndIgnoresATapDuringAContact) {
    EditorScreenState& editor = openWith(blankNotebook(), false);
    // A tool other than the hand, which reading mode sets, so that the return to it at the end
    // shows a real restore. The zoom pane and audio review are switched beforehand for the checks
    // of what reading mode closes.
    editor.chooseTool(Tool::select);
    editor.writingZoom().toggle();
    editor.chromeState().setAudioReview(true);
    ASSERT_EQ(editor.tools().tool(), Tool::select);

    editor.toggleReadingMode();
    EXPECT_FALSE(editor.tools().editing());
    EXPECT_EQ(editor.tools().tool(), Tool::hand);
    EXPECT_FALSE(editor.chromeState().railOpen());
    EXPECT_FALSE(editor.chromeState().audioReview());
    EXPECT_FALSE(editor.writingZoom().zoomPaneOpen());
    // Tools cannot be chosen while reading.
    editor.chooseTool(Tool::pen);
    EXPECT_EQ(editor.tools().tool(), Tool::hand);

    // A contact at the time of the tap leaves the mode as it is.
    editor.pointerRouter().holdContact(5);
    editor.toggleReadingMode();
    EXPECT_FALSE(editor.tools().editing());
    editor.pointerRouter().releaseContact();

    editor.toggleReadingMode();
    EXPECT_TRUE(editor.tools().editing());
    EXPECT_EQ(editor.tools().tool(), Tool::select);
    EXPECT_FALSE(editor.chromeState().railOpen());  // the rail stays closed
}

TEST_F(EditorHeaderTest, ToolNoticesKeepClearOfTheHeaderAndOfThePenDockWhileWriting) {
    EditorScreenState& editor = openWith(blankNotebook(), false);
    // Plain widgets take the place of the real header and dock, so the expected rectangles are
    // exactly the geometries given here. The window owns them.
    auto* header = new QWidget(window.get());
    header->setGeometry(10, 8, 300, 48);
    header->show();
    auto* dock = new QWidget(window.get());
    dock->setGeometry(400, 60, 200, 60);
    dock->show();
    // Never given a geometry nor shown; it is registered as the header further down.
    auto* unsized = new QWidget(window.get());
    editor.chromeState().setChromeKey(EditorScreenState::kHeaderKey, header);
    editor.chromeState().setChromeKey(EditorScreenState::kPenDockKey, dock);
    editor.tools().setTool(Tool::pen);
    EXPECT_EQ(editor.toolNoticeObstacles(), (QList<QRectF>{QRectF(10, 8, 300, 48), QRectF(400, 60, 200, 60)}));

    // Not a writing tool, or a text box being edited: the header only.
    editor.tools().setTool(Tool::hand);
    EXPECT_EQ(editor.toolNoticeObstacles(), (QList<QRectF>{QRectF(10, 8, 300, 48)}));
    // The eraser counts as a writing tool: the last check of this test gets the dock with it. Here
    // it is the open text box alone that takes the dock out of the list.
    editor.tools().setTool(Tool::eraser);
    editor.textEdit().setEditedText(std::make_shared<NoteText>(QStringLiteral("a"), 0xFF000000, 10, 10));
    EXPECT_EQ(editor.toolNoticeObstacles(), (QList<QRectF>{QRectF(10, 8, 300, 48)}));
    // Ends the text editing so that the dock counts again; otherwise the last check could not tell
    // an ignored header from an empty list.
    editor.textEdit().setEditedText(nullptr);

    // A control not laid out adds nothing.
    editor.chromeState().setChromeKey(EditorScreenState::kHeaderKey, unsized);
    EXPECT_EQ(editor.toolNoticeObstacles(), (QList<QRectF>{QRectF(400, 60, 200, 60)}));
}

TEST_F(EditorHeaderTest, TheTabletBarNarrowsToTheExitButtonInReadingMode) {
    // Set before the bar is made: with reduced motion the width and the exit button's scale are at
    // their end values at once, and the geometry can be checked without running an animation.
    series::SeriesMotion::setReduced(true);
    EditorScreenState& editor = openWith(blankNotebook(), false);
    auto* chrome = new QWidget(window.get());
    chrome->setGeometry(window->rect());
    chrome->show();
    const series::SeriesMedia screen = media(1000, 700);
    auto* bar = qobject_cast<TabletEditorActionBar*>(editor.tabletActionBar(chrome, screen));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->objectName(), QStringLiteral("tablet-header-position"));
    // The bar is placed from the right edge, 1 px in: x = 1000 - 1 - 400 = 599.
    EXPECT_EQ(bar->geometry(), QRect(1000 - 1 - 400, 1, 400, 52));
    EXPECT_TRUE(bar->actionsSlot()->isVisible());
    EXPECT_FALSE(bar->exitSlot()) << "the leave-reading-mode button is made when reading mode shows it";
    EXPECT_EQ(bar->actions().size(), 9);

    // Changes the editor's mode only; this bar, made by the test, takes it over in the next
    // tabletActionBar() call.
    editor.toggleReadingMode();
    // Built again for the same parent: the same bar, now in reading mode.
    EXPECT_EQ(editor.tabletActionBar(chrome, screen), bar);
    EXPECT_TRUE(bar->readingMode());
    // x = 947 and 947 + 52 = 999, the same right edge as 599 + 400, so the bar narrows from its
    // left side.
    EXPECT_EQ(bar->geometry(), QRect(1000 - 1 - 52, 1, 52, 52));  // the right edge kept
    EXPECT_FALSE(bar->actionsSlot()->isVisible());
    EXPECT_TRUE(bar->exitSlot()->isVisible());
    EXPECT_DOUBLE_EQ(bar->exitScale(), 1.0);
    EXPECT_EQ(bar->exitButton()->options().label, QStringLiteral("閲覧モードを終了"));

    bar->exitButton()->options().onPressed();
    EXPECT_TRUE(editor.tools().editing());
    EXPECT_EQ(editor.tabletActionBar(chrome, screen), bar);
    EXPECT_EQ(bar->geometry(), QRect(1000 - 1 - 400, 1, 400, 52));
    // The exit button stays in existence after its first use and rests at the smaller scale while
    // it is hidden.
    EXPECT_DOUBLE_EQ(bar->exitScale(), 0.8);
}

TEST_F(EditorHeaderTest, StrokesMakeNoHeaderButtonsAndOnlySwitchTheirActions) {
    EditorScreenState& editor = openWith(blankNotebook(), false);
    // A QPointer becomes null when the bar is deleted, so the check after the strokes would notice
    // a bar that had been replaced.
    const QPointer<TabletEditorActionBar> bar = editor.chromeState().tabletBar();
    ASSERT_TRUE(bar) << "the editor's own chrome shows the tablet bar";
    // The buttons as they were before the strokes. Later checks compare the pointers, since a new
    // button with the same name and look would still be a rebuild.
    const QList<GlassButton*> before = bar->findChildren<GlassButton*>();
    ASSERT_GE(before.size(), 8);
    // Looks into the live bar by object name, unlike button(), which asks the editor for a new
    // list and would miss a bar that was not brought up to date.
    auto action = [&](const char* key) { return bool(bar->findChild<GlassButton*>(QLatin1String(key))->options().onPressed); };
    EXPECT_FALSE(action("header-undo"));
    EXPECT_TRUE(action("stylus-only-toggle"));
    // The notebook's first unsaved change rebuilds once (the save queue's own mark), so the
    // count starts once it is unsaved.
    editor.persist();
    const int builds = editor.buildCount();
    int rebuilds = 0;
    int contactUpdates = 0;
    QObject::connect(&editor, &EditorScreenState::rebuilt, bar, [&] { ++rebuilds; });
    QObject::connect(&editor, &EditorScreenState::contactUpdated, bar, [&] { ++contactUpdates; });

    // Twenty strokes 500 ms apart, each 20 px below the one before, so that they stay separate
    // pieces of ink.
    for (int i = 0; i < 20; ++i) {
        const double start = 1000 + 500 * i;
        const QList<QPointF> points = line(QPointF(100, 100 + 20 * i), QPointF(300, 100 + 20 * i));
        // The header follows in the pass after each pen event.
        send(event(Kind::Stylus, Phase::Down, points.first(), start));
        // Delivers only what was posted to the editor, so the postponed update runs here without
        // letting the rest of the event loop in. Without it the actions read below would still be
        // those from before the event.
        QCoreApplication::sendPostedEvents(&editor);
        if (i == 0) {
            EXPECT_FALSE(action("stylus-only-toggle")) << "the input switches wait for the pen to lift";
        }
        // Starts at 1 because the first point went with the pen-down. Points are 8 ms apart and
        // the pen-up comes one step after the last move.
        for (qsizetype j = 1; j < points.size(); ++j)
            send(event(Kind::Stylus, Phase::Move, points[j], start + 8 * j));
        send(event(Kind::Stylus, Phase::Up, points.last(), start + 8 * points.size()));
        QCoreApplication::sendPostedEvents(&editor);
        if (i == 0) {
            EXPECT_TRUE(action("stylus-only-toggle")) << "the switches come back at the pen-up";
            EXPECT_TRUE(action("header-undo")) << "the pen-up itself offers the undo";
        }
    }
    EXPECT_EQ(editor.buildCount(), builds) << "pen-down and pen-up rebuild nothing";
    EXPECT_EQ(rebuilds, 0);
    // 20 strokes x 2 = 40; the moves between them must add none.
    EXPECT_EQ(contactUpdates, 40) << "one narrow update at each pen-down and pen-up";
    // Carries out pending deleteLater() calls, so a bar or button that was replaced is really gone
    // before the pointers are compared.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(page()->ink.size(), 20);
    ASSERT_TRUE(bar);
    int made = 0;
    for (GlassButton* button : bar->findChildren<GlassButton*>())
        made += before.contains(button) ? 0 : 1;
    EXPECT_EQ(made, 0);
    EXPECT_TRUE(action("header-undo"));
    EXPECT_FALSE(action("header-redo"));
    EXPECT_TRUE(action("stylus-only-toggle"));
    // True is the undo direction: 20 strokes become 19. The redo is checked with no setState() by
    // the test, so the history step itself must refresh the bar.
    editor.history(true);
    EXPECT_EQ(page()->ink.size(), 19);
    EXPECT_TRUE(action("header-redo")) << "an undo offers the redo";

    // Busy: the same buttons, without the actions a busy editor refuses.
    editor.setState([&] { editor.setBusy(true); });
    for (const char* key : {"header-undo", "header-redo", "stylus-only-toggle", "export"})
        EXPECT_FALSE(action(key)) << key;
    editor.setState([&] { editor.setBusy(false); });
    EXPECT_TRUE(action("export"));
    EXPECT_TRUE(before.contains(bar->findChild<GlassButton*>(QStringLiteral("export"))));

    // A change of what a button shows makes them again.
    editor.setStylusOnly(true);
    editor.setState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(before.contains(bar->findChild<GlassButton*>(QStringLiteral("stylus-only-toggle"))));
}

TEST_F(EditorHeaderTest, StrokesKeepThePhoneBarsButtonsAndOnlySwitchTheirActions) {
    EditorScreenState& editor = openWith(blankNotebook(), false);
    // Asks for the chrome with a phone's media although the window shows the tablet one. The test
    // owns this layer, and the editor must still keep the phone bar in it up to date.
    const std::unique_ptr<QWidget> layer(editor.chrome(window.get(), media(390, 844)));
    ASSERT_TRUE(layer);
    // The first unsaved change rebuilds once, which makes a phone bar anew.
    editor.persist();
    // Taken after persist(), since the rebuild it causes replaces the bar and a pointer taken
    // earlier would be null.
    const QPointer<QWidget> bar = layer->findChild<QWidget*>(QStringLiteral("phone-action-bar"));
    ASSERT_TRUE(bar) << "a phone's chrome shows the phone bar";
    const QList<GlassButton*> before = bar->findChildren<GlassButton*>();
    ASSERT_GE(before.size(), 4);
    auto action = [&](const char* key) { return bool(bar->findChild<GlassButton*>(QLatin1String(key))->options().onPressed); };
    ASSERT_TRUE(action("stylus-only-toggle"));

    for (int i = 0; i < 20; ++i) {
        const double start = 1000 + 500 * i;
        const QList<QPointF> points = line(QPointF(100, 100 + 20 * i), QPointF(300, 100 + 20 * i));
        // The header follows in the pass after each pen event.
        send(event(Kind::Stylus, Phase::Down, points.first(), start));
        QCoreApplication::sendPostedEvents(&editor);
        // Checked at each step, and fatally, because action() reads through the bar and a later
        // look could not say which event replaced it.
        ASSERT_TRUE(bar) << "the pen-down keeps the bar";
        EXPECT_FALSE(action("stylus-only-toggle")) << "the input switches wait for the pen to lift";
        for (qsizetype j = 1; j < points.size(); ++j)
            send(event(Kind::Stylus, Phase::Move, points[j], start + 8 * j));
        send(event(Kind::Stylus, Phase::Up, points.last(), start + 8 * points.size()));
        QCoreApplication::sendPostedEvents(&editor);
        ASSERT_TRUE(bar) << "the pen-up keeps the bar";
        EXPECT_TRUE(action("stylus-only-toggle"));
    }
    ASSERT_EQ(page()->ink.size(), 20);
    // Comparing the lists demands the same buttons in the same order, so neither an added, a
    // removed nor a replaced button passes.
    EXPECT_EQ(bar->findChildren<GlassButton*>(), before) << "no header button is made during the strokes";
    EXPECT_TRUE(action("header-undo"));

    // A rebuild that changes nothing the bar shows (a save's, an undo's) keeps it too, and
    // switches its actions.
    editor.history(true);
    editor.setState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(bar) << "the rebuild keeps the bar";
    EXPECT_EQ(bar->findChildren<GlassButton*>(), before);
    EXPECT_TRUE(action("header-redo")) << "an undo offers the redo";
    // Guards against a rebuild that adds a second bar to the layer beside the one it kept.
    EXPECT_EQ(layer->findChildren<QWidget*>(QStringLiteral("phone-action-bar")).size(), 1);

    // A change of what a button shows makes them again.
    editor.setStylusOnly(true);
    editor.setState();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The pointer is null only because the pending deletions were carried out just above; the new
    // bar has to be looked up in the layer again.
    EXPECT_FALSE(bar) << "the bar is made again";
    const QList<QWidget*> bars = layer->findChildren<QWidget*>(QStringLiteral("phone-action-bar"));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_FALSE(before.contains(bars.first()->findChild<GlassButton*>(QStringLiteral("stylus-only-toggle"))));
}

TEST_F(EditorHeaderTest, TheBarsWidthAnimatesOver280Ms) {
    // Time moves only through advanceBy(), so the width can be read at a chosen moment of the
    // animation. Reduced motion stays off here, as it would skip the animation.
    testing_support::ManualAnimationDriver driver;
    EditorScreenState& editor = openWith(blankNotebook(), false);
    auto* chrome = new QWidget(window.get());
    chrome->setGeometry(window->rect());
    const series::SeriesMedia screen = media(1000, 700);
    auto* bar = qobject_cast<TabletEditorActionBar*>(editor.tabletActionBar(chrome, screen));
    editor.toggleReadingMode();
    // The call after the mode change gives the bar its new target width and starts the animation.
    editor.tabletActionBar(chrome, screen);
    driver.advanceBy(140);
    // Halfway through the 280 ms only a range is asked for, as the exact width depends on the
    // easing curve.
    EXPECT_GT(bar->capsuleWidth(), 52);
    EXPECT_LT(bar->capsuleWidth(), 352);
    // 140 + 160 = 300 ms, past the end of 280, so the width must have landed exactly on its
    // target.
    driver.advanceBy(160);
    EXPECT_DOUBLE_EQ(bar->capsuleWidth(), 52);
}

TEST_F(EditorHeaderTest, ThePhoneBarShowsThreeAndAHalfButtonsAndScrollsTheRest) {
    series::SeriesMotion::setReduced(true);
    EditorScreenState& editor = openWith(blankNotebook(), false);
    auto* header = new QWidget(window.get());
    header->setGeometry(0, 0, 390, 60);
    header->show();
    auto* bar = qobject_cast<CollapsibleActionBar*>(editor.phoneActionBar(header, media(390, 844)));
    ASSERT_TRUE(bar);
    bar->show();
    // 3.5 x 48 = 168: the button cut in half tells the user that there is more to scroll to.
    EXPECT_EQ(bar->barWidth(), 168);
    EXPECT_EQ(bar->contentWidth(), 168);
    EXPECT_EQ(bar->capsule()->width(), 168);
    auto* hints = qobject_cast<ToolbarScrollHints*>(bar->child());
    ASSERT_TRUE(hints);
    // Lets the layout run, so that the scroll range and the hints are known before they are read.
    QCoreApplication::processEvents();
    // Nine buttons of 48 in a view 168 wide: more lies after, nothing before.
    EXPECT_EQ(hints->scroll()->widget()->width(), 9 * 48);
    EXPECT_TRUE(hints->moreAfter());
    EXPECT_FALSE(hints->moreBefore());
    // The content is 432 wide and the view 168, so the range ends at 432 - 168 = 264. 100 lies
    // inside it and is kept as it is, with more buttons on both sides.
    hints->scroll()->horizontalScrollBar()->setValue(100);
    EXPECT_TRUE(hints->moreBefore());

    // The offset is kept for the next bar.
    auto* again = qobject_cast<CollapsibleActionBar*>(editor.phoneActionBar(header, media(390, 844)));
    again->show();
    QCoreApplication::processEvents();
    EXPECT_EQ(qobject_cast<ToolbarScrollHints*>(again->child())->scroll()->horizontalScrollBar()->value(), 100);
}

}  // namespace
}  // namespace notes::testing
