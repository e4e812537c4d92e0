/*
 * Keeps a notebook's editors, the chrome drawn over them, the divider handles and the hidden-notes
 * cover in step with a docking tree. Resizes, dock changes and pane selection meet in setState,
 * which applies the change, lays the panes out at once through buildWorkspace and queues
 * buildChrome on the event loop. The pane records live in a hash keyed by id, while a separate
 * list holds their order and the selected id names the editor whose tools and chrome the others
 * follow. Construction registers the first pane, runs start(), then builds that pane; end() undoes
 * start() and makes shown() false, which the late callbacks test before acting.
 */
#include "workspace/EditorWorkspace.h"

#include "documents/NotesShortcuts.h"
#include "model/Library.h"
#include "shell/HiddenNotesAccess.h"
#include "shell/NextFrame.h"
#include "shell/NotesAppearance.h"
#include "workspace/FloatingNotesCards.h"
#include "workspace/PageSearchCard.h"
#include "workspace/WorkspaceChromeLayer.h"
#include "workspace/WorkspaceDivider.h"
#include "workspace/WorkspaceGeometry.h"

#include "corvelle_ui/context/SeriesMedia.h"
#include "corvelle_ui/context/SeriesTheme.h"
#include "corvelle_ui/input/GlobalPointerWatch.h"
#include "corvelle_ui/overlay/SeriesOverlay.h"
#include "corvelle_ui/routes/SeriesNavigator.h"
#include "corvelle_ui/routes/SeriesRoute.h"
#include "corvelle_ui/routes/SeriesRoutes.h"

#include <QPainter>
#include <QResizeEvent>
#include <QTimer>

#include <algorithm>

namespace notes {

namespace {

// One factory for the whole process, empty until setPaneFactory is called; buildPane then leaves
// frames without an editor.
WorkspacePaneFactory& paneFactory() {
    static WorkspacePaneFactory factory;
    return factory;
}

// The page search card the workspace shows unless another is installed (tests put a
// stand-in there).
PageSearchCardFactory pageSearchCard() {
    return [](QWidget* parent, const PageSearchCardOptions& options) -> QWidget* {
        return new PageSearchCard(options, parent);
    };
}

// Filled with the workspace's own card on first use, and the setter swaps an empty factory for
// that same card, so callers need no test for an empty one.
PageSearchCardFactory& searchCardFactory() {
    static PageSearchCardFactory factory = pageSearchCard();
    return factory;
}

// Holds plain pointers without ownership: the constructor appends and the destructor removes, so
// the list must not be filled from anywhere else.
QList<EditorWorkspace*>& openWorkspaces() {
    static QList<EditorWorkspace*> workspaces;
    return workspaces;
}

// The frame of one pane: its editor fills it and is clipped to it.
class PaneFrame : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        // children() also returns objects that are not widgets, so the type test is what makes the
        // static_cast valid.
        for (QObject* child : children())
            if (child->isWidgetType())
                static_cast<QWidget*>(child)->setGeometry(rect());
    }
};

// The opaque layer in the theme's surface colour over everything while hidden notes are
// covered.
class HiddenCover : public QWidget {
public:
    explicit HiddenCover(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("workspace-hidden-cover"));
        setProperty("seriesOverlayCover", true);
        // Lets the cover take focus by click or Tab as well as from updateCover(), so that
        // keyboard input stays with it.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Forces the alpha byte to 255, so 0x80102030 is painted as 0xFF102030 and no note shows
        // through a translucent surface colour.
        p.fillRect(rect(), QColor::fromRgba(series::SeriesTheme::of(this).colorScheme.surface | 0xFF000000u));
    }
};

// A widget counts as inside itself, and a null widget is inside nothing.
bool isInside(const QWidget* widget, const QWidget* ancestor) {
    for (const QWidget* w = widget; w; w = w->parentWidget())
        if (w == ancestor)
            return true;
    return false;
}

}  // namespace

