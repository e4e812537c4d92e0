// Opening a notebook from the library: past the hidden-notes gate, with its content
// loaded, on the editor route; and the steps when that route has closed. Shortcut links
// of the operating system open through the same way.

#include "library/LibraryScreenState.h"

#include "documents/NoteActivity.h"
#include "documents/NoteShortcutLink.h"
#include "documents/NotesShortcuts.h"
#include "library/LibraryCloud.h"
#include "library/LibraryHiddenGate.h"
#include "library/LibraryScreen.h"
#include "library/NotesEditorRoute.h"
#include "model/Library.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "engine/Futures.h"

#include <QUrlQuery>

namespace notes {

namespace {

const QString kOpenLoadFailed = QStringLiteral("ノートを読み込めませんでした。元データは保持しています。");
const QString kShortcutNotFound = QStringLiteral("指定されたノートまたはページが見つかりません。");

bool succeeded(const QFuture<void>& done) { return !done.isCanceled() && !engine::failureOf(done); }

// The page the notebook was last worked on, by the recent activity.
int rememberedPage(Library& library, const Notebook& notebook) {
    if (auto* activity = dynamic_cast<NoteActivity*>(&library.activity()))
        return activity->pageFor(notebook);
    return 0;
}

}  // namespace

QFuture<void> LibraryScreenState::open(const NotebookPtr& notebook, bool keyboard, std::optional<int> page) {
    if (!mounted() || !library || (icloud && icloud->syncing()))
        return engine::readyFuture();
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    const QPointer<LibraryScreenState> self(this);
    auto finish = [promise] { promise->finish(); };

    // After the route has ended: the sync 2 s later while the library is in front, the
    // rebuild at once, and the files received meanwhile.
    auto returned = [this, self, finish](QFuture<QVariant>) {
        if (!self || !mounted())
            return finish();
        if (syncTimer) {
            syncTimer->stop();
            syncTimer->deleteLater();
        }
        syncTimer = clock().createTimer(this, false);
        LibraryTimer* timer = syncTimer;
        connect(timer, &LibraryTimer::timeout, this, [this, timer] {
            if (syncTimer == timer) {
                syncTimer = nullptr;
                timer->deleteLater();
            }
            if (mounted() && routeCurrent().value_or(false))
                syncCloud();
        });
        timer->start(kSyncDelayMs);
        refresh();
        engine::whenDone(receiveFiles(), [finish](QFuture<void>) { finish(); });
    };

    auto show = [this, self, notebook, keyboard, page, finish, returned] {
        if (!self || !mounted())
            return finish();
        series::SeriesNavigator* navigator = screen() ? series::SeriesNavigator::of(screen()) : nullptr;
        const auto& editorPage = services().editorPage;
        // Nothing opens where the screen has no navigator or no editor is installed.
        if (!navigator || !editorPage)
            return finish();
        if (syncTimer) {
            syncTimer->stop();
            syncTimer->deleteLater();
            syncTimer = nullptr;
        }
        // The keyboard view starts at the remembered page; the workspace does the same
        // by itself, so both are given it here.
        const int start = page.value_or(rememberedPage(*library, *notebook));
        const std::shared_ptr<Library> catalogue = library;
        auto* route = new NotesEditorRoute([editorPage, catalogue, notebook, start, keyboard](series::SeriesRoute&) {
            return editorPage(catalogue, notebook, start, keyboard);
        });
        engine::whenDone(navigator->push(route), self, returned);
        // The guard skips `returned` when the state is gone; the promise then ends with
        // its last holder.
    };

    auto load = [this, self, notebook, finish, show] {
        if (!self || !mounted())
            return finish();
        engine::whenDone(library->ensureLoaded(notebook), [this, self, finish, show](QFuture<void> loaded) {
            if (!self)
                return finish();
            if (!succeeded(loaded)) {
                notice(kOpenLoadFailed);
                return finish();
            }
            show();
        });
    };

    const LibraryHiddenGate gate = LibraryHiddenGate::installed();
    if (notebook->hidden && !gate.unlocked()) {
        engine::whenDone(gate.unlock(), [self, finish, load](QFuture<bool> unlocked) {
            const bool ok = engine::answeredYes(unlocked);
            if (!ok || !self || !self->mounted())
                return finish();
            load();
        });
    } else {
        load();
    }
    return future;
}

QFuture<void> LibraryScreenState::receiveShortcut() {
    if (!mounted() || !library || !library->loaded() || !routeCurrent().value_or(false))
        return engine::readyFuture();
    auto promise = engine::startedPromise<void>();
    QFuture<void> future = promise->future();
    const QPointer<LibraryScreenState> self(this);
    auto finish = [promise] { promise->finish(); };
    engine::whenDone(NotesShortcuts::instance().next(), [this, self, finish](QFuture<std::optional<QUrl>> answered) {
        if (!self || !mounted() || engine::failureOf(answered))
            return finish();
        const std::optional<QUrl> link = answered.result();
        if (!link)
            return finish();
        const std::optional<NoteShortcutTarget> target = resolveNoteShortcut(*link, library->notebooks());
        if (!target) {
            if (QUrlQuery(*link).hasQueryItem(QStringLiteral("note")))
                notice(kShortcutNotFound);
            return finish();
        }
        engine::whenDone(open(target->notebook, false, target->page), [finish](QFuture<void>) { finish(); });
    });
    return future;
}

}  // namespace notes
