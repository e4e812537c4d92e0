// The save queue through its view: when a change is written (at once, after the pen, after
// the maximum wait), what a write takes, a failed write, the write loop's passes, the save
// button and the saves before closing. The catalogue is a fake that answers as told, on
// a hand-moved application clock.

#include "editor/SaveQueue.h"

#include "documents/NoteActivity.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using namespace notes;

namespace {

using Options = SaveQueue::PersistOptions;

// A catalogue that logs every write asked of it and answers it as told: written, refused,
// raised, or held until the test answers.
class FakeLibrary : public Library {
public:
    // Decides what the next write gets back. It is read when the write is asked for, so changing
    // it later does not affect a write already held; that one gets the outcome passed to
    // release().
    enum class Answer { written, refused, raised, held };
    // One write as it was asked for. A full write leaves ids empty, so the ids say something only
    // when full is false; at is the time on the application clock, in milliseconds.
    struct Call {
        bool full = false;
        QSet<QString> ids;
        qint64 at = 0;
    };
    using Library::Library;

    QList<Call> calls;
    Answer answer = Answer::written;

    QFuture<bool> save(const NotebookPtr&) override { return write(Call{true, {}, AppClock::current().monotonicMs()}); }
    QFuture<bool> savePages(const NotebookPtr&, const QSet<QString>& ids) override {
        return write(Call{false, ids, AppClock::current().monotonicMs()});
    }
    // Answers the held writes.
    void release(Answer outcome = Answer::written) {
        // Takes the list out before answering, so a write that starts while the promises are being
        // finished lands in a new list and does not change the one being walked.
        for (const auto& promise : std::exchange(held_, {})) {
            if (outcome != Answer::raised) {
                engine::finishWith(promise, outcome == Answer::written);
                continue;
            }
            // The exception has to be set before finish(), since a finished promise takes no more
            // results or errors.
            promise->setException(std::make_exception_ptr(std::runtime_error("raised")));
            promise->finish();
        }
    }

private:
    QFuture<bool> write(Call call) {
        // Logged before the answer is chosen, so refused, raised and held writes count as calls
        // too.
        calls.append(std::move(call));
        switch (answer) {
        case Answer::written:
            return engine::readyFuture(true);
        case Answer::refused:
            return engine::readyFuture(false);
        case Answer::raised:
            return engine::failedFuture<bool>(std::make_exception_ptr(std::runtime_error("raised")));
        case Answer::held:
            break;
        }
        // The promise is kept here and the caller gets its future, which stays unfinished until
        // release() answers it.
        held_.append(engine::startedPromise<bool>());
        return held_.last()->future();
    }
    QList<std::shared_ptr<QPromise<bool>>> held_;
};

class SaveQueueTest : public ::testing::Test {
protected:
    // The clock is put in place first, so whatever is built afterwards runs on the manual time. No
    // queue is made here: each test calls make(), as the auto-save setting differs from case to
    // case.
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        clock.emplace();
        LocalStoreOptions storeOptions;
        storeOptions.supportFolder = [path = folder.path()] { return path; };
        library = std::make_unique<FakeLibrary>(LibraryOptions{.store = std::make_shared<LocalStore>(storeOptions)});
        note = std::make_shared<Notebook>(
            QStringLiteral("ノート"),
            NotebookOptions{.pages = {std::make_shared<NotePage>(), std::make_shared<NotePage>()}});
    }

    // The order matters: held writes are answered so that nobody is left waiting, then the queue
    // goes, then the events it has posted are run, and the clock its waits run on goes last.
    void TearDown() override {
        library->release();
        queue.reset();
        testing_support::drainPostedEvents();
        clock.reset();
    }

    // The catalogue with a recent-activity list of its own (published nowhere).
    void withActivity() {
        // The queue keeps a plain pointer to the catalogue, so it has to go before the catalogue
        // is replaced. A test calls make() again afterwards to get a queue on the new one.
        library->release();
        queue.reset();
        LocalStoreOptions storeOptions;
        storeOptions.supportFolder = [path = folder.path()] { return path; };
        library = std::make_unique<FakeLibrary>(LibraryOptions{
            .store = std::make_shared<LocalStore>(storeOptions),
            .activity = NoteActivity::factory(NoteActivityOptions{.publish = [](auto&&...) {
                return engine::readyFuture();
            }})});
    }
    // Used only after withActivity(), whose factory supplies the NoteActivity that the cast
    // expects; the result of the cast is dereferenced without a check.
    NoteActivity& activity() { return *qobject_cast<NoteActivity*>(&library->activity()); }
    QStringList editedPages() {
        QStringList pages;
        for (const RecentLocation& entry : activity().edited())
            pages << entry.page;
        return pages;
    }

