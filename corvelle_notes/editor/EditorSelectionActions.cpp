// The editor's selection actions that need more than the selection component: the colour
// preview with the palette, the long-press paste menu, and pasting with its notices.

#include "editor/EditorScreenState.h"

#include "corvelle_ui/controls/SeriesPopupMenu.h"
#include "editor/EditorChromeLayer.h"
#include "editor/EditorCoach.h"
#include "editor/LassoActionBar.h"
#include "editor/PageCanvas.h"
#include "design/SafeInsets.h"
#include "design/SelectionToolbar.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/Notebook.h"
#include "shell/NotesPaletteDialog.h"

#include <QPointer>

#include <cmath>

namespace notes {

qint64 EditorScreenState::mediaRoom() const { return note()->mediaRoom(); }

// Leaves the paste itself to the selection component and turns its result into a notice. True
// comes back only for a completed paste; a map that cannot be read and one whose media exceeds the
// notebook's limit each show their own message and answer false.
bool EditorScreenState::pasteSelection(const SelectionMap& map, QPointF point, NotePagePtr snapshot) {
    switch (selection_.pasteCopiedSelection(map, point, std::move(snapshot))) {
    case EditorSelection::PasteResult::pasted:
        return true;
    case EditorSelection::PasteResult::mediaLimit:
        notice(EditorSelection::kMediaLimitReached);
        return false;
    case EditorSelection::PasteResult::malformed:
        notice(kPasteFailed);
        return false;
    }
    return false;
}

// Works in two waits: first for the queued saves, then for the palette. While the palette is open
// the page itself carries the tried colour, so the end of the second wait first puts the old
// colours back and then either applies the choice as one undoable edit or leaves the page as it
// was. A call during a save hold or an open preview returns a finished future and changes nothing.
QFuture<void> EditorScreenState::recolorSelection(const NoteTextPtr& object) {
    if (saves_.savesHeld() || selection_.recoloring())
        return engine::readyFuture();
    const NotePagePtr start = page();
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    // What was queued before the preview is written first; the hold begins with nothing
    // queued or in flight.
    engine::whenDone(flushSaves(), [guard, start, object, done](QFuture<void>) {
        // The flush may take a while, so everything is tested again: the editor can be destroyed
        // or unmounted, another page can be current, or another hold can have begun.
        if (!guard || !guard->mounted_ || guard->page() != start || guard->saves_.savesHeld()) {
            done->finish();
            return;
        }
        EditorScreenState* self = guard.data();
        const std::optional<EditorSelection::RecolorStart> begun = self->selection_.beginRecolor(object);
        // Nothing may be recoloured, so the palette is not opened; this has to come before the
        // hold, which would otherwise stay on.
        if (!begun) {
            done->finish();
            return;
        }
        // Held from here until the palette closes or endRecolorPreview() runs, because the page
        // shows colours that nobody has chosen yet.
        self->saves_.setSavesHeld(true);
        NotesPaletteDialogOptions options;
        options.onPaletteChanged = [] {};
        options.onPreview = [guard](quint32 color) {
            if (guard && guard->mounted_)
                guard->selection_.previewColor(color);
        };
        const QList<quint32> favourites = self->note()->favoriteColors;
        const NotePagePtr snapshot = begun->snapshot;
        engine::whenDone(showNotesPalette(self, begun->color, favourites, std::move(options)),
                         [guard, start, snapshot, done](QFuture<std::optional<quint32>> chosen) {
                             // Stays empty when the palette is cancelled, fails or closes without
                             // a choice; result() is read only after a result is known to exist.
                             std::optional<quint32> color;
                             if (chosen.isFinished() && !chosen.isCanceled() && chosen.resultCount() > 0 &&
                                 !engine::failureOf(chosen))
                                 color = chosen.result();
                             if (!guard || !guard->selection_.recoloring()) {
                                 // The editor went away or closed mid-preview: it put the
                                 // colours back already.
                                 done->finish();
                                 return;
                             }
                             EditorScreenState* self = guard.data();
                             // The old colours return before the hold is lifted, so a save that
                             // follows cannot pick up a colour that was only tried.
                             self->selection_.restoreColors();
                             self->saves_.setSavesHeld(false);
                             if (color && self->mounted_ && self->page() == start) {
                                 // The order matters: the undo entry takes the snapshot from
                                 // before the preview, previewColor() needs the record that is
                                 // still open, dropRecolor() then lets the new colour stand, and
                                 // persist() comes last to save the result.
                                 self->checkpoint(snapshot, false);
                                 self->selection_.previewColor(*color);
                                 self->selection_.dropRecolor();
                                 self->persist();
                             } else {
                                 self->selection_.dropRecolor();
                                 self->setState();
                                 // An edit unrelated to the colour may have asked for a save
                                 // during the hold; it is written now.
                                 if (self->mounted_ && self->saves_.savePending())
                                     self->flushSaves();
                             }
                             done->finish();
                         });
    });
    return done->future();
}

// Ends an open preview from outside the palette, without an undo entry. The colours go back before
// the record is dropped, since the record holds them. When the palette closes later, its handler
// finds recoloring() false and only finishes its promise.
void EditorScreenState::endRecolorPreview() {
    if (!selection_.recoloring())
        return;
    selection_.restoreColors();
    selection_.dropRecolor();
    saves_.setSavesHeld(false);
}

// Offers a one-entry paste menu at the pressed point and pastes there if it is chosen. Without a
// copied selection, a mounted editor in editing mode, a tool that pans and a writable page, it
// returns a finished future and shows no menu.
QFuture<void> EditorScreenState::longPressPaste(QPointF canvasPoint) {
    const std::optional<SelectionMap>& copied = EditorSelection::copiedSelection();
    if (!copied || !canvas_ || !mounted_ || !tools_.editing() || tools_.laserOn() || !tools_.pans())
        return engine::readyFuture();
    const NotePagePtr current = page();
    // A contact that is in progress blocks the menu unless it is panning.
    if (!current->canWrite() || (router_.contactPointer() && !router_.panning()))
        return engine::readyFuture();
    const QPointF point = canvas_->toPage(canvasPoint);
    if (!std::isfinite(point.x()) || !std::isfinite(point.y()))
        return engine::readyFuture();
    // Copied by value because the clipboard is shared by every editor and may be replaced while
    // the menu is open.
    const SelectionMap map = *copied;
    const QPointF at = canvas_->mapTo(window(), canvasPoint.toPoint());
    const QSizeF size = window()->size();
    // The distances from the point to the window's four edges: a press at (300, 200) in a 1000 x
    // 800 window gives left 300, top 200, right 700, bottom 600.
    const QMarginsF position(at.x(), at.y(), size.width() - at.x(), size.height() - at.y());
    QList<series::SeriesPopupMenuEntry> entries{
        series::SeriesPopupMenuEntry::item(QStringLiteral("paste"), series::SeriesView::text(kPasteLabel))};
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(series::showSeriesPopupMenu(canvas_, entries, position, QColor(0, 0, 0, 0)),
                     [guard, current, map, point, done](QFuture<std::optional<QVariant>> chosen) {
                         const bool paste = chosen.isFinished() && !chosen.isCanceled() && chosen.resultCount() > 0 &&
                                            chosen.result() && chosen.result()->toString() == u"paste";
                         // The page may have changed or become read-only while the menu was open,
                         // so both are tested again before pasting.
                         if (paste && guard && guard->mounted_ && guard->page() == current && current->canWrite())
                             guard->pasteSelection(map, point);
                         done->finish();
                     });
    return done->future();
}

// Installs the long-press handler only while a paste could be offered and removes it otherwise, so
// it has to be called again after the tool, the mode or the clipboard changes.
void EditorScreenState::offerLongPressPaste() {
    if (!canvas_)
        return;
    const bool offered =
        tools_.editing() && !tools_.laserOn() && tools_.pans() && EditorSelection::copiedSelection().has_value();
    // The handler itself serves as the state: if its presence already matches, the canvas is left
    // alone.
    if (offered == bool(canvas_->handlers().longPress))
        return;
    // The whole set is taken and handed back with one member changed, which keeps the other
    // handlers.
    PageCanvasHandlers handlers = canvas_->handlers();
    if (offered)
        handlers.longPress = [this](QPointF canvasPoint) { longPressPaste(canvasPoint); };
    else
        handlers.longPress = nullptr;
    canvas_->setHandlers(std::move(handlers));
}

void EditorScreenState::placeLassoBar() {
    const bool shown = canvas_ && lassoBarShown() && !canvas_->layout().pageBox.isEmpty();
    if (!shown) {
        if (chromeState_.lassoBar())
            chromeState_.lassoBar()->hide();
        return;
    }
    // The bar is created on first need and then reused, so its hit test is registered once. The
    // test looks the bar up at each press and fails while it is hidden, letting a press there drop
    // the selection.
    if (!chromeState_.lassoBar()) {
        chromeState_.setLassoBar(new LassoActionBar(this));
        QPointer<EditorScreenState> self(this);
        selection_.registerControl(LassoActionBar::kRowKey, [self](QPointF p) {
            if (!self || !self->chromeState().lassoBar() || !self->chromeState().lassoBar()->isVisible())
                return false;
            QWidget* bar = self->chromeState().lassoBar();
            return QRect(bar->mapTo(bar->window(), QPoint()), bar->size()).contains(p.toPoint());
        });
    }
    LassoBarContent content;
    const NotePagePtr current = page();
    content.items = selection_.hasItems();
    for (const int at : selection_.selectedInks()) {
        // Indexes left over from a longer ink list are skipped, so they do not affect which
        // buttons appear.
        if (at < 0 || at >= current->ink.size())
            continue;
        content.strokeOrShape = true;
        content.cover = content.cover || current->ink[at]->cover();
    }
    for (const NoteTextPtr& object : selection_.selectedTexts()) {
        // One shape is enough to set strokeOrShape, and one locked object to set locked for the
        // whole selection.
        content.strokeOrShape = content.strokeOrShape || object->isShape();
        content.locked = content.locked || object->locked;
        content.objects = true;
    }
    content.angle = selection_.selectionAngle();
    LassoBarActions actions;
    QPointer<EditorScreenState> self(this);
    if (EditorCoach::studyAvailable())
        actions.coach = [self] {
            if (self && self->mounted_)
                engine::startDetached(self->studyWithCoach(true));
        };
    actions.toggleCovers = [self] {
        if (self && self->mounted_)
            self->selection_.toggleSelectedCovers();
    };
    actions.organise = [self] {
        if (self && self->mounted_)
            self->writingObjectMenu();
    };
    actions.copy = [self] {
        if (self && self->mounted_)
            self->selection_.copySelection();
    };
    actions.recolor = [self] {
        if (self && self->mounted_)
            self->recolorSelection();
    };
    actions.layers = [self] {
        if (self && self->mounted_)
            (void)self->showLayers(true);
    };
    actions.remove = [self] {
        if (self && self->mounted_)
            self->selection_.deleteSelection();
    };
    chromeState_.lassoBar()->setContent(content, actions);
    const int buttons = int(chromeState_.lassoBar()->shownLabels().size());
    if (buttons == 0) {
        chromeState_.lassoBar()->hide();
        return;
    }
    const QRectF r = *selection_.selectionRect();
    // The anchor is the middle of the selection's top edge, scaled from page units to the page
    // box: a rectangle with left 100, width 200 and top 50 at scale 2 gives (400, 100) before the
    // mapping to this widget.
    const QPointF anchor =
        canvas_->mapTo(this, canvas_->fromPageBox(QPointF(r.center().x() * viewport().pageScale(), r.top() * viewport().pageScale())));
    const series::SeriesMedia media = editorMedia(this);
    // Judged by the shorter side, so turning the device does not change it: 390 x 844 counts as a
    // phone, 1024 x 768 does not.
    const bool phone = std::min(media.size.width(), media.size.height()) < 600;
    const QRectF place = LassoActionBar::placement(anchor, QSizeF(size()), deviceSafeInsets(this), phone, buttons);
    chromeState_.lassoBar()->row()->setFixedWidth(int(place.width()));
    chromeState_.lassoBar()->setGeometry(place.toRect());
    // The toolbar is a child placed in the bar's own coordinates, hence the origin at zero.
    chromeState_.lassoBar()->toolbar()->setGeometry(QRect(QPoint(), place.size().toSize()));
    chromeState_.lassoBar()->show();
    chromeState_.lassoBar()->raise();
}

}  // namespace notes