// Affects panes built from now on; editors that already exist stay as they are.
void EditorWorkspace::setPaneFactory(WorkspacePaneFactory factory) { paneFactory() = std::move(factory); }

bool EditorWorkspace::hasPaneFactory() { return bool(paneFactory()); }

void EditorWorkspace::setPageSearchCardFactory(PageSearchCardFactory factory) {
    searchCardFactory() = factory ? std::move(factory) : pageSearchCard();
}

const PageSearchCardFactory& EditorWorkspace::pageSearchCardFactory() { return searchCardFactory(); }

QList<EditorWorkspace*> EditorWorkspace::open() { return openWorkspaces(); }

// Without a library the workspace has no library listener, and its panes get a null library in
// their options.
EditorWorkspace::EditorWorkspace(NotebookPtr notebook, QWidget* parent)
    : EditorWorkspace(std::move(notebook), nullptr, 0, parent) {}

EditorWorkspace::EditorWorkspace(NotebookPtr notebook, std::shared_ptr<Library> library, int startPage,
                                 QWidget* parent, HiddenNotesAccess* access, NotesShortcuts* shortcuts)
    : QWidget(parent),
      notebook_(std::move(notebook)),
      library_(std::move(library)),
      startPage_(startPage),
      access_(access ? access : &HiddenNotesAccess::instance()),
      selected_(QString::fromLatin1(kFirstPane)) {
    setObjectName(QStringLiteral("editor-workspace"));
    shortcuts_ = shortcuts ? shortcuts : &NotesShortcuts::instance();
    // From here on open() returns this workspace, although its panes are not built yet.
    openWorkspaces().append(this);
    dock_ = new WorkspaceDock(this);
    area_ = new QWidget(this);
    area_->setObjectName(QStringLiteral("workspace-pane-area"));
    // Registered before start(), because start() ends in updateCover(), which searches the pane
    // records for a hidden notebook. The editor itself is built only after start() has made the
    // overlay and the chrome layer.
    addNotePane(selected_, notebook_, startPage_, false);
    start();
    buildPane(selected_);
    buildWorkspace();
}

EditorWorkspace::~EditorWorkspace() {
    end();
    // Frames left to QWidget's destructor would be deleted after the members, library_ among them,
    // so they are deleted by hand below. Each frame is held by a QPointer, so one that is already
    // gone reads as null and the delete does nothing.
    openWorkspaces().removeAll(this);
    // The panes go first: their editors still use the catalogue this workspace keeps alive.
    for (NotePane& note : notes_)
        delete note.frame.data();
}

