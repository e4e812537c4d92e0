// Closing panes and the workspace: every pane saves first, one after another; the first
// that is not saved stops the close and leaves every pane open.

#include "workspace/EditorWorkspace.h"

#include "engine/Async.h"
#include "engine/Futures.h"
#include "shell/NextFrame.h"
#include "workspace/FloatingNotesCards.h"

#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"

namespace notes {

// An id with no editor behind it answers true at once, so nothing to save counts as saved. The
// automatic flag goes on unchanged: closePanes and closeHidden pass true, while closeAll and the
// in-place replacement in openSearchHit pass false.
QFuture<bool> EditorWorkspace::savePane(const QString& id, bool automatic) {
    if (WorkspacePane* pane = editor(id))
        return pane->prepareToClose(automatic);
    return engine::readyFuture(true);
}

// Takes the first id off its own copy of the list and calls itself with the rest once that pane
// has answered, so two panes are not asked at the same time. With ids a, b, c where b refuses, a
// is saved, done gets false and c is not asked. With an empty list done runs before this call
// returns.
void EditorWorkspace::savePanes(QStringList ids, bool automatic, std::function<void(bool)> done) {
    if (ids.isEmpty())
        return done(true);
    const QString id = ids.takeFirst();
    // An id that is not a note, such as a card docked as a pane, is passed over without stopping
    // the chain.
    if (!notePane(id))
        return savePanes(std::move(ids), automatic, std::move(done));
    QPointer<EditorWorkspace> self(this);
    engine::whenDone(savePane(id, automatic), self,
                     [self, ids = std::move(ids), automatic, done = std::move(done)](QFuture<bool> saved) mutable {
                         if (!self->shown())
                             return;
                         if (!engine::answeredYes(saved))
                             return done(false);
                         self->savePanes(std::move(ids), automatic, std::move(done));
                     });
}

// Saves the whole set before it removes anything, so a refusal leaves the dock, the notes and the
// selection as they were. The future finishes in either case and does not tell whether the panes
// closed.
QFuture<void> EditorWorkspace::closePanes(const QStringList& ids) {
    if (closing_)
        return engine::readyFuture();
    // Only ids the dock holds count, each once: a, a, x with x not docked becomes a.
    QStringList set;
    for (const QString& id : ids)
        if (dock_->contains(id) && !set.contains(id))
            set << id;
    // The dock's own order is kept here, because the next selection is picked from the front of
    // this list.
    QStringList remaining;
    for (const QString& id : dock_->ids())
        if (!set.contains(id))
            remaining << id;
    // Never the last pane.
    if (set.isEmpty() || remaining.isEmpty())
        return engine::readyFuture();
    // Set before the saving starts, as that may answer much later. Until it is cleared, closePanes
    // and closeAll return at once, and addNote and openSearchHit open nothing.
    closing_ = true;
    auto finished = engine::startedPromise<void>();
    QPointer<EditorWorkspace> self(this);
    savePanes(set, true, [self, set, remaining, finished](bool saved) {
        if (!saved) {
            self->closing_ = false;
            finished->finish();
            return;
        }
        // The selection moves only when its own pane closes. It goes to the first remaining note
        // in dock order: with a, coach, b docked, closing a selects b. It becomes empty when no
        // note is left.
        if (set.contains(self->selected_)) {
            QString next;
            for (const QString& id : remaining)
                if (self->notes_.contains(id)) {
                    next = id;
                    break;
                }
            self->selected_ = next;
        }
        for (const QString& id : set) {
            if (NotePane* note = self->notePane(id)) {
                // The frame goes before the map entry, since note points into notes_ and must not
                // be used after the remove.
                delete note->frame.data();
                self->notes_.remove(id);
                self->order_.removeAll(id);
            }
            // A docked card closes with its pane.
            if (FloatingNotesCards::contains(id))
                FloatingNotesCards::close(id);
            self->dock_->remove(id);
        }
        self->setState();
        // Cleared before the future finishes, so whoever waits on it can start another close right
        // away.
        self->closing_ = false;
        finished->finish();
    });
    return finished->future();
}

// Answers false while another close is running and when a pane is not saved, true once leaving has
// been tried. After a successful save closing_ stays set, which keeps new notes out during the
// last frame.
QFuture<bool> EditorWorkspace::closeAll() {
    if (closing_)
        return engine::readyFuture(false);
    closing_ = true;
    auto answer = engine::startedPromise<bool>();
    QPointer<EditorWorkspace> self(this);
    savePanes(order_, false, [self, answer](bool saved) {
        if (!saved) {
            self->closing_ = false;
            engine::finishWith(answer, false);
            return;
        }
        // Closing stays on until the route is gone.
        self->setState([&] { self->mayLeave_ = true; });
        // Leaving waits a frame after mayLeave_ is set, the flag the back guard reads. The answer
        // is true even if the workspace has gone by then.
        afterNextFrame(self, [self, answer] {
            if (self && self->shown())
                self->leave(false);
            engine::finishWith(answer, true);
        });
    });
    return answer->future();
}

// The close that openable hands to the hidden access. Unlike closeAll it neither tests nor sets
// closing_, saves with the automatic flag, and takes the routes above along.
QFuture<bool> EditorWorkspace::closeHidden() {
    auto answer = engine::startedPromise<bool>();
    QPointer<EditorWorkspace> self(this);
    savePanes(order_, true, [self, answer](bool saved) {
        if (!saved)
            return engine::finishWith(answer, false);
        self->setState([&] { self->mayLeave_ = true; });
        afterNextFrame(self, [self] {
            if (self && self->shown())
                self->leave(true);
        });
        // Answers as soon as everything is saved, without waiting for the frame in which the
        // workspace leaves.
        engine::finishWith(answer, true);
    });
    return answer->future();
}

// Without a route or a navigator only the left signal goes out.
void EditorWorkspace::leave(bool everyRouteAbove) {
    series::SeriesRoute* own = series::SeriesRoute::of(this);
    series::SeriesNavigator* navigator = own ? own->navigator() : nullptr;
    if (navigator) {
        if (everyRouteAbove) {
            // Works on a copy, as removeRoute changes the navigator's list. Goes from the top down
            // to its own route: with home, own, dialog, sheet it removes sheet, then dialog.
            const QList<series::SeriesRoute*> routes = navigator->routes();
            for (qsizetype i = routes.size() - 1; i >= 0 && routes[i] != own; --i)
                navigator->removeRoute(routes[i]);
        }
        navigator->popRoute(own, {});
    }
    Q_EMIT left();
}

// Must run while id is still in the dock, because the test compares the dock's ids with it.
// FloatingNotesCard::detach keeps that order: it calls the dock's onDetached first and removes its
// key afterwards.
void EditorWorkspace::windowDetached(const QString& id) {
    // Only the window that is the dock's last pane takes the workspace along.
    if (!order_.isEmpty() || dock_->ids() != QStringList{id})
        return;
    QPointer<EditorWorkspace> self(this);
    afterNextFrame(this, [self] {
        if (!self || !self->shown())
            return;
        // The back guard refuses and closes everything, which has nothing left to save.
        if (series::SeriesRoute* own = series::SeriesRoute::of(self); own && own->navigator())
            own->navigator()->maybePopRoute(own);
        else
            self->closeAll();
    });
}

void EditorWorkspace::installBackGuard() {
    if (guarded_)
        return;
    series::SeriesRoute* own = series::SeriesRoute::of(this);
    if (!own)
        return;
    // Set only once a route was found, so a call made before the workspace sits in a route can
    // simply be repeated.
    guarded_ = true;
    QPointer<EditorWorkspace> self(this);
    // A back request never leaves directly: it runs the close with saving.
    own->setPopGuard([self] { return !self || self->mayLeave_; },
                     [self] {
                         if (self)
                             self->closeAll();
                     });
}

}  // namespace notes
