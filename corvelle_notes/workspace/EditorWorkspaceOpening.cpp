// The ways notes come into the workspace's panes: a new pane at a docking place, a note
// replaced in place, the split picker, pages dragged out of a page rail, shortcut links
// and the page-search chrome.

#include "workspace/EditorWorkspace.h"

#include "design/TopSnackBar.h"
#include "documents/NoteShortcutLink.h"
#include "documents/NotesShortcuts.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/Library.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NextFrame.h"
#include "workspace/FloatingNotesCards.h"
#include "workspace/SplitNotePicker.h"
#include "workspace/WorkspaceChromeLayer.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/routes/SeriesRoute.h"

#include <QScopeGuard>
#include <QSet>

namespace notes {

const QString EditorWorkspace::kPageAlreadyOpen =
    QStringLiteral("このページはすでに開いています。別のページを選んでください。");

// A limit of 4 gives 画面分割は最大4画面です。
QString EditorWorkspace::paneLimitNotice(int limit) {
    return QStringLiteral("画面分割は最大") + QString::number(limit) + QStringLiteral("画面です。");
}

namespace {

// The workspace's own notebook first, then every notebook of the library, each once.
QList<NotebookPtr> searchedNotebooks(const NotebookPtr& own, const Library* library) {
    // Duplicates are told apart by object, not by id, and null entries are dropped. With B as the
    // own notebook and A, B, C in the library the result is B, A, C.
    QList<NotebookPtr> notebooks;
    QSet<const Notebook*> seen;
    auto add = [&](const NotebookPtr& note) {
        if (note && !seen.contains(note.get())) {
            seen.insert(note.get());
            notebooks << note;
        }
    };
    add(own);
    if (library)
        for (const NotebookPtr& note : library->notebooks())
            add(note);
    return notebooks;
}

// Gives -1 both for a null notebook and for an id that is not among its pages, so callers need one
// test for i >= 0.
int pageIndexOf(const NotebookPtr& notebook, const QString& pageId) {
    if (!notebook)
        return -1;
    for (int i = 0; i < notebook->pages.size(); ++i)
        if (notebook->pages[i]->id == pageId)
            return i;
    return -1;
}

}  // namespace

void EditorWorkspace::notice(const QString& text) {
    showTopSnackBar(this, TopSnackBar{.message = text, .durationMs = kNoticeMs});
}

// Without a library or a notebook the future is ready at once, and the callers go on with the
// notebook as it is.
QFuture<void> EditorWorkspace::ensureLoaded(const NotebookPtr& notebook) {
    if (!library_ || !notebook)
        return engine::readyFuture();
    return library_->ensureLoaded(notebook);
}

// Needs a notebook that is not null; the callers test that first. Besides answering, it ties the
// workspace to the hidden access the first time a hidden notebook is let in.
bool EditorWorkspace::openable(const NotebookPtr& notebook) {
    if (!notebook->hidden)
        return true;
    // A hidden notebook opens only while hidden access is unlocked, silently otherwise.
    if (!access_->unlocked())
        return false;
    // Registered once per workspace, however many hidden notebooks follow. The callback answers
    // true when the workspace is already gone, as there is nothing left to close; otherwise its
    // answer is that of closeHidden, so a pane that is not saved gives false.
    if (!hiddenProtected_) {
        QPointer<EditorWorkspace> self(this);
        access_->protect(this, [self]() -> QFuture<bool> {
            if (!self)
                return QtFuture::makeReadyFuture(true);
            return self->closeHidden();
        });
        access_->observe();
        hiddenProtected_ = true;
    }
    return true;
}

// Compares notebooks by id, so two objects for the same notebook count as one.
bool EditorWorkspace::pageAlreadyOpen(const NotebookPtr& notebook, int page) const {
    if (!notebook)
        return false;
    for (const NotePane& note : notes_) {
        if (!note.notebook || note.notebook->id() != notebook->id())
            continue;
        // A built pane tells the page it shows now, which may differ from the one it was opened
        // on. A pane not yet built has only its initial page to go by.
        const int shown = note.built() ? note.built()->index() : note.initialPage;
        if (shown == page)
            return true;
    }
    return false;
}

// Picks a place when the user named none. It splits along the longer side of the dock: bounds of
// 1000 by 800 look for a horizontal zone, 800 by 1000 for a vertical one, and a square counts as
// horizontal. The zone after the selected pane is taken first.
std::optional<DockProposal> EditorWorkspace::defaultProposal() const {
    const QRectF bounds = dock_->bounds();
    const DockAxis axis = bounds.width() >= bounds.height() ? DockAxis::Horizontal : DockAxis::Vertical;
    const QList<DockProposal> zones = dock_->zones();
    for (const DockProposal& zone : zones)
        if (zone.target == selected_ && zone.axis == axis && !zone.before)
            return zone;
    // Without such a zone at the selected pane, the last one in the dock's list that lies after
    // its target on the same axis is used. No result means there is no place, which addNote
    // reports as the pane limit.
    for (qsizetype i = zones.size() - 1; i >= 0; --i)
        if (zones[i].axis == axis && !zones[i].before)
            return zones[i];
    return std::nullopt;
}

// Loads the notebook, then checks, attaches a pane and turns to the page a frame later. The future
// finishes on refusal as well as success, and before the page is turned, so it does not tell
// whether a pane was added.
QFuture<void> EditorWorkspace::addNote(NotebookPtr notebook, std::optional<int> page,
                                       std::optional<DockProposal> target) {
    if (!notebook)
        return engine::readyFuture();
    auto finished = engine::startedPromise<void>();
    QPointer<EditorWorkspace> self(this);
    engine::whenDone(ensureLoaded(notebook), self, [self, notebook, page, target, finished](QFuture<void> loaded) {
        // Finishes the promise on each way out of this callback, the early returns included, so
        // that a caller waiting on it goes on.
        const auto done = qScopeGuard([&] { finished->finish(); });
        // These tests come after the loading, not before it, because the workspace may have been
        // hidden, begun to close or changed its size meanwhile.
        if (!self->shown() || engine::failureOf(loaded))
            return;
        // The phone test reads the screen as it is now.
        self->dock_->setScreenSize(series::SeriesMedia::of(self).size);
        if (self->dock_->phone() || self->closing_ || !self->openable(notebook))
            return;
        // Without a page the first one stands in for the duplicate test and the attach, but no
        // page change follows below.
        const int p = page.value_or(0);
        if (self->pageAlreadyOpen(notebook, p))
            return self->notice(kPageAlreadyOpen);
        const std::optional<DockProposal> place = target ? target : self->defaultProposal();
        if (!place)
            return self->notice(paneLimitNotice(self->dock_->paneLimit()));
        const QString id = self->attach(notebook, p, *place);
        if (id.isEmpty())
            return;
        // The pane is looked up again by its id after the frame, since it may have been closed in
        // between.
        afterNextFrame(self, [self, id, page] {
            if (!self || !self->shown())
                return;
            if (WorkspacePane* pane = self->editor(id); pane && page)
                pane->changePage(*page);
            self->refreshChrome();
        });
    });
    return finished->future();
}

// Does not save: openSearchHit saves the old note before it calls this. The id stays, so the dock
// and the selection need no change.
void EditorWorkspace::replaceSelected(const NotebookPtr& notebook) {
    NotePane* note = notePane(selected_);
    if (!note)
        return;
    // A new editor in the same place, under the same id.
    delete note->frame.data();
    // The old editor, widget and hosted flag must be reset before buildPane, as they belong to the
    // frame just deleted. The page starts at 0 and the caller turns to the wanted one afterwards.
    note->notebook = notebook;
    note->initialPage = 0;
    note->editor = nullptr;
    note->widget = nullptr;
    note->hosted = false;
    buildPane(selected_);
}

// Brings a found page into the workspace in one of two ways: in place of the selected note, after
// saving it, or as a new pane through addNote. Shortcut links and the split picker's open choice
// come through here too.
QFuture<void> EditorWorkspace::openSearchHit(PageSearchHit hit, std::optional<DockProposal> target) {
    if (!hit.notebook)
        return engine::readyFuture();
    auto finished = engine::startedPromise<void>();
    QPointer<EditorWorkspace> self(this);
    // Whatever the outcome, a hit that was acted on closes the search.
    auto closeSearch = [self, finished] {
        if (self && self->shown())
            self->setState([&] {
                self->searchOpen_ = false;
                self->searchDragging_ = false;
            });
        finished->finish();
    };
    // A failed load, a running close or a locked hidden notebook finishes the future but leaves
    // the search open.
    engine::whenDone(ensureLoaded(hit.notebook), self, [self, hit, target, finished, closeSearch](QFuture<void> loaded) {
        if (!self->shown() || engine::failureOf(loaded) || self->closing_ || !self->openable(hit.notebook))
            return finished->finish();
        self->dock_->setScreenSize(series::SeriesMedia::of(self).size);
        // Without a target a selected note is replaced. On a phone a target is ignored, because
        // addNote would refuse a second pane there.
        const bool inPlace = (!target && self->notePane(self->selected_)) || self->dock_->phone();
        if (!inPlace) {
            // The search closes after addNote even when it added nothing, for example after the
            // notice about the pane limit.
            engine::whenDone(self->addNote(hit.notebook, hit.page, target), self,
                             [closeSearch](QFuture<void>) { closeSearch(); });
            return;
        }
        if (!self->notePane(self->selected_))
            return closeSearch();
        // The selected note is saved (asking when it must) before it is replaced.
        engine::whenDone(self->savePane(self->selected_, false), self, [self, hit, finished, closeSearch](QFuture<bool> saved) {
            // A refused save keeps the old note in its pane and the search open.
            if (!self->shown() || !engine::answeredYes(saved))
                return finished->finish();
            self->replaceSelected(hit.notebook);
            self->setState();
            // The new editor gets a frame before its page is changed. The future does not wait for
            // this: closeSearch finishes it first.
            afterNextFrame(self, [self, hit] {
                if (!self || !self->shown())
                    return;
                if (WorkspacePane* pane = self->editor(self->selected_))
                    pane->changePage(hit.page);
                self->refreshChrome();
            });
            closeSearch();
        });
    });
    return finished->future();
}

// The screen size is handed to the dock first, so that phone() answers for the window as it is
// now. Phones and workspaces without a library get no picker.
QFuture<void> EditorWorkspace::chooseSplit() {
    dock_->setScreenSize(series::SeriesMedia::of(this).size);
    if (!shown() || dock_->phone() || !library_)
        return engine::readyFuture();
    SplitNotePickerInputs inputs;
    inputs.library = library_;
    const NotePane* chosen = notePane(selected_);
    inputs.currentNotebookId = chosen && chosen->notebook ? chosen->notebook->id() : QString();
    // Study web sites open in the system browser: no web window is ever open here.
    inputs.webAddress = std::nullopt;
    inputs.coachOpen = FloatingNotesCards::isOpen();
    auto finished = engine::startedPromise<void>();
    QPointer<EditorWorkspace> self(this);
    engine::whenDone(SplitNotePicker::open(this, inputs), self,
                     [self, finished](QFuture<std::optional<SplitNoteChoice>> answered) {
                         const auto done = qScopeGuard([&] { finished->finish(); });
                         // A picker closed without a choice can leave a future with no result, or
                         // one holding an empty choice. The count is tested before result() is
                         // read, as reading needs a result to be there.
                         if (!self->shown() || !answered.isFinished() || answered.isCanceled() ||
                             answered.resultCount() == 0 || !answered.result())
                             return;
                         self->applySplitChoice(*answered.result());
                     });
    return finished->future();
}

// Open may replace the selected note, as it passes no target; Split goes to addNote and starts at
// the first page.
void EditorWorkspace::applySplitChoice(const SplitNoteChoice& choice) {
    switch (choice.kind) {
    case SplitNoteChoice::Kind::Open:
        openSearchHit(PageSearchHit{choice.notebook, choice.page});
        return;
    case SplitNoteChoice::Kind::Split:
        addNote(choice.notebook);
        return;
    case SplitNoteChoice::Kind::Coach:
    case SplitNoteChoice::Kind::Web: {
        // These two dock an id rather than a note. Nothing happens when the id is docked already
        // or when no place is free, and no notice is shown.
        const QString id = choice.kind == SplitNoteChoice::Kind::Coach ? QStringLiteral("coach") : QStringLiteral("web");
        if (dock_->contains(id))
            return;
        if (const std::optional<DockProposal> place = defaultProposal())
            dock_->attach(id, *place);
        return;
    }
    }
}

// Handles one link per call. The test for the top route comes before next(), so a workspace under
// a dialog does not ask for the link at all.
void EditorWorkspace::receiveShortcut() {
    if (!shown())
        return;
    // Only the workspace on top takes a link; one under a dialog is ignored.
    if (series::SeriesRoute* own = series::SeriesRoute::of(this); own && !own->isCurrent())
        return;
    QPointer<EditorWorkspace> self(this);
    engine::whenDone(shortcuts_->next(), self, [self](QFuture<std::optional<QUrl>> answered) {
        if (!self->shown() || engine::failureOf(answered) || answered.resultCount() == 0 || !answered.result())
            return;
        // The own notebook is searched first. A link that leads to no page is dropped without a
        // notice.
        const std::optional<NoteShortcutTarget> target =
            resolveNoteShortcut(*answered.result(), searchedNotebooks(self->notebook_, self->library_.get()));
        if (target)
            self->openSearchHit(PageSearchHit{target->notebook, target->page});
    });
}

// Runs for each step of a drag from a page rail. A call without a position ends the drag display.
void EditorWorkspace::pageDragged(const QString& paneId, const QString& pageId, std::optional<QPointF> globalPosition) {
    if (!shown() || !docking())
        return;
    const NotePane* note = notePane(paneId);
    const int i = note ? pageIndexOf(note->notebook, pageId) : -1;
    // The page its own pane shows counts as open: it never shows drop zones.
    const bool allowed = i >= 0 && !pageAlreadyOpen(note->notebook, i);
    // pageDropped reads this flag, so a page that may not be opened shows no zones and also docks
    // nothing when it is let go.
    pageDragging_ = globalPosition && allowed;
    if (!globalPosition || !allowed)
        dock_->cancelDrag();
    else
        dock_->drag(QStringLiteral("page"), *globalPosition);
    buildSearchChrome();
}

void EditorWorkspace::pageDropped(const QString& paneId, const QString& pageId) {
    if (!shown())
        return;
    // The proposal and the flag must be read before the next two lines, which clear the flag and
    // cancel the drag.
    const std::optional<DockProposal> place = pageDragging_ ? dock_->proposal() : std::nullopt;
    pageDragging_ = false;
    dock_->cancelDrag();
    const NotePane* note = notePane(paneId);
    const int i = note ? pageIndexOf(note->notebook, pageId) : -1;
    // An index of 0 or more also proves that note is not null. The page is looked up afresh, as
    // the drag itself passes on only ids.
    if (place && i >= 0)
        addNote(note->notebook, i, place);
    buildSearchChrome();
}

void EditorWorkspace::toggleSearch() {
    setState([&] { searchOpen_ = !searchOpen_; });
}

// Only stored; the search chrome gets it with the next buildSearchChrome.
void EditorWorkspace::setSearchAnchor(QRectF globalRect) { searchAnchor_ = globalRect; }

// The callbacks hold a guarded pointer, because the card may call them after the workspace has
// gone. They are then ignored.
PageSearchCardOptions EditorWorkspace::searchCardOptions() {
    PageSearchCardOptions options;
    options.notebooks = searchedNotebooks(notebook_, library_.get());
    options.library = library_.get();
    QPointer<EditorWorkspace> self(this);
    options.open = [self](const PageSearchHit& hit) {
        if (self)
            self->openSearchHit(hit);
    };
    options.close = [self] {
        if (self)
            self->setState([&] { self->searchOpen_ = false; });
    };
    options.dragging = [self](bool dragging) {
        if (!self)
            return;
        // The flag is raised only where docking is possible, and drop tests it, so a drag that
        // began without docking opens nothing.
        if (dragging) {
            self->setState([&] { self->searchDragging_ = self->docking(); });
        } else {
            self->dock_->cancelDrag();
            self->setState([&] { self->searchDragging_ = false; });
        }
    };
    options.dragPosition = [self](QPointF point) {
        if (self && self->docking())
            self->dock_->drag(QStringLiteral("search"), point);
    };
    options.drop = [self](const PageSearchHit& hit) {
        if (!self || !self->searchDragging_)
            return;
        // Dropped outside every zone there is no proposal, and the hit is not opened.
        if (const std::optional<DockProposal> place = self->dock_->proposal())
            self->openSearchHit(hit, *place);
    };
    // A workspace 800 wide and 1200 high splits vertically; equal sides give the horizontal axis.
    // Without docking the option keeps its default.
    if (docking())
        options.splitAxis = height() > width() ? DockAxis::Vertical : DockAxis::Horizontal;
    return options;
}

// Creates the chrome on the first call and afterwards only hands it a fresh state, so it can be
// called after each change of the search or drag fields.
void EditorWorkspace::buildSearchChrome() {
    if (!shown() || !chromeLayer_)
        return;
    if (!searchChrome_) {
        QPointer<EditorWorkspace> self(this);
        // Asked through a function, so the card's options come from the workspace at the time of
        // asking. An empty set is the answer once the workspace is gone.
        searchChrome_ = new WorkspaceSearchChrome(dock_, pageSearchCardFactory(), [self] {
            return self ? self->searchCardOptions() : PageSearchCardOptions{};
        }, chromeLayer_->passiveLayer());
        chromeLayer_->setSearchChrome(searchChrome_);
    }
    const series::SeriesMedia media = series::SeriesMedia::of(this);
    SearchChromeState state;
    state.size = QSizeF(size());
    state.docking = docking();
    state.origin = dock_->bounds().topLeft();
    state.pageDragging = pageDragging_;
    state.searchOpen = searchOpen_;
    state.searchDragging = searchDragging_;
    state.anchor = searchAnchor_;
    state.keyboard = media.viewInsets.bottom();
    state.safeTop = media.padding.top();
    searchChrome_->setState(state);
    // Comes after setState, so the region is worked out from the chrome's new state.
    chromeLayer_->updateHitRegion();
}

}  // namespace notes
