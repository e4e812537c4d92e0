// The organise menu of a selection: arranging, grouping and locking objects, stamps, and
// copying or moving the selection to another page.

#include "editor/EditorScreenState.h"

#include "design/ToolBubble.h"
#include "editor/EditorHandwriting.h"
#include "editor/EditorHandwritingHooks.h"
#include "editor/LassoActionBar.h"
#include "editor/PageTargetMenu.h"
#include "editor/WritingObjectMenu.h"
#include "engine/Async.h"
#include "engine/Futures.h"
#include "model/Notebook.h"
#include "shell/AskText.h"
#include "shell/NotesAppearance.h"

#include <boost/json/string.hpp>

#include <QPointer>

#include <variant>

namespace notes {

namespace {

// A popover without a tail at the lasso bar (or centred when the bar is not shown).
ToolBubbleOptions untailedOptions(QWidget* anchor, double maxWidth, double maxHeight) {
    ToolBubbleOptions options;
    options.compact = true;
    options.tail = false;
    options.maxWidth = maxWidth;
    options.maxHeight = maxHeight;
    // Exactly one of the two is set: a null or hidden bar cannot carry the popover, so it is
    // centred instead.
    if (anchor && anchor->isVisible())
        options.anchorKey = anchor;
    else
        options.centered = true;
    return options;
}

// Ends done when inner has ended. The result of inner is not looked at, so a failure in it still
// finishes done normally and whoever waits is released.
void finishAfter(QFuture<void> inner, const std::shared_ptr<QPromise<void>>& done) {
    engine::whenDone(inner, [done](QFuture<void>) { done->finish(); });
}

}  // namespace

// Selects the object first, then builds the menu from the resulting selection and acts on the
// string the popover answers. The returned future ends after the chosen action, including a
// follow-up menu or dialog, and is already finished when the editor is unmounted or nothing could
// be selected.
QFuture<void> EditorScreenState::writingObjectMenu(const NoteTextPtr& active) {
    if (!mounted_)
        return engine::readyFuture();
    // Kept for comparison after the popover closes: the answer concerns objects of this page and
    // is dropped if another page is current by then.
    const NotePagePtr start = page();
    selection_.selectObjectForMenu(active);
    // Taken before the popover opens, so a stamp holds the selection as it was when the menu was
    // asked for.
    const std::optional<SelectionMap> map = selection_.writingSelection();
    setState();
    if (!map) {
        notice(WritingObjectMenu::kNothingSelected);
        return engine::readyFuture();
    }
    // The formula row goes through the handwriting's formula check, so it needs that service.
    const QList<NoteTextPtr> objects = selection_.selectedObjects();
    // Without the handwriting service there is no label.
    const std::optional<QString> formula =
        EditorHandwriting::installed()
            ? WritingObjectMenu::formulaLabel(objects, NotesAppearance::instance().mathConversion)
            : std::nullopt;
    // Set only when there is a label and a single object is selected. Otherwise it stays null and
    // a "math" answer ends without doing anything.
    const NoteTextPtr formulaObject = formula && objects.size() == 1 ? objects.first() : NoteTextPtr();
    const QList<WritingObjectAction> actions = WritingObjectMenu::actions(int(objects.size()), formula);
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    ToolBubbleBuilder menu = answeringToolBubble<QString>([actions](auto answer, auto close, QWidget* parent) -> QWidget* {
        return new WritingObjectMenu(actions, answer, close, parent);
    });
    ToolBubbleOptions options = untailedOptions(chromeState_.lassoBar(), WritingObjectMenu::kMaxWidth, WritingObjectMenu::kMaxHeight);
    engine::whenDone(showToolBubbleFor<QString>(this, menu, options),
                     [guard, start, map, formulaObject, done](QFuture<std::optional<QString>> chosen) {
        // A dismissed popover gives no value. It becomes the empty string, which the next check
        // treats as no choice.
        const QString value = chosen.result().value_or(QString());
        // The editor may be destroyed, unmounted or on another page by now. The guard has to be
        // tested first, because the other checks read through it.
        if (!guard || !guard->mounted_ || value.isEmpty() || guard->page() != start) {
            done->finish();
            return;
        }
        EditorScreenState* self = guard.data();
        if (value == u"stamp")
            return finishAfter(self->saveStamp(*map), done);
        if (value == u"copyPage" || value == u"movePage")
            return finishAfter(self->sendSelectionToPageMenu(value == u"movePage"), done);
        if (value == u"math")
            return finishAfter(formulaObject ? self->showObjectAsFormula(formulaObject) : engine::readyFuture(), done);
        // The remaining values are arranging, grouping and locking commands, which run here at
        // once, so done can finish right after.
        self->selection_.organiseObjects(value);
        done->finish();
    });
    return done->future();
}

// Turns a text object into a rendered formula in two steps: the handwriting service prepares a new
// object from the source, then its picture, source and size are copied into the existing object.
// That object keeps its identity, position, layer and stacking. Nothing changes when the
// preparation fails or returns no formula source.
QFuture<void> EditorScreenState::showObjectAsFormula(const NoteTextPtr& object) {
    const NotePagePtr start = page();
    if (!object || !start)
        return engine::readyFuture();
    // An object that already has a formula source is rendered from it again; a plain box offers
    // its text.
    const QString source = object->mathSource.value_or(object->text);
    const QRectF box(object->x, object->y, object->width, object->height);
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    engine::whenDone(
        EditorHandwritingHooks::of(*this).prepareWritingText(source, box, object->color,
                                                             object->fontFamily.value_or(QStringLiteral("KleeOne")),
                                                             object->layerId(), object->z()),
        [guard, start, object, done](QFuture<NoteTextPtr> prepared) {
            // The failure is tested first because reading the result of a failed future would
            // throw.
            const NoteTextPtr made = engine::failureOf(prepared) ? NoteTextPtr() : prepared.result();
            // The preparation ran asynchronously, so page and edit permission are checked now,
            // just before the change, and not only at the start.
            if (!guard || !guard->mounted_ || guard->page() != start || !start->canEdit(*object) || !made ||
                !made->mathSource) {
                done->finish();
                return;
            }
            EditorScreenState& editor = *guard;
            // The undo step must come before the first assignment below, or it would already
            // contain the formula.
            editor.checkpoint();
            editor.setState([&] {
                object->photo = made->photo;
                object->mathSource = made->mathSource;
                object->width = made->width;
                object->height = made->height;
                // The content now lives in mathSource and the picture, so the old text and its
                // styles are dropped.
                object->text.clear();
                object->styles = StyleMap();
                // Measured last, since the bounds depend on the width and height just assigned.
                editor.selection_.setSelectionRect(editor.selection_.selectedBounds());
            });
            finishAfter(editor.persist(), done);
        });
    return done->future();
}

// Asks for a name, adds the stamp to the shared preferences in memory and then writes them. If the
// write does not succeed, the stamp is taken out again, so memory does not offer a stamp that was
// not stored. A blank or cancelled name adds nothing.
QFuture<void> EditorScreenState::saveStamp(const SelectionMap& map) {
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    AskTextOptions ask;
    ask.hint = kStampHint;
    engine::whenDone(askText(this, kStampTitle, ask),
                     [guard, map, done](QFuture<std::optional<QString>> answered) {
                         std::optional<QString> name;
                         // A cancelled future may be finished without holding a result, so the
                         // count is checked before reading.
                         if (answered.isFinished() && !answered.isCanceled() && answered.resultCount() > 0)
                             name = answered.result();
                         const QString trimmed = name ? name->trimmed() : QString();
                         if (!guard || !guard->mounted_ || trimmed.isEmpty()) {
                             done->finish();
                             return;
                         }
                         NotesAppearance& preferences = NotesAppearance::instance();
                         boost::json::object entry;
                         entry.emplace("name", boost::json::string(trimmed.toUtf8().constData()));
                         entry.emplace("data", map);
                         preferences.stamps.push_back(entry);
                         engine::whenDone(preferences.update(), [guard, entry, done](QFuture<bool> written) {
                             // Only a finished write that reports true counts; cancelled, empty
                             // and false results all lead to the rollback.
                             const bool saved = written.isFinished() && !written.isCanceled() &&
                                                written.resultCount() > 0 && written.result();
                             if (!saved) {
                                 // Taken back: the newest entry equal to the one added.
                                 auto& stamps = NotesAppearance::instance().stamps;
                                 // Searched from the end because other stamps may have been added
                                 // while the write ran. With stamps A, B, A where the last is
                                 // ours, index 2 is erased and the older equal A at index 0 stays.
                                 // The loop stops after one removal.
                                 for (auto it = stamps.end(); it != stamps.begin();) {
                                     --it;
                                     if (*it == entry) {
                                         stamps.erase(it);
                                         break;
                                     }
                                 }
                             }
                             // The rollback above does not need the editor, as the stamps belong
                             // to the preferences. Only the notice does.
                             if (guard && guard->mounted_)
                                 guard->notice(saved ? kStampSaved : kStampFailed);
                             done->finish();
                         });
                     });
    return done->future();
}

// Lets the user pick a target page and hands its index to sendSelectionToPage. The future ends
// when the popover is answered or dismissed, whether or not the selection was sent.
QFuture<void> EditorScreenState::sendSelectionToPageMenu(bool move) {
    if (!mounted_)
        return engine::readyFuture();
    const NotePagePtr start = page();
    const int current = int(note()->pages.indexOf(start));
    const QList<PageTargetRow> rows = PageTargetMenu::rows(note()->pages, current);
    auto done = engine::startedPromise<void>();
    QPointer<EditorScreenState> guard(this);
    ToolBubbleBuilder menu = answeringToolBubble<int>([rows](auto answer, auto close, QWidget* parent) -> QWidget* {
        return new PageTargetMenu(rows, answer, close, parent);
    });
    ToolBubbleOptions options = untailedOptions(chromeState_.lassoBar(), PageTargetMenu::kMaxWidth, PageTargetMenu::kMaxHeight);
    engine::whenDone(showToolBubbleFor<int>(this, menu, options), [guard, start, move, done](QFuture<std::optional<int>> chosen) {
        const std::optional<int> index = chosen.result();
        // The rows were built for the starting page, so the index is used only while that page is
        // still current. A pointer in contact also cancels the answer.
        if (guard && guard->mounted_ && index && guard->page() == start && !guard->pointerRouter().contactPointer())
            guard->sendSelectionToPage(*index, move);
        done->finish();
    });
    return done->future();
}

// Copies or moves the selection to another page and makes that page current. Returns true only
// after the paste succeeded. The order matters: checks, copy of the source, selection map, page
// change, removal from the source, paste.
bool EditorScreenState::sendSelectionToPage(int index, bool move) {
    const NotebookPtr notebook = note();
    const NotePagePtr source = page();
    // Index must name an existing page: with 3 pages, 0 to 2 pass and 3 is refused.
    if (!mounted_ || !notebook || index < 0 || index >= notebook->pages.size() || router_.contactPointer())
        return false;
    const NotePagePtr target = notebook->pages[index];
    if (target == source || !selection_.hasItems())
        return false;
    if (!target->canWrite()) {
        notice(PageTargetMenu::kNotWritable);
        return false;
    }
    // The source as it was before anything below alters it. It serves twice: to give the items
    // back after a failed paste, and as the source's part of the undo step.
    const NotePagePtr sourceCopy = source->copy();
    // The map is taken after the undo step: the sticky preparation attaches the strokes
    // and objects lying on selected notes (cutting crossing strokes), and the inner pieces
    // travel with their note while the outer ones stay.
    if (move)
        checkpoint();
    std::optional<SelectionMap> map = selection_.selectionMap();
    if (!map)
        map = selection_.writingSelection();
    if (!map)
        return false;
    // The moved items are remembered by identity while the selection still refers to the source
    // page; after the page change its indices could no longer be used for this.
    QSet<const Ink*> movedInk;
    for (const int at : selection_.selectedInks())
        if (at >= 0 && at < source->ink.size())
            movedInk.insert(source->ink[at].get());
    const QSet<NoteTextPtr> movedObjects(selection_.selectedTexts());
    // Ids of the moved sticky notes, so that objects attached to them leave the source too, even
    // if they were not selected themselves.
    QSet<QString> notes;
    for (const NoteTextPtr& object : movedObjects)
        if (object->isStickyNote())
            notes.insert(object->id());

    changePage(index);
    // If the page did not change, stop here, before anything is removed from the source.
    if (page() != target)
        return false;
    if (move) {
        setState([&] {
            source->ink.removeIf([&](const InkPtr& ink) { return movedInk.contains(ink.get()); });
            source->texts.removeIf([&](const NoteTextPtr& object) {
                return movedObjects.contains(object) || (object->stickyId() && notes.contains(*object->stickyId()));
            });
        });
        // The source is no longer the current page, so it is marked for saving by its id.
        saves_.markDirty(source->id);
    }
    EditorSelection::copiedSelection() = *map;
    // The paste point is the selection's own position: a map at (120, 80) is pasted at (120, 80)
    // on the target page.
    const double x = (*map).at("x").to_number<double>();
    const double y = (*map).at("y").to_number<double>();
    if (!pasteSelection(*map, QPointF(x, y))) {
        if (move) {
            // Nothing may be lost: the source takes its items back.
            setState([&] {
                source->ink = sourceCopy->ink;
                source->texts = sourceCopy->texts;
            });
        }
        persist(true);
        return false;
    }
    // A move changes two pages. The earlier state of the source is linked to the newest undo entry
    // if that entry is a page snapshot; entries of another kind are left alone.
    if (move && undoHistory().canUndo()) {
        if (const auto* entry = std::get_if<std::shared_ptr<NotePage>>(&undoHistory().undoEntries().last()))
            undoHistory().linkSnapshot(*entry, sourceCopy);
    }
    persist(true);
    return true;
}

}  // namespace notes