void EditorWorkspace::start() {
    // A hidden notebook: the gate may ask the workspace to save and close.
    if (notebook_ && notebook_->hidden) {
        // The gate may call back after the workspace is gone; it then gets a finished future with
        // true, as there is nothing left to save.
        QPointer<EditorWorkspace> self(this);
        access_->protect(this, [self]() -> QFuture<bool> {
            if (!self)
                return QtFuture::makeReadyFuture(true);
            return self->closeHidden();
        });
        access_->observe();
        // Remembers that protect() was called, so that end() releases the gate only in that case.
        hiddenProtected_ = true;
    }
    // The gate, the shortcut publisher and the library can outlive this workspace, so each
    // connection is kept for end() to cut before the members go.
    connections_ << connect(access_, &HiddenNotesAccess::changed, this, &EditorWorkspace::updateCover);
    // Shortcut links handed to the running program.
    connections_ << connect(shortcuts_, &NotesShortcuts::requests, this, &EditorWorkspace::receiveShortcut);
    // The library.
    if (library_)
        connections_ << connect(library_.get(), &Library::changed, this, &EditorWorkspace::sharedNoteChanged);
    // The dock.
    WorkspaceDock::setCurrent(dock_);
    dock_->setDropRectOf([this](const QString& id, const QRectF& rect) { return dropRectOf(id, rect); });
    connections_ << connect(dock_, &WorkspaceDock::changed, this, &EditorWorkspace::changed);
    // A window leaving the dock: when it held the last pane, the workspace leaves with it.
    QPointer<EditorWorkspace> detaching(this);
    dock_->setOnDetached([detaching](const QString& id) {
        if (detaching && detaching->shown())
            detaching->windowDetached(id);
    });
    // The chrome layer, first entry of the workspace's own overlay; floating windows go
    // directly below it.
    overlay_ = series::SeriesOverlay::attach(this);
    chromeLayer_ = new WorkspaceChromeLayer;
    // What the chrome paints without taking pointers lies directly beneath it.
    passiveEntry_ = overlay_->insert(chromeLayer_->passiveLayer(), series::OverlayOptions{.passThrough = true});
    chromeEntry_ = overlay_->insert(chromeLayer_);
    dock_->setAnchorEntry(chromeEntry_);
    cover_ = new HiddenCover(this);
    cover_->hide();
    // Any pointer going down in a pane selects it before the pane sees it.
    connections_ << connect(series::GlobalPointerWatch::instance(), &series::GlobalPointerWatch::pressed, this,
                            [this](const series::PointerPress& press) {
                                // Presses are ignored while the panes are closing or covered, so
                                // the selection cannot change underneath either.
                                if (!press.widget || closing_ || covered())
                                    return;
                                // The search ends at the first visible frame that holds the
                                // pressed widget; a press outside the frames, such as on a
                                // divider, leaves the selection alone.
                                for (const QString& id : order_) {
                                    const NotePane& note = notes_[id];
                                    if (note.frame && note.frame->isVisible() && isInside(press.widget, note.frame)) {
                                        selectPane(id);
                                        return;
                                    }
                                }
                            });
    // After the first frame the dock gets the overlay for floating windows.
    QPointer<EditorWorkspace> self(this);
    // The workspace may have ended before that frame comes, and end() has then already taken the
    // overlay away from the dock, so shown() is tested again.
    afterNextFrame(this, [self] {
        if (self && self->shown())
            self->dock_->setOverlay(self->overlay_);
    });
    updateCover();
}

void EditorWorkspace::end() {
    if (ended_)
        return;
    // Set before anything is taken down: closing the floating windows below can still reach the
    // detach callback, which does nothing once shown() is false. It also makes a second call, such
    // as the destructor's, return at once.
    ended_ = true;
    if (hiddenProtected_)
        access_->release(this);
    for (const QMetaObject::Connection& connection : std::as_const(connections_))
        disconnect(connection);
    connections_.clear();
    // The floating windows go with the workspace.
    FloatingNotesCards::closeAll();
    dock_->setOnDetached({});
    dock_->setAnchorEntry(nullptr);
    dock_->setOverlay(nullptr);
    // The overlay entries are held by QPointer, since the overlay may have deleted them already.
    if (chromeEntry_)
        chromeEntry_->remove();
    if (passiveEntry_)
        passiveEntry_->remove();
    // Makes a buildChrome() still waiting in the event loop return without touching the layer.
    chromeLayer_ = nullptr;
    // Another workspace may have made its own dock current since start(), and that one must stay.
    if (WorkspaceDock::current() == dock_)
        WorkspaceDock::setCurrent(nullptr);
}

bool EditorWorkspace::shown() const { return !ended_; }

series::SeriesRoute* EditorWorkspace::route(NotebookPtr notebook) {
    return new series::SeriesPageRoute(
        [notebook](series::SeriesRoute&) -> QWidget* { return new EditorWorkspace(notebook); },
        QStringLiteral("editor-workspace"));
}

// Gives null for an unknown id, where notes_[id] would add an empty record. The pointer leads into
// the hash, so do not keep it across an insert.
EditorWorkspace::NotePane* EditorWorkspace::notePane(const QString& id) {
    auto found = notes_.find(id);
    return found == notes_.end() ? nullptr : &*found;
}

