// The editor's recording cell, the transcript card and the chrome following the session,
// over a session played by the test.

#include "editor/EditorRecording.h"
#include "editor/EditorRecordingHooks.h"
#include "editor/EditorScreenState.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "documents/NoteActivity.h"
#include "shell/NotesAppearance.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "engine/Futures.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <QFocusEvent>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace notes;

namespace {

// A session without audio. A test sets the public fields and emits changed() itself, so the editor
// sees just the states and the signals the test has chosen.
class ScriptedRecording final : public EditorRecording {
public:
    bool recording() const override { return recordingNow; }
    bool busy() const override { return busyNow; }
    QString liveText() const override { return live; }
    QString lastCreated() const override { return created; }
    int recordingCount() const override { return count; }
    std::optional<QString> recordingId() const override { return std::nullopt; }
    std::optional<qint64> elapsedMs() const override { return std::nullopt; }
    void visitPage(const QString&) override {}
    void playInk(const Ink&) override {}
    void playReference(const QString&, qint64) override {}
    QFuture<void> showRecordings(QWidget*, QWidget*, bool side) override {
        // Each opening is noted with whether the panel was asked for beside the page, so the list
        // gives both the number of openings and their kind.
        panels << side;
        return engine::readyFuture();
    }
    // Stopping succeeds at once: the recording flag falls, the count rises by one and the future
    // is already finished, so a close that waits for it goes on.
    QFuture<bool> finish() override {
        ++finishes;
        recordingNow = false;
        ++count;
        return engine::readyFuture(true);
    }
    void dispose() override { ++disposals; }

    bool recordingNow = false;
    bool busyNow = false;
    QString live;
    QString created;
    int count = 0;
    QList<bool> panels;
    int finishes = 0;
    int disposals = 0;
};

class EditorRecordingHooksTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString support = folder.path();
        store = std::make_shared<LocalStore>(LocalStoreOptions{.supportFolder = [support] { return support; }});
        library = std::make_unique<Library>(LibraryOptions{.store = store, .activity = NoteActivity::factory()});
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        series::SeriesOverlay::attach(window.get());
        // The editor owns the session and the fixture keeps a plain pointer to it, valid until the
        // editor is reset in TearDown. The factory captures the fixture, so it is taken away right
        // after the construction, during which the editor has to make its session.
        EditorRecording::setFactory([this](const NotebookPtr&, Library*, EditorRecording::Callbacks) {
            auto made = std::make_unique<ScriptedRecording>();
            session = made.get();
            return made;
        });
        QList<NotePagePtr> pages{std::make_shared<NotePage>()};
        note = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = pages});
        editor = std::make_unique<EditorScreenState>(EditorScreen{.notebook = note, .library = library.get()}, window.get());
        EditorRecording::setFactory({});
        window->show();
        editor->resize(window->size());
        editor->show();
        QCoreApplication::processEvents();
    }
    void TearDown() override {
        // The editor goes first, while the library and the window it was given still exist. The
        // activity record is then waited for while its folder is still there.
        editor.reset();
        testing_support::waitFor(qobject_cast<NoteActivity*>(&library->activity())->record(note, note->pages[0]));
    }

    EditorRecordingHooks& hooks() { return EditorRecordingHooks::of(*editor); }

    // Declared first, so it is made before the editor and destroyed after it; the tap and typing
    // times below pass only when a test advances it.
    testing_support::ManualAppClock clock;
    QTemporaryDir folder;
    std::shared_ptr<LocalStore> store;
    std::unique_ptr<Library> library;
    std::unique_ptr<QWidget> window;
    NotebookPtr note;
    std::unique_ptr<EditorScreenState> editor;
    ScriptedRecording* session = nullptr;
};

TEST_F(EditorRecordingHooksTest, TheRecordingCellIsLive) {
    QWidget* cell = editor->chromeState().chromeKeys().value(QStringLiteral("recording"));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isEnabled());
}

TEST_F(EditorRecordingHooksTest, OneTapOpensThePanelAfterTheTapTime) {
    hooks().recordingTap();
    // The tap time is 280 ms: at 279 the panel is still shut and one more millisecond opens it.
    // The tap waits because a second one within that time means something else.
    clock.advance(279);
    QCoreApplication::processEvents();
    EXPECT_TRUE(session->panels.isEmpty());
    clock.advance(1);
    QCoreApplication::processEvents();
    EXPECT_EQ(session->panels, QList<bool>{false});
    // The fired timer is no longer pending: the next tap starts a new one.
    hooks().recordingTap();
    clock.advance(280);
    QCoreApplication::processEvents();
    EXPECT_EQ(session->panels.size(), 2);
}