    // Builds a new queue in place of the last one, so a reference from an earlier call is no
    // longer valid. The notebook and the catalogue stay the same, which is why tests that loop
    // over cases clear the logged calls themselves.
    SaveQueue& make(bool autoSave = true) {
        note->autoSave = autoSave;
        SaveQueueView view;
        view.library = library.get();
        view.notebook = note;
        // The callbacks read the fixture's flags each time they are asked, so a test can put the
        // pen down or hide the editor after the queue is made.
        view.shown = [this] { return shown; };
        // A contact on the page blocks whenever the queue asks; one across pages blocks only if
        // the queue asks about that kind as well.
        view.saveBlockedByContact = [this](bool crossPage) { return contact || (crossPage && crossPageContact); };
        view.notice = [this](const QString& text) { notices << text; };
        view.change = [this](const std::function<void()>& change) {
            if (change)
                change();
            ++changes;
        };
        view.persisting = [this] { ++persisting; };
        queue = std::make_unique<SaveQueue>(std::move(view));
        return *queue;
    }

    // The notebook has two pages, so only 0 and 1 are valid.
    QString id(int page) const { return note->pages[page]->id; }

    // A fresh one starts again at 0 ms.
    std::optional<testing_support::ManualAppClock> clock;
    QTemporaryDir folder;
    std::unique_ptr<FakeLibrary> library;
    NotebookPtr note;
    std::unique_ptr<SaveQueue> queue;
    // What the view callbacks answer. A test that loops over cases has to set them back itself, as
    // make() leaves them alone.
    bool shown = true;
    bool contact = false;
    bool crossPageContact = false;
    QStringList notices;
    int changes = 0;
    int persisting = 0;
};