const EditorWorkspace::NotePane* EditorWorkspace::notePane(const QString& id) const {
    auto found = notes_.find(id);
    return found == notes_.end() ? nullptr : &*found;
}

// built() tests the widget's QPointer first, so an editor whose widget was deleted counts as not
// built.
QWidget* EditorWorkspace::pane(const QString& id) const {
    const NotePane* note = notePane(id);
    return note && note->built() ? note->widget.data() : nullptr;
}

WorkspacePane* EditorWorkspace::editor(const QString& id) const {
    const NotePane* note = notePane(id);
    return note ? note->built() : nullptr;
}

QWidget* EditorWorkspace::paneFrame(const QString& id) const {
    const NotePane* note = notePane(id);
    return note ? note->frame.data() : nullptr;
}

bool EditorWorkspace::docking() const { return dock_->enabled(); }

// Counts every id in the dock, docked windows included, so one note beside one window is already
// hosted.
bool EditorWorkspace::hosted() const { return docking() && dock_->ids().size() >= 2; }

// Only the selected editor's rail counts, and only with two or more docked ids; otherwise
// buildWorkspace reserves no strip for it.
bool EditorWorkspace::railOpen() const {
    if (dock_->ids().size() < 2)
        return false;
    const NotePane* note = notePane(selected_);
    return note && note->built() && note->built()->pageRailOpen();
}

// Needs both a closed gate, meaning locked or in the background, and at least one pane with a
// hidden notebook. A locked gate over ordinary notes gives false, while an unlocked one in the
// background over a hidden note gives true.
bool EditorWorkspace::covered() const {
    if (!access_->unlocked() || access_->inBackground()) {
        for (const NotePane& note : notes_)
            if (note.notebook && note.notebook->hidden)
                return true;
    }
    return false;
}

void EditorWorkspace::updateCover() {
    if (!cover_)
        return;
    const bool cover = covered();
    cover_->setGeometry(rect());
    cover_->setVisible(cover);
    if (cover) {
        // Raising puts the cover over siblings added since, and taking the focus keeps typing out
        // of the editor beneath.
        cover_->raise();
        cover_->setFocus();
    }
}

void EditorWorkspace::addNotePane(const QString& id, const NotebookPtr& notebook, int initialPage, bool build) {
    NotePane note;
    note.notebook = notebook;
    note.initialPage = initialPage;
    notes_.insert(id, note);
    // Keeps an id in the order once; adding it again replaces its record and moves it to the end.
    order_.removeAll(id);
    order_ << id;
    if (build)
        buildPane(id);
}

// The record must already be in notes_; an unknown id builds nothing.
void EditorWorkspace::buildPane(const QString& id) {
    NotePane* note = notePane(id);
    if (!note)
        return;
    auto* frame = new PaneFrame(area_);
    frame->setObjectName(QStringLiteral("workspace-") + id);
    series::SeriesMedia::track(frame, series::SeriesMedia::of(this));
    note->frame = frame;
    if (paneFactory()) {
        // The callbacks hold a guarded pointer, because an editor may still call one after the
        // workspace is destroyed.
        QPointer<EditorWorkspace> self(this);
        WorkspacePaneOptions options;
        options.id = id;
        options.notebook = note->notebook;
        options.library = library_.get();
        options.initialPage = note->initialPage;
        // In attach() the dock has already taken the new id, so a second pane starts with hosted
        // chrome.
        options.hostedChrome = hosted();
        options.onCloseAll = [self] {
            if (self)
                self->closeAll();
        };
        options.onRefreshChrome = [self] {
            if (self)
                self->refreshChrome();
        };
        options.onTogglePageSearch = [self] {
            if (self)
                self->toggleSearch();
        };
        options.onPageSearchAnchor = [self](QRectF rect) {
            if (self)
                self->setSearchAnchor(rect);
        };
        // The pane can split and hand pages out of its rail; in phone mode (a screen the
        // editor lays out as a phone, without the split button) the handlers do nothing.
        {
            options.onChooseSplit = [self] {
                if (self)
                    self->chooseSplit();
            };
            // The id is captured by value, so a drag names the pane it came from, whichever pane
            // is selected by then.
            options.onPageDragged = [self, id](const QString& pageId, std::optional<QPointF> global) {
                if (self)
                    self->pageDragged(id, pageId, global);
            };
            options.onPageDropped = [self, id](const QString& pageId) {
                if (self)
                    self->pageDropped(id, pageId);
            };
        }
        note->editor = paneFactory()(frame, options);
        note->widget = note->editor ? note->editor->widget() : nullptr;
        // Remembers what the editor was told, so buildWorkspace calls setHostedChrome only when
        // the value changes.
        note->hosted = options.hostedChrome;
    }
    if (note->widget) {
        note->widget->setParent(frame);
        note->widget->setGeometry(frame->rect());
        // Changing a widget's parent hides it, so it has to be shown again.
        note->widget->show();
    }
    frame->show();
}

