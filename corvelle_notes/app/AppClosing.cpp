/*
 * Takes the application through the steps that must succeed before it may close. Workspaces close
 * one at a time, then the editors outside them prepare to close one at a time, and the first
 * answer other than yes ends the run with false. When all have agreed, the pending writes are
 * awaited and the answer is true. Each step starts in the completion callback of the one before,
 * so the calling code gets its future without waiting.
 */
#include "app/AppClosing.h"

#include "editor/EditorScreenState.h"
#include "engine/Async.h"
#include "engine/Engine.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "model/LibraryActivity.h"
#include "shell/NotesAppearance.h"
#include "workspace/EditorWorkspace.h"

#include <QPointer>

#include <memory>

namespace notes {

namespace {

// The workspaces from `at` on, one after another: each saves its panes and leaves.
void closeWorkspaces(QList<QPointer<EditorWorkspace>> workspaces, int at, std::function<void(bool)> done) {
    // The list was taken before the first wait, so a workspace may have been destroyed since; its
    // QPointer is then null and it is skipped.
    while (at < workspaces.size() && !workspaces[at])
        ++at;
    if (at >= workspaces.size())
        return done(true);
    engine::whenDone(workspaces[at]->closeAll(), [workspaces, at, done](QFuture<bool> answered) {
        if (!engine::answeredYes(answered))
            return done(false);
        // Only a yes leads on to the next index, so the workspaces after a refusal stay untouched.
        closeWorkspaces(workspaces, at + 1, done);
    });
}

// The editors outside every workspace from `at` on, one after another.
void closeEditors(QList<QPointer<EditorScreenState>> editors, int at, std::function<void(bool)> done) {
    while (at < editors.size() && (!editors[at] || !editors[at]->mounted()))
        ++at;
    if (at >= editors.size())
        return done(true);
    engine::whenDone(editors[at]->prepareToClose(false), [editors, at, done](QFuture<bool> answered) {
        if (!engine::answeredYes(answered))
            return done(false);
        closeEditors(editors, at + 1, done);
    });
}

// The walk starts at the widget itself and ends at the top-level parent.
bool inWorkspace(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (qobject_cast<const EditorWorkspace*>(w))
            return true;
    return false;
}

// Every catalogue's writes, then their activity writes, then the preference writes.
QFuture<void> writesLanded() {
    QList<QFuture<void>> chains;
    for (Library* library : Library::live())
        chains << library->whenIdle();
    auto landed = engine::startedPromise<void>();
    engine::whenDone(engine::whenAllDone(chains), [landed](QFuture<void>) {
        QList<QFuture<void>> rest;
        // The catalogues are listed again here, since the set of live ones may have changed during
        // the first wait.
        for (Library* library : Library::live())
            rest << library->activity().whenIdle();
        rest << NotesAppearance::instance().whenIdle();
        engine::whenDone(engine::whenAllDone(rest), [landed](QFuture<void>) { landed->finish(); });
    });
    return landed->future();
}

}  // namespace

QFuture<bool> prepareApplicationClose() {
    QList<QPointer<EditorWorkspace>> workspaces;
    for (EditorWorkspace* workspace : EditorWorkspace::open())
        workspaces << workspace;
    auto answer = engine::startedPromise<bool>();
    closeWorkspaces(workspaces, 0, [answer](bool agreed) {
        if (!agreed)
            return engine::finishWith(answer, false);
        // Gathered only after the workspaces have closed, so the list holds the editors that exist
        // at that point.
        QList<QPointer<EditorScreenState>> editors;
        for (EditorScreenState* editor : EditorScreenState::dropEditors())
            if (!inWorkspace(editor))
                editors << editor;
        closeEditors(editors, 0, [answer](bool saved) {
            if (!saved)
                return engine::finishWith(answer, false);
            engine::whenDone(writesLanded(), [answer](QFuture<void>) { engine::finishWith(answer, true); });
        });
    });
    return answer->future();
}

void installApplicationClosing() {
    if (engine::Engine* engine = engine::Engine::current())
        engine->setCloseHook([] { return prepareApplicationClose(); });
}

}  // namespace notes