// Pen-ups at the given times (ms), a pen down on the page from..to: the first write lands
// at the expected moment of the manual clock, and the pen-up waits end with it.
TEST_F(SaveQueueTest, APenUpWritesHalfASecondLaterGivesWayToThePenAndWaitsTwoSecondsAtMost) {
    struct Case {
        const char* name;
        QList<int> penUps;
        std::optional<std::pair<int, int>> penDown;
        qint64 writtenAt;
    };
    QList<int> everyThirdOfASecond;
    for (int at = 0; at < 3000; at += 300)
        everyThirdOfASecond << at;
    const Case cases[] = {
        {"one pen-up", {0}, std::nullopt, SaveQueue::kPenUpSaveDelayMs},
        {"a later pen-up waits again", {0, 400}, std::nullopt, 400 + SaveQueue::kPenUpSaveDelayMs},
        {"the pen is down when the wait ends: polls until it lifts", {0}, std::pair{400, 800}, 860},
        {"pauses shorter than the wait: the maximum wait", everyThirdOfASecond, std::nullopt, SaveQueue::kMaxSaveWaitMs},
        {"the maximum wait ends during a stroke: the next pen-up writes at once", everyThirdOfASecond,
         std::pair{1950, 2050}, 2100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library->calls.clear();
        // A new clock for each case makes the logged time count from 0, so it can be compared with
        // writtenAt directly. The queue is made after it.
        clock.emplace();
        SaveQueue& saves = make();
        QList<QFuture<void>> waiting;
        for (int now = 0; now < 3000 && library->calls.isEmpty(); now += 10) {
            // The pen is down from the first time up to but not including the second. It is set
            // before the pen-up and before the clock moves, so both see the state of this step.
            contact = c.penDown && now >= c.penDown->first && now < c.penDown->second;
            if (c.penUps.contains(now)) {
                saves.markDirty(id(0));
                waiting << saves.persist(Options{.defer = true});
            }
            clock->advance(10);
        }
        contact = false;
        ASSERT_EQ(library->calls.size(), 1);
        EXPECT_EQ(library->calls[0].at, c.writtenAt);
        EXPECT_EQ(library->calls[0].ids, QSet<QString>{id(0)});
        EXPECT_FALSE(library->calls[0].full);
        // Every deferred save, including those whose wait a later pen-up restarted, is finished by
        // the one write.
        for (const QFuture<void>& each : waiting)
            EXPECT_TRUE(each.isFinished());
        EXPECT_TRUE(saves.allSaved());
        EXPECT_FALSE(saves.penUpWaiting());
        EXPECT_FALSE(saves.maxWaitWaiting());
    }
}

// What one persist writes, by the notebook's auto-save and the options.
TEST_F(SaveQueueTest, APersistQueuesTheChangedPagesAndWritesThemByItsOptions) {
    enum class Written { nothing, pages, notebook };
    struct Case {
        const char* name;
        bool autoSave;
        Options options;
        Written written;
    };
    const Case cases[] = {
        {"auto-save", true, Options{}, Written::pages},
        {"forced", true, Options{.force = true}, Written::notebook},
        {"forced, not compact", true, Options{.compact = false, .force = true}, Written::pages},
        {"without auto-save", false, Options{}, Written::nothing},
        {"without auto-save, forced", false, Options{.force = true}, Written::notebook},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library->calls.clear();
        SaveQueue& saves = make(c.autoSave);
        note->pages[1]->searchText = QStringLiteral("古い");
        // One page comes in through the changed set and one directly through the queue, and the
        // write has to carry both. The id "gone" belongs to no page of the notebook and has to be
        // passed on like the others without upsetting the reindexing.
        saves.markDirty(QSet<QString>{id(1), QStringLiteral("gone")});
        saves.enqueue(id(0));
        changes = persisting = 0;

        const QFuture<void> done = saves.persist(c.options);
        EXPECT_EQ(persisting, 1);
        EXPECT_EQ(saves.editRevision(), 1);
        EXPECT_EQ(saves.saveRevision(), 1);
        EXPECT_TRUE(saves.dirtyPageIds().isEmpty());
        EXPECT_TRUE(note->pages[1]->searchText.isEmpty()) << "a changed page is indexed again";
        // The future is finished even where nothing was written: without auto-save there is no
        // write for the caller to wait for.
        EXPECT_TRUE(done.isFinished());
        if (c.written == Written::nothing) {
            EXPECT_TRUE(library->calls.isEmpty());
            EXPECT_EQ(saves.saveQueue(), (QSet<QString>{id(0), id(1), QStringLiteral("gone")}));
            EXPECT_FALSE(saves.allSaved());
            continue;
        }
        ASSERT_EQ(library->calls.size(), 1);
        EXPECT_EQ(library->calls[0].full, c.written == Written::notebook);
        // Only a write of pages logs its ids; for a full write the set is empty.
        if (c.written == Written::pages) {
            EXPECT_EQ(library->calls[0].ids, (QSet<QString>{id(0), id(1), QStringLiteral("gone")}));
        }
        EXPECT_TRUE(saves.saveQueue().isEmpty());
        EXPECT_FALSE(saves.savePending());
        EXPECT_TRUE(saves.allSaved());
        EXPECT_FALSE(saves.runningDrain());
    }
}

// Three writes in a row on one queue: refused, raised, written. The pages of the first two add up
// in the queue, and the full write asked for by the first stays owed until one succeeds.
TEST_F(SaveQueueTest, AFailedWriteKeepsItsPagesForTheNextWriteAndSaysSo) {
    SaveQueue& saves = make();
    library->answer = FakeLibrary::Answer::refused;
    saves.markDirty(id(0));
    saves.persist(Options{.force = true});
    EXPECT_FALSE(saves.allSaved());
    EXPECT_EQ(saves.saveQueue(), QSet<QString>{id(0)});
    EXPECT_TRUE(saves.fullSavePending()) << "the full write is still owed";
    EXPECT_EQ(notices, QStringList{SaveQueue::kSaveFailedShort});

    // A write that raises: the loop fails with its error and the pages stay; nothing
    // retries on its own.
    library->answer = FakeLibrary::Answer::raised;
    saves.markDirty(id(1));
    const QFuture<void> raised = saves.persist(Options{});
    ASSERT_TRUE(raised.isFinished());
    // The failure is in the future of the persist, so a caller who wants to know of a raised write
    // has to look there.
    EXPECT_TRUE(engine::failureOf(raised));
    EXPECT_FALSE(saves.allSaved());
    EXPECT_EQ(saves.saveQueue(), (QSet<QString>{id(0), id(1)}));
    // Ten seconds is far beyond the waits of the queue, so a retry on a timer would show as a
    // third call.
    clock->advance(10000);
    EXPECT_EQ(library->calls.size(), 2);
    EXPECT_EQ(notices.size(), 1) << "the loop itself tells nothing of a raised write";

    library->answer = FakeLibrary::Answer::written;
    // Asked for without force, yet it has to come out as a full write, because the refused one was
    // never made good.
    saves.persist(Options{});
    ASSERT_EQ(library->calls.size(), 3);
    EXPECT_TRUE(library->calls[2].full) << "the owed full write, with every kept page";
    EXPECT_TRUE(saves.allSaved());
    EXPECT_TRUE(saves.saveQueue().isEmpty());
}

// Only one write is out at a time. A request made meanwhile joins the running loop, which takes it
// in its next pass, and both futures finish once that loop is through.
TEST_F(SaveQueueTest, ARequestDuringAWriteIsTheNextPassAndHeldOrBlockedSavesWait) {
    SaveQueue& saves = make();
    library->answer = FakeLibrary::Answer::held;
    saves.markDirty(id(0));
    const QFuture<void> first = saves.persist(Options{});
    EXPECT_TRUE(saves.runningDrain());
    saves.markDirty(id(1));
    const QFuture<void> second = saves.persist(Options{});
    EXPECT_EQ(library->calls.size(), 1);
    // Changed before the release, because the release lets the loop start its second pass, and
    // that write has to be answered at once rather than held.
    library->answer = FakeLibrary::Answer::written;
    library->release();
    testing_support::drainPostedEvents();
    EXPECT_TRUE(first.isFinished());
    EXPECT_TRUE(second.isFinished());
    ASSERT_EQ(library->calls.size(), 2);
    EXPECT_EQ(library->calls[1].ids, QSet<QString>{id(1)});
    EXPECT_FALSE(saves.runningDrain());
    EXPECT_TRUE(saves.allSaved());

    // Held saves: nothing is written until the hold ends.
    saves.setSavesHeld(true);
    saves.markDirty(id(0));
    saves.persist(Options{});
    EXPECT_EQ(library->calls.size(), 2);
    saves.setSavesHeld(false);
    // The test ends the hold and then asks for the write itself; the page has stayed queued in the
    // meantime.
    saves.flushSaves();
    EXPECT_EQ(library->calls.size(), 3);

    // A contact across pages: an immediate save gives way and polls; a forced one does not.
    crossPageContact = true;
    saves.markDirty(id(0));
    saves.persist(Options{});
    EXPECT_EQ(library->calls.size(), 3);
    // The save has given way, so it is marked as overdue and the next wait is the short retry
    // interval instead of the pen-up delay. The forced save below writes despite the contact and
    // clears the mark.
    EXPECT_TRUE(saves.saveWaitExpired());
    EXPECT_EQ(saves.penUpWaitMs(), SaveQueue::kSaveRetryMs);
    saves.persist(Options{.force = true});
    EXPECT_EQ(library->calls.size(), 4);
    EXPECT_FALSE(saves.saveWaitExpired());
    crossPageContact = false;
}

// The save button by what happens while it saves: a pointer going down, a refused or a
// raised write.
TEST_F(SaveQueueTest, TheSaveButtonConfirmsOnlyAWriteWithNoPointerDownMeanwhile) {
    struct Case {
        const char* name;
        bool pointerDown;
        FakeLibrary::Answer answer;
        bool confirmed;
        QStringList notices;
    };
    const Case cases[] = {
        {"written", false, FakeLibrary::Answer::written, true, {}},
        {"a pointer went down", true, FakeLibrary::Answer::written, false, {}},
        {"refused", false, FakeLibrary::Answer::refused, false, {SaveQueue::kSaveFailedShort}},
        {"raised", false, FakeLibrary::Answer::raised, false, {SaveQueue::kManualSaveFailed}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library->calls.clear();
        notices.clear();
        // Auto-save is off, so the one write logged in each case can only come from the button.
        SaveQueue& saves = make(false);
        library->answer = FakeLibrary::Answer::held;
        saves.markDirty(id(0));
        int begun = 0;
        int confirmed = 0;
        int watching = 0;
        std::function<void()> down;
        SaveQueue::ManualSaveSteps steps;
        steps.begin = [&] {
            EXPECT_TRUE(saves.manualSaving());
            ++begun;
        };
        // The queue hands over what to call on a pointer-down and gets back a function that ends
        // the watch. The counter has to return to 0 whichever way the save ends, or the queue
        // would go on listening after it.
        steps.watch = [&](std::function<void()> onDown) -> std::function<void()> {
            ++watching;
            down = std::move(onDown);
            return [&] { --watching; };
        };
        steps.confirmed = [&] {
            EXPECT_TRUE(saves.savedMark());
            ++confirmed;
        };
        const QFuture<void> saving = saves.manualSave(steps);
        EXPECT_EQ(begun, 1);
        EXPECT_EQ(watching, 1);
        // A second press while the first save runs returns a finished future at once. The single
        // logged write further down shows that it started nothing.
        EXPECT_TRUE(saves.manualSave(steps).isFinished()) << "one save at a time";
        if (c.pointerDown)
            down();
        // Raised is told apart from refused here: the button shows a notice of its own for it,
        // whereas the write loop leaves a raised write to its caller.
        library->release(c.answer);
        testing_support::drainPostedEvents();
        EXPECT_TRUE(saving.isFinished());
        EXPECT_EQ(watching, 0);
        EXPECT_EQ(confirmed, c.confirmed ? 1 : 0);
        EXPECT_EQ(saves.savedMark(), c.confirmed);
        EXPECT_FALSE(saves.manualSaving());
        EXPECT_EQ(notices, c.notices);
        ASSERT_EQ(library->calls.size(), 1);
        EXPECT_TRUE(library->calls[0].full);
        if (!c.confirmed)
            continue;
        // The next pointer-down takes the mark down, in one change.
        const int before = changes;
        // Taking the mark down goes through the view's change callback exactly once, so the
        // counter has to rise by one.
        saves.pointerWentDown();
        EXPECT_FALSE(saves.savedMark());
        EXPECT_EQ(changes, before + 1);
        EXPECT_EQ(saves.pointerDownCount(), 1);
    }
}

// The saves before the editor closes, by auto-save, the prompt, what is pending and the
// answer to the question.
TEST_F(SaveQueueTest, BeforeClosingPendingChangesAreWrittenOrFirstPutToTheQuestion) {
    enum class Written { nothing, pages, notebook };
    struct Case {
        const char* name;
        bool autoSave;
        bool withoutPrompt;
        bool pending;
        std::optional<bool> answer;  // none: not asked
        Written written;
        bool mayClose;
    };
    const Case cases[] = {
        {"auto-save, all saved", true, false, false, std::nullopt, Written::nothing, true},
        {"auto-save, pending, the pen down", true, false, true, std::nullopt, Written::pages, true},
        {"no auto-save, all saved", false, false, false, std::nullopt, Written::nothing, true},
        {"no auto-save, keep editing", false, false, true, false, Written::nothing, false},
        {"no auto-save, save and close", false, false, true, true, Written::notebook, true},
        {"no auto-save, closing without the question", false, true, true, std::nullopt, Written::pages, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        library->calls.clear();
        SaveQueue& saves = make(c.autoSave);
        if (c.pending) {
            saves.markDirty(id(0));
            // With auto-save this arms the pen-up wait, and without it the page stays in the
            // queue. Either way there is something pending when the closing starts.
            saves.persist(Options{.defer = true});
        }
        contact = true;  // closing does not wait for the pen
        int asked = 0;
        // Counts how often it is asked. In the cases that expect no question it would answer no,
        // so an unexpected one would also show in the result.
        const QFuture<bool> closing = saves.saveBeforeClose(c.withoutPrompt, [&] {
            ++asked;
            return engine::readyFuture(c.answer.value_or(false));
        });
        contact = false;
        // Reading the result of an unfinished future would block, so the test stops here if the
        // closing is still waiting, for example for the pen.
        ASSERT_TRUE(closing.isFinished());
        EXPECT_EQ(closing.result(), c.mayClose);
        EXPECT_EQ(asked, c.answer ? 1 : 0);
        if (c.written == Written::nothing) {
            EXPECT_TRUE(library->calls.isEmpty());
            continue;
        }
        ASSERT_EQ(library->calls.size(), 1);
        EXPECT_EQ(library->calls[0].full, c.written == Written::notebook);
        EXPECT_TRUE(saves.allSaved());
    }

    // A refused write keeps the editor open.
    library->answer = FakeLibrary::Answer::refused;
    SaveQueue& saves = make();
    saves.markDirty(id(0));
    // Auto-save is on, so the answer of the question does not matter; it is the refused write
    // alone that makes the result false.
    EXPECT_FALSE(saves.saveBeforeClose(false, [] { return engine::readyFuture(true); }).result());
}

// A pen-up only marks its page and arms the wait: nothing is written and no edit is
// recorded until the save runs, when the timer fires, the save is forced (as before
// closing) or the editor goes; then every edited page is on the recent-activity list, the
// last edited first, and written.
TEST_F(SaveQueueTest, APenUpArmsTheSaveAndItsEditIsRecordedWhenTheSaveRuns) {
    enum class Then { timer, forced, close, dispose };
    struct Case {
        const char* name;
        Then then;
        bool written;
    };
    const Case cases[] = {
        {"the pen-up wait ends", Then::timer, true},
        {"a forced save", Then::forced, true},
        {"the saves before closing", Then::close, true},
        {"the editor goes", Then::dispose, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        withActivity();
        // The queue of the case before is already gone at this point, so the clock can be replaced
        // and the new queue starts on it at 0.
        clock.emplace();
        shown = true;
        SaveQueue& saves = make();
        saves.markDirty(id(1));
        saves.persist(Options{.defer = true});
        clock->advance(100);
        saves.markDirty(id(0));
        const QFuture<void> deferred = saves.persist(Options{.defer = true});

        EXPECT_TRUE(library->calls.isEmpty()) << "nothing written at the pen-up";
        EXPECT_TRUE(activity().edited().isEmpty()) << "no edit recorded at the pen-up";
        EXPECT_EQ(saves.editedPages(), (QList<QString>{id(1), id(0)}));
        EXPECT_TRUE(saves.penUpWaiting());
        EXPECT_TRUE(saves.savePending());
        EXPECT_FALSE(saves.allSaved());

        switch (c.then) {
        case Then::timer:
            // The second pen-up came at 100 and restarted the wait, so one full delay from now is
            // just enough to end it.
            clock->advance(SaveQueue::kPenUpSaveDelayMs);
            break;
        case Then::forced:
            saves.persist(Options{.force = true});
            break;
        case Then::close:
            // The question would answer no, but with auto-save on it is not put, and the closing
            // is allowed.
            EXPECT_TRUE(saves.saveBeforeClose(false, [] { return engine::readyFuture(false); }).result());
            break;
        case Then::dispose:
            // The editor is no longer shown when its queue is disposed; the flag is set back at
            // the top of the next case.
            shown = false;
            saves.dispose();
            break;
        }
        EXPECT_EQ(editedPages(), (QStringList{id(0), id(1)})) << "the last edited first";
        EXPECT_TRUE(saves.editedPages().isEmpty());
        EXPECT_TRUE(deferred.isFinished());
        if (c.written) {
            ASSERT_EQ(library->calls.size(), 1);
            // A full write logs no ids, so it is accepted as it is; a write of pages has to name
            // both edited ones.
            EXPECT_TRUE(library->calls[0].full || library->calls[0].ids == (QSet<QString>{id(0), id(1)}));
            EXPECT_TRUE(saves.allSaved());
        } else {
            EXPECT_TRUE(library->calls.isEmpty());
        }
        // The activity's own writes end before the next case replaces the catalogue.
        testing_support::waitFor(activity().record(note, note->pages[0]));
    }
}

// Without auto-save nothing waits for a write: the edit is recorded at once.
TEST_F(SaveQueueTest, WithoutAutoSaveAnEditIsRecordedAtOnce) {
    withActivity();
    SaveQueue& saves = make(false);
    saves.markDirty(id(1));
    saves.persist(Options{.defer = true});
    EXPECT_TRUE(library->calls.isEmpty());
    EXPECT_EQ(editedPages(), QStringList{id(1)});
    EXPECT_TRUE(saves.editedPages().isEmpty());
    testing_support::waitFor(activity().record(note, note->pages[0]));
}

// Whoever waits for the deferred save has to be released when the editor goes, although its page
// is not written.
TEST_F(SaveQueueTest, DisposeCompletesADeferredSaveWithoutWriting) {
    SaveQueue& saves = make();
    saves.markDirty(id(0));
    const QFuture<void> deferred = saves.persist(Options{.defer = true});
    shown = false;
    saves.dispose();
    EXPECT_TRUE(deferred.isFinished());
    // Three seconds are longer than both the pen-up delay and the maximum wait, so a timer still
    // armed after dispose would show as a write.
    clock->advance(3000);
    EXPECT_TRUE(library->calls.isEmpty());
    EXPECT_FALSE(saves.penUpWaiting());
    EXPECT_FALSE(saves.maxWaitWaiting());
}

}  // namespace