QString EditorWorkspace::attach(const NotebookPtr& notebook, int initialPage, const DockProposal& proposal) {
    if (closing_ || !notebook)
        return {};
    const QString id = QStringLiteral("note-%1").arg(noteCounter_);
    // The phone test reads the screen size as it is now, not as the last build saw it.
    dock_->setScreenSize(series::SeriesMedia::of(this).size);
    // Counted up even when the dock refuses, so an id is not used twice: if "note-1" is refused,
    // the next attempt is "note-2". "note-0" belongs to the first pane.
    ++noteCounter_;
    if (!dock_->attach(id, proposal))
        return {};
    // Only a place granted by the dock gets a record and an editor, so a refusal leaves nothing to
    // undo.
    addNotePane(id, notebook, initialPage);
    selectPane(id);
    setState();
    return id;
}

void EditorWorkspace::selectPane(const QString& id) {
    if (id == selected_)
        return;
    // Both editors are looked up before selected_ changes, so the new one can take over the tools
    // of the old one. Either may be null, and the selection still moves.
    WorkspacePane* previous = editor(selected_);
    WorkspacePane* next = editor(id);
    if (previous && next)
        next->useToolsFrom(*previous);
    if (next)
        next->makeLastActive();
    setState([&] { selected_ = id; });
}

void EditorWorkspace::refreshChrome() {
    if (!shown())
        return;
    if (WorkspacePane* chosen = editor(selected_)) {
        // In reading mode the page search closes.
        if (!chosen->writing()) {
            searchOpen_ = false;
            searchDragging_ = false;
        }
        // Pushes the selected editor's tools to every other built editor, so switching panes does
        // not change the tool in hand.
        for (const QString& id : order_) {
            if (id == selected_)
                continue;
            if (WorkspacePane* other = editor(id))
                other->useToolsFrom(*chosen);
        }
    }
    setState();
}

// The change runs even after end(), but layout and chrome do not. Three calls within one event
// give three layouts and one buildChrome, because chromeDirty_ lets only the first queue the
// timer.
void EditorWorkspace::setState(const std::function<void()>& change) {
    if (change)
        change();
    if (!shown())
        return;
    buildWorkspace();
    if (!chromeDirty_) {
        chromeDirty_ = true;
        QPointer<EditorWorkspace> self(this);
        QTimer::singleShot(0, this, [self] {
            if (self)
                self->buildChrome();
        });
    }
}

void EditorWorkspace::resize(const DockDivider& divider, QPointF globalPosition) {
    if (closing_)
        return;
    // The dock first says whether this position collapses panes; if so they are closed instead of
    // resized.
    const QStringList targets = dock_->collapseTargets(divider, globalPosition);
    if (!targets.isEmpty())
        closePanes(targets);
    else
        dock_->resize(divider, globalPosition);
}