TEST_F(EditorRecordingHooksTest, TwoTapsTypeTheDemonstrationInsteadOfOpeningThePanel) {
    // The typing below depends on this length. One character comes every 45 ms, so 103 of them
    // take 4635 ms.
    ASSERT_EQ(EditorRecordingHooks::kDemoTranscript.size(), 103);
    hooks().recordingTap();
    clock.advance(200);
    // The second tap falls 200 ms after the first, inside the 280 ms. The transcript opens at once
    // and holds an empty string, which is not the same as having no live transcript.
    hooks().recordingTap();
    EXPECT_TRUE(editor->chromeState().transcriptOpen());
    EXPECT_EQ(hooks().liveTranscript(), std::optional<QString>(QString()));
    clock.advance(45);
    EXPECT_EQ(hooks().liveTranscript(), EditorRecordingHooks::kDemoTranscript.left(1));
    clock.advance(45 * 9);
    EXPECT_EQ(hooks().liveTranscript(), EditorRecordingHooks::kDemoTranscript.left(10));
    // With this step 9450 ms have passed since the second tap. That is beyond the 4635 ms the text
    // needs, so the typing must stop at the end of the text; it is also long past the first tap's
    // 280 ms, so a panel still pending would have opened.
    clock.advance(45 * 200);
    EXPECT_EQ(hooks().liveTranscript(), EditorRecordingHooks::kDemoTranscript);
    QCoreApplication::processEvents();
    EXPECT_TRUE(session->panels.isEmpty()) << "no bubble";
    auto* card = editor->chromeState().chromeKeys().value(QStringLiteral("editor-transcript-panel")).data();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    auto* live = card->findChild<QLabel*>(QStringLiteral("editor-transcript-live"));
    ASSERT_TRUE(live);
    EXPECT_EQ(live->text(), EditorRecordingHooks::kDemoTranscript);

    hooks().closeTranscript();
    EXPECT_FALSE(editor->chromeState().transcriptOpen());
    EXPECT_FALSE(hooks().liveTranscript().has_value());
}

TEST_F(EditorRecordingHooksTest, WhileRecordingATapOpensThePanelAtOnceBeside) {
    // The flag is set without a signal, so the tap has to ask the session itself. With a recording
    // running there is no wait for a second tap, and the clock is not advanced.
    session->recordingNow = true;
    hooks().recordingTap();
    QCoreApplication::processEvents();
    EXPECT_EQ(session->panels, QList<bool>{true});
}

TEST_F(EditorRecordingHooksTest, TheChromeFollowsTheSessionOnlyWhenItsSignatureChanges) {
    editor->chromeState().setAudioReview(true);
    // This first signal lets the chrome take in the session's starting state, so the build counted
    // next comes from the recording flag alone.
    Q_EMIT session->changed();
    session->recordingNow = true;
    int builds = editor->buildCount();
    Q_EMIT session->changed();
    EXPECT_EQ(editor->buildCount(), builds + 1);
    EXPECT_FALSE(editor->chromeState().audioReview()) << "review off when recording starts";
    builds = editor->buildCount();
    for (int tick = 0; tick < 5; ++tick)
        Q_EMIT session->changed();  // the one-second ticks
    EXPECT_EQ(editor->buildCount(), builds) << "the ticks rebuild no chrome";
    // Three values change under one signal, and the chrome is built once for them, not three
    // times.
    session->recordingNow = false;
    session->created = QStringLiteral("2024-05-01T09:05:00.000");
    session->count = 1;
    Q_EMIT session->changed();
    EXPECT_EQ(editor->buildCount(), builds + 1);
}

TEST_F(EditorRecordingHooksTest, LiveTextOpensTheTranscript) {
    session->recordingNow = true;
    session->live = QStringLiteral("ライブ");
    Q_EMIT session->changed();
    EXPECT_TRUE(editor->chromeState().transcriptOpen());
}

TEST_F(EditorRecordingHooksTest, LiveTextIsTypedIntoTheSameOpaqueCard) {
    session->recordingNow = true;
    session->live = QStringLiteral("今日は");
    Q_EMIT session->changed();
    ASSERT_TRUE(editor->chromeState().transcriptOpen());
    auto* card = editor->chromeState().chromeKeys().value(QStringLiteral("editor-transcript-panel")).data();
    ASSERT_TRUE(card && card->isVisible());
    auto* live = card->findChild<QLabel*>(QStringLiteral("editor-transcript-live"));
    ASSERT_TRUE(live);
    EXPECT_TRUE(live->autoFillBackground()) << "the text's box is opaque";
    QCoreApplication::processEvents();

    // Taken once the card is up, so the builds that opened it are not counted against the typing.
    const int builds = editor->buildCount();
    for (const char* text : {"今日は二次", "今日は二次関数の", "今日は二次関数の復習です。"}) {
        session->live = QString::fromUtf8(text);
        Q_EMIT session->changed();
        QCoreApplication::processEvents();
        EXPECT_EQ(live->text(), QString::fromUtf8(text));
    }
    // The card is compared by address: a rebuilt one with the same text would fail here.
    EXPECT_EQ(editor->chromeState().chromeKeys().value(QStringLiteral("editor-transcript-panel")).data(), card) << "the same card";
    EXPECT_EQ(editor->buildCount(), builds) << "typing rebuilds no chrome";
}

TEST_F(EditorRecordingHooksTest, FocusLossKeepsRecordingAndClosingFinishesFirst) {
    session->recordingNow = true;
    Q_EMIT session->changed();
    // The event is sent straight to the editor, as if another window had become active. Losing the
    // focus must not call finish(); only the close below does.
    QFocusEvent out(QEvent::FocusOut, Qt::ActiveWindowFocusReason);
    QCoreApplication::sendEvent(editor.get(), &out);
    QCoreApplication::processEvents();
    EXPECT_TRUE(session->recordingNow);
    EXPECT_EQ(session->finishes, 0);
    EXPECT_TRUE(testing_support::waitFor(editor->prepareToClose(true)));
    EXPECT_EQ(session->finishes, 1) << "the recording is stopped and saved before closing";
    EXPECT_FALSE(session->recordingNow);
}

}  // namespace
