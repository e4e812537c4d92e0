#pragma once

// An editor over a catalogue that records every save it is asked for, on a hand-moved
// application clock: the waits of the save logic pass only when a test advances the clock.

#include "EditorNotices.h"
#include "editor/EditorScreenState.h"

#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoutes.h"
#include "design/TopSnackBar.h"
#include "documents/NoteActivity.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/LocalStore.h"
#include "model/LocalStoreError.h"
#include "support/ManualAppClock.h"
#include "support/TestSupport.h"

#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace saving_testing {

using namespace notes;

// The file store with refused writes (notebook files and page files) on request.
class RefusingStore : public LocalStore {
public:
    explicit RefusingStore(QString folder, std::shared_ptr<std::atomic_bool> refusing = std::make_shared<std::atomic_bool>(false))
        : LocalStore(options(std::move(folder), refusing)), refuse(*refusing), refusing_(refusing) {}
    bool isBaseKind() const override { return true; }
    std::atomic_bool& refuse;
    QFuture<void> save(const QString& id, const QByteArray& text) override {
        if (refuse)
            return engine::failedFuture<void>(std::make_exception_ptr(LocalStoreError(QStringLiteral("write: refused"))));
        return LocalStore::save(id, text);
    }

private:
    static LocalStoreOptions options(QString folder, std::shared_ptr<std::atomic_bool> refusing) {
        LocalStoreOptions made;
        made.supportFolder = [folder] { return folder; };
        made.beforePageFileWrite = [refusing](const QString& path) {
            if (*refusing)
                throw LocalStoreError(QStringLiteral("write ") + path + QStringLiteral(": refused"));
        };
        return made;
    }
    std::shared_ptr<std::atomic_bool> refusing_;
};

// A catalogue that logs every save asked of it (kind, page ids, monotonic clock time) and can
// hold the writes until released, or raise instead of answering.
class RecordingLibrary : public Library {
public:
    struct Call {
        bool full = false;
        QSet<QString> ids;
        qint64 at = 0;
    };
    using Library::Library;

    QList<Call> calls;
    bool hold = false;
    bool raise = false;

    QFuture<bool> save(const NotebookPtr& notebook) override {
        if (inner_)
            return Library::save(notebook);
        calls.append(Call{true, {}, AppClock::current().monotonicMs()});
        return forward([this, notebook] { return Library::save(notebook); });
    }
    QFuture<bool> savePages(const NotebookPtr& notebook, const QSet<QString>& ids) override {
        calls.append(Call{false, ids, AppClock::current().monotonicMs()});
        return forward([this, notebook, ids] {
            inner_ = true;
            QFuture<bool> written = Library::savePages(notebook, ids);
            inner_ = false;
            return written;
        });
    }
    // Lets the held writes go to the store.
    void release() {
        const auto held = std::exchange(held_, {});
        for (const auto& run : held)
            run();
    }
    int heldCount() const { return int(held_.size()); }

private:
    QFuture<bool> forward(std::function<QFuture<bool>()> write) {
        if (raise)
            return engine::failedFuture<bool>(std::make_exception_ptr(std::runtime_error("raised")));
        if (!hold)
            return write();
        auto promise = engine::startedPromise<bool>();
        held_.append([promise, write] {
            engine::whenDone(write(), [promise](QFuture<bool> done) {
                bool ok = false;
                try {
                    ok = engine::takeResult(done);
                } catch (...) {
                }
                engine::finishWith(promise, ok);
            });
        });
        return promise->future();
    }
    bool inner_ = false;
    QList<std::function<void()>> held_;
};

class EditorSavingTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString support = folder.path();
        store = std::make_shared<RefusingStore>(support);
        library = std::make_unique<RecordingLibrary>(LibraryOptions{.store = store, .activity = NoteActivity::factory()});
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        series::SeriesOverlay::attach(window.get());
        navigator = new series::SeriesNavigator(window.get());
        navigator->setGeometry(window->rect());
    }

    void TearDown() override {
        editors.clear();
        library->hold = false;
        library->release();
        testing_support::waitFor(library->whenIdle());
        if (lastNote)
            testing_support::waitFor(activity().record(lastNote, lastNote->pages[0]));
        window.reset();
        testing_support::drainPostedEvents();
    }

    // A stored notebook of blank pages (the catalogue knows its page base).
    NotebookPtr notebook(int pages, bool autoSave = true) {
        QList<NotePagePtr> list;
        for (int i = 0; i < pages; ++i)
            list << std::make_shared<NotePage>();
        auto note = std::make_shared<Notebook>(QStringLiteral("ノート"), NotebookOptions{.pages = list});
        EXPECT_TRUE(testing_support::waitFor(library->save(note)));
        note->autoSave = autoSave;
        library->calls.clear();
        return note;
    }

    NoteActivity& activity() { return *qobject_cast<NoteActivity*>(&library->activity()); }

    EditorScreenState& open(const NotebookPtr& note) {
        lastNote = note;
        editors.push_back(std::make_unique<EditorScreenState>(
            EditorScreen{.notebook = note, .library = library.get()}, window.get()));
        return *editors.back();
    }

    // The editor as the page of a navigator, where it can ask in a form sheet.
    EditorScreenState& openOnNavigator(const NotebookPtr& note, std::function<void()> onCloseAll = {}) {
        lastNote = note;
        QPointer<EditorScreenState> made;
        route = new series::SeriesPageRoute([&](series::SeriesRoute&) -> QWidget* {
            made = new EditorScreenState(
                EditorScreen{.notebook = note, .library = library.get(), .onCloseAll = onCloseAll});
            return made;
        });
        route->settings().transitionMs = 0;
        navigator->push(route);
        window->show();
        EXPECT_TRUE(testing_support::waitUntil([&] { return bool(made); }));
        return *made;
    }

    // A stroke on the page as the pen would add it, then the change recorded as an edit.
    static InkPtr stroke(double x) {
        return std::make_shared<Ink>(QList<QPointF>{{x, 10}, {x + 5, 20}}, 0xFF000000u, 2.0);
    }
    static void write(EditorScreenState& editor, double x = 10) {
        editor.checkpoint();
        editor.page()->ink.append(stroke(x));
    }

    // The texts of the top snack bars shown.
    QStringList notices() const { return notes::testing::topNotices(window.get()); }

    // Lets the writes asked for so far land.
    void settle() {
        testing_support::waitFor(library->whenIdle());
        testing_support::drainPostedEvents();
    }

    // Installed before anything is made and removed after everything has gone.
    testing_support::ManualAppClock clock;
    QTemporaryDir folder;
    std::shared_ptr<RefusingStore> store;
    std::unique_ptr<RecordingLibrary> library;
    std::unique_ptr<QWidget> window;
    series::SeriesNavigator* navigator = nullptr;
    series::SeriesRoute* route = nullptr;
    std::vector<std::unique_ptr<EditorScreenState>> editors;
    NotebookPtr lastNote;
};

}  // namespace saving_testing