void EditorWorkspace::centerDivider(const DockDivider& divider) {
    if (closing_)
        return;
    // Acts like a drag to the middle without the collapse test: a branch at x 100 with width 800
    // puts a side-by-side divider at x 500.
    dock_->resize(divider, divider.parentRect.center());
}

void EditorWorkspace::changed() {
    const QStringList ids = dock_->ids();
    // paneCount_ still holds the count before this change, so only growth closes the rails: going
    // from 1 to 2 does, going from 3 to 2 does not.
    if (ids.size() > paneCount_ && ids.size() >= 2) {
        for (const QString& id : order_) {
            const NotePane& note = notes_[id];
            // isHidden() is false for a pane that was not hidden itself, even while the whole
            // workspace is not on screen.
            if (note.built() && note.frame && !note.frame->isHidden())
                note.built()->closeRailForSplit();
        }
    }
    paneCount_ = int(ids.size());
    if (shown())
        setState();
}

// Refreshes the other built panes that show the selected pane's notebook; panes on other notebooks
// are left alone.
void EditorWorkspace::sharedNoteChanged() {
    const NotePane* chosen = notePane(selected_);
    if (!chosen)
        return;
    const NotebookPtr note = chosen->notebook;
    for (const QString& id : order_) {
        if (id == selected_)
            continue;
        const NotePane& other = notes_[id];
        if (other.notebook == note && other.built())
            other.built()->refreshSharedPage();
    }
}

QRectF EditorWorkspace::dropRectOf(const QString& id, const QRectF& paneRect) const {
    const NotePane* note = notePane(id);
    // Without an editor there is no rail to cut off, so the whole pane takes the drop.
    if (!note || !note->built())
        return paneRect;
    return dropRectWithoutRail(paneRect, note->built()->openPageRailBounds());
}

void EditorWorkspace::buildWorkspace() {
    if (!shown())
        return;
    // 1-3. The area's global rectangle and the screen size.
    area_->setGeometry(rect());
    // A workspace that is not visible has no dependable global position, so it is laid out from
    // (0, 0) until showEvent runs the build again.
    const QPointF origin = isVisible() ? QPointF(area_->mapToGlobal(QPoint(0, 0))) : QPointF();
    const QRectF bounds(origin, QSizeF(size()));
    // Bounds and insets are compared before the dock receives the new ones; afterwards the
    // difference could not be seen.
    const bool boundsChanged = bounds != dock_->bounds();
    dock_->setScreenSize(series::SeriesMedia::of(this).size);
    // The selected editor's rail strip.
    const QMarginsF insets =
        workspaceRailInsets(railOpen(), bounds.width(), NotesAppearance::instance().leftHanded());
    const bool insetsChanged = insets != dock_->insets();
    dock_->setInsets(insets);
    // 5-6.
    dock_->layout(bounds);
    // A docked window draws itself in its pane's new rectangle.
    for (const QString& id : dock_->ids())
        if (FloatingNotesCard* card = FloatingNotesCards::card(id); card && card->dock() == dock_)
            card->relayout();
    // A drag that began under other bounds or insets is cancelled, but after the next frame rather
    // than in the middle of this build.
    if ((boundsChanged || insetsChanged) && dock_->draggedId()) {
        QPointer<EditorWorkspace> self(this);
        afterNextFrame(this, [self] {
            if (self && self->shown())
                self->dock_->cancelDrag();
        });
    }
    // 7-8. The panes.
    const bool dockingNow = docking();
    const bool hostedNow = hosted();
    const QRectF area(QPointF(0, 0), QSizeF(size()));
    for (const QString& id : order_) {
        NotePane& note = notes_[id];
        if (!note.frame)
            continue;
        QRectF rect = area;
        bool hidden = false;
        if (dockingNow) {
            hidden = !dock_->contains(id);
            // The dock works in global coordinates and the frames in the area's: a pane at (300,
            // 50) with the origin at (100, 50) goes to (200, 0).
            if (!hidden)
                rect = dock_->paneRect(id).translated(-origin);
        } else {
            // Without docking the selected pane fills the area and the others are hidden, not
            // deleted.
            hidden = id != selected_;
        }
        // Rounds outwards to whole pixels: x 10.4 with width 10.2 becomes x 10 with width 11.
        note.frame->setGeometry(rect.toAlignedRect());
        note.frame->setVisible(!hidden);
        if (WorkspacePane* pane = note.built(); pane && note.hosted != hostedNow) {
            note.hosted = hostedNow;
            pane->setHostedChrome(hostedNow);
        }
    }
    // The dividers.
    const QList<DockDivider>& laidOut = dock_->dividers();
    // Handles are reused by index and only the surplus is deleted, so while the count stays the
    // same a dragged handle survives the layouts its own drag causes.
    const int wanted = dockingNow && dock_->ids().size() >= 2 ? int(laidOut.size()) : 0;
    while (dividers_.size() > wanted)
        delete dividers_.takeLast();
    while (dividers_.size() < wanted) {
        auto* handle = new WorkspaceDivider(area_);
        QPointer<EditorWorkspace> self(this);
        // The area's coordinates taken to the dock's through the origin of the last build,
        // which the dividers were laid out with.
        handle->onDrag = [self](const DockDivider& divider, QPointF local) {
            // With the dock's bounds starting at (100, 50), a local point (300, 10) is passed on
            // as (400, 60).
            if (self)
                self->resize(divider, self->dock_->bounds().topLeft() + local);
        };
        handle->onDoubleTap = [self](const DockDivider& divider) {
            if (self)
                self->centerDivider(divider);
        };
        dividers_ << handle;
    }
    for (int i = 0; i < wanted; ++i) {
        WorkspaceDivider* handle = dividers_[i];
        handle->setObjectName(i == 0 ? QStringLiteral("split-divider") : QStringLiteral("split-divider-%1").arg(i));
        handle->setDivider(laidOut[i]);
        handle->setGeometry(laidOut[i].rect.translated(-origin).toAlignedRect());
        handle->show();
        handle->raise();
    }
    updateCover();
}

void EditorWorkspace::buildChrome() {
    // Cleared before the early return, so that a later setState can queue the next build.
    chromeDirty_ = false;
    if (!shown() || !chromeLayer_)
        return;
    // With a single pane chosen stays null, so the layer's chrome is replaced by none.
    WorkspacePane* chosen = hosted() ? editor(selected_) : nullptr;
    const QSizeF size = QSizeF(this->size());
    // The chrome follows its editor's state by itself: it is made again only for another
    // editor or another size.
    if (chosen && chromeLayer_->chrome() && chromeOf_ == chosen->widget() && chromeSize_ == size)
        return buildSearchChrome();
    QWidget* content = nullptr;
    if (chosen) {
        series::SeriesMedia media = series::SeriesMedia::of(this);
        // The chrome spans all panes, so it is given the workspace's size in place of the size the
        // media reports.
        media.size = size;
        content = chosen->chrome(chromeLayer_, media);
        if (content)
            content->setGeometry(chromeLayer_->rect());
    }
    // Stays null when the editor gave no chrome, so the next build asks again. As a QPointer it
    // also clears when the editor's widget is deleted.
    chromeOf_ = content && chosen ? chosen->widget() : nullptr;
    chromeSize_ = size;
    chromeLayer_->setChrome(content);
    buildSearchChrome();
}

void EditorWorkspace::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    setState();
}

void EditorWorkspace::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    // A move changes the global origin but not the size, so the panes are laid out again and the
    // chrome is not queued.
    buildWorkspace();
}

void EditorWorkspace::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    installBackGuard();
    // The first layout that can use the real global position, since earlier builds ran while the
    // workspace was not visible.
    setState();
}

}  // namespace notes
