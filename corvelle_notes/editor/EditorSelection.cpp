/*
 * Holds what is picked on a note page and carries out the edits on it: delete, copy, arrange,
 * restyle, recolour, resize, rotate. Strokes are kept as indexes into the page's ink list and
 * objects as pointers, so an edit that shifts strokes has to rebuild the indexes. Changes normally
 * run inside inChange; commands such as paste take a checkpoint first and persist last, while drag
 * steps leave both to their caller. selectionRect_ is the frame that controls, copying and
 * resizing work from. beginRotation must precede rotateToward, and beginRecolor must precede
 * previewColor.
 */
#include "editor/EditorSelection.h"

#include "editor/NoteDegrees.h"
#include "ink/InkRenderBounds.h"
#include "ink/LassoPathCache.h"
#include "ink/StickyInk.h"
#include "ink/TextMeasurer.h"
#include "ink/WritingGeometry.h"
#include "model/FormatError.h"
#include "model/Ids.h"

#include <boost/json/array.hpp>
#include <boost/json/string.hpp>

#include <QLineF>
#include <QTransform>

#include <algorithm>
#include <cmath>
#include <variant>

namespace notes {

namespace {

// Built on first use and then kept, so that resizing many boxes does not construct a measurer for
// each one.
const FontTextMeasurer& measurer() {
    static const FontTextMeasurer value;
    return value;
}

// The second argument is half the side: a half of 8 gives a 16 by 16 square.
QRectF square(QPointF centre, double half) { return QRectF(centre.x() - half, centre.y() - half, 2 * half, 2 * half); }

// The page's objects in paint order that the selection holds.
QList<NoteTextPtr> selectedInPageOrder(const NotePage& page, const QSet<NoteTextPtr>& selected) {
    QList<NoteTextPtr> ordered;
    // Walks the page and not the set, because a QSet has no dependable order. Selected objects
    // that the page no longer holds drop out here.
    for (const NoteTextPtr& object : page.texts)
        if (selected.contains(object))
            ordered.append(object);
    return ordered;
}

// The page's strokes that the selection holds, in index order (stale indexes skipped).
QList<InkPtr> selectedInkInPageOrder(const NotePage& page, const QSet<int>& selected) {
    QList<int> indexes = selected.values();
    std::sort(indexes.begin(), indexes.end());
    QList<InkPtr> ink;
    for (const int at : std::as_const(indexes))
        if (at >= 0 && at < page.ink.size())
            ink.append(page.ink[at]);
    return ink;
}

// Works on copies of the points and returns new clips, which callers hand back to the stroke
// through setClips.
QList<GeometryClip> mappedClips(const QList<GeometryClip>& clips, const std::function<QPointF(QPointF)>& map) {
    QList<GeometryClip> result;
    result.reserve(clips.size());
    for (const GeometryClip& clip : clips) {
        QList<QPointF> points = clip.points();
        for (QPointF& point : points)
            point = map(point);
        result.append(clip.withPoints(std::move(points)));
    }
    return result;
}

// Changes the stroke itself, so every holder of the pointer sees the new points; restyledInk, by
// contrast, builds a new stroke. The number of points stays the same.
void mapPoints(Ink& ink, const std::function<QPointF(QPointF)>& map) {
    QList<QPointF> points = ink.points.items();
    for (QPointF& point : points)
        point = map(point);
    ink.points.replaceRange(0, ink.points.size(), points);
}

}  // namespace

// For objects, the first string of a row is what kindOf returns. The third differs for shapes
// ("shape" against "shapes"), so the two cannot be swapped.
const QList<EditorSelection::Kind>& EditorSelection::kinds() {
    static const QList<Kind> value{
        {QStringLiteral("ink"), QStringLiteral("ペン"), QStringLiteral("pen")},
        {QStringLiteral("photo"), QStringLiteral("写真"), QStringLiteral("photo")},
        {QStringLiteral("sticky"), QStringLiteral("付箋"), QStringLiteral("sticky")},
        {QStringLiteral("text"), QStringLiteral("テキスト"), QStringLiteral("text")},
        {QStringLiteral("shape"), QStringLiteral("図形"), QStringLiteral("shapes")},
    };
    return value;
}

QSet<QString> EditorSelection::allKinds() {
    QSet<QString> names;
    for (const Kind& kind : kinds())
        names.insert(kind.name);
    return names;
}

// The order of the tests decides when several could hold: a formula counts as text before photo,
// shape or sticky is asked. Whatever passes no test is text too. Strokes are not NoteText, so
// "ink" never comes from here.
QString EditorSelection::kindOf(const NoteText& object) {
    if (object.isFormula())
        return QStringLiteral("text");
    if (object.isPhoto())
        return QStringLiteral("photo");
    if (object.isShape())
        return QStringLiteral("shape");
    if (object.isStickyNote())
        return QStringLiteral("sticky");
    return QStringLiteral("text");
}

// State of one running recolour. A stroke needs no copy, because previewColor puts a rebuilt
// stroke at its index and leaves the recorded one as it was; objects are recoloured in place and
// so need one.
struct EditorSelection::Recolor {
    NotePagePtr page;
    QList<std::pair<int, InkPtr>> inks;
    QList<std::pair<NoteTextPtr, NoteTextPtr>> objects;  // each with a copy of its look
};

// The lasso filter starts with all kinds switched on; setLassoKind narrows it from there.
EditorSelection::EditorSelection() : lassoFilter_(allKinds()), lassoPathCache_(std::make_unique<LassoPathCache>()) {}

// Defaulted here, where Recolor and LassoPathCache are complete types, which a unique_ptr needs in
// order to delete what it owns.
EditorSelection::~EditorSelection() = default;

// Asks the view on each call and caches nothing. The result is null without a callback or a page,
// so callers test it before use.
NotePagePtr EditorSelection::page() const { return view_.page ? view_.page() : nullptr; }

// Callers pass lambdas that capture locals by reference and persist right afterwards, so
// view_.change has to run the function before it returns.
void EditorSelection::inChange(const std::function<void()>& change) {
    if (view_.change)
        view_.change(change);
    else
        change();
}

// The rectangle goes through setRect so that the claim watch hears of it. A running recolour and
// the pointers of a drag are left alone.
void EditorSelection::clear() {
    selectedInks_.clear();
    selectedTexts_.clear();
    lassoPath_.clear();
    setRect(std::nullopt);
    selectionAngle_ = 0;
}

// Replaces both sets and nothing else: the rectangle, lasso path and angle still describe the
// former selection until the caller updates them. Indexes are not checked here; their readers skip
// those out of range.
void EditorSelection::select(QSet<int> inks, QSet<NoteTextPtr> texts) {
    selectedInks_ = std::move(inks);
    selectedTexts_ = std::move(texts);
}

void EditorSelection::dispose() { lassoPathCache_->dispose(); }

// Passes along whether a rectangle is shown right now, so that a watch set in the middle of a
// selection starts from the true state.
void EditorSelection::setClaimWatch(std::function<void(bool shown)> watch) {
    claimWatch_.set(std::move(watch), selectionRect_.has_value());
}

// Assign the rectangle through here and not directly, or claimWatch_ misses the change. The
// earlier state must be read before the assignment, since the watch is given both.
void EditorSelection::setRect(std::optional<QRectF> rect) {
    const bool wasShown = selectionRect_.has_value();
    selectionRect_ = rect;
    claimWatch_.changed(wasShown, selectionRect_.has_value());
}

// Clears the selection whether the kind goes on or off, so nothing picked under the former filter
// stays selected.
void EditorSelection::setLassoKind(const QString& kind, bool on) {
    inChange([&] {
        if (on)
            lassoFilter_.insert(kind);
        else
            lassoFilter_.remove(kind);
        clear();
    });
}

// --- bounds, groups, sticky notes, deletion ----------------------------------------------------

std::optional<QRectF> EditorSelection::selectedBounds() const {
    // Gives the box around everything selected, padded, in page coordinates. The result is nullopt
    // without a page, and also when no index is in range and no object is selected.
    const NotePagePtr current = page();
    if (!current)
        return std::nullopt;
    QRectF bounds;
    bool any = false;
    // The flag lets the first rectangle be taken as it is, and later tells an empty selection from
    // a real box.
    auto unite = [&](const QRectF& rect) {
        bounds = any ? bounds.united(rect) : rect;
        any = true;
    };
    for (const int at : selectedInks_) {
        if (at < 0 || at >= current->ink.size())
            continue;
        const InkPtr& ink = current->ink[at];
        if (!ink->clips().isEmpty()) {
            unite(inkRenderBounds(ink));
            continue;
        }
        // Padding grows with the width and the longest nib vector m. With width 2 and no nibs it
        // is 2 * 1 + 4 = 6, raised to 8; with a nib of length 1 it is 2 * 5 + 4 = 14. The minimum
        // gives even a single dot a box with an area, which transformSelection needs before it can
        // scale.
        double m = 0;
        for (const QPointF& nib : ink->nibs)
            m = std::max(m, std::hypot(nib.x(), nib.y()));
        const double r = std::max(8.0, ink->width() * (4 * m + 1) + 4);
        for (const QPointF& point : ink->points)
            unite(square(point, r));
    }
    for (const NoteTextPtr& object : selectedTexts_) {
        const QRectF local = object->visibleLocalBounds();
        const double w = object->width;
        const double h = object->height;
        const double c = std::cos(object->angle);
        const double s = std::sin(object->angle);
        // The corners turn about the centre of the object's box, not of its visible bounds. For a
        // 100 by 40 box at (0, 0) turned by 90 degrees, local corner (0, 0) has cx = -50 and cy =
        // -20 and lands at (50 + 20, 20 - 50) = (70, -30). Each corner is then padded by 8 on all
        // sides.
        for (const QPointF corner : {local.topLeft(), local.topRight(), local.bottomLeft(), local.bottomRight()}) {
            const double cx = corner.x() - w / 2;
            const double cy = corner.y() - h / 2;
            unite(square(QPointF(object->x + w / 2 + cx * c - cy * s, object->y + h / 2 + cx * s + cy * c), 8));
        }
    }
    if (!any)
        return std::nullopt;
    return bounds;
}

// Grows the selection in two steps: first to the editable members of the groups it touches, then
// to the strokes attached to any object now selected. Without a grouped object it returns early,
// and no attached strokes are added either.
void EditorSelection::expandWritingGroup() {
    const NotePagePtr current = page();
    if (!current)
        return;
    QSet<QString> groups;
    for (const NoteTextPtr& object : std::as_const(selectedTexts_))
        if (object->groupId)
            groups.insert(*object->groupId);
    if (groups.isEmpty())
        return;
    for (const NoteTextPtr& object : current->texts)
        if (object->groupId && groups.contains(*object->groupId) && current->canEdit(*object))
            selectedTexts_.insert(object);
    // Taken after the groups were filled in, so that strokes attached to newly added members are
    // found as well.
    const QList<NoteTextPtr> ordered = selectedInPageOrder(*current, selectedTexts_);
    for (qsizetype i = 0; i < current->ink.size(); ++i) {
        const InkPtr& ink = current->ink[i];
        if (!ink->stickyId())
            continue;
        const bool attached = std::any_of(ordered.begin(), ordered.end(),
                                          [&](const NoteTextPtr& object) { return object->id() == *ink->stickyId(); });
        // Strokes join only from the active layer of a page that can be written on; those on other
        // layers stay out even if they are attached.
        if (attached && current->canWrite() && ink->layerId() == current->activeLayerId)
            selectedInks_.insert(int(i));
    }
}

// Gets selected sticky notes ready to move: prepareStickyMove cuts what crosses their edges, then
// the selection is rebuilt to hold the notes, what is attached to them, and the other items picked
// before that were not cut. It does nothing when no sticky note is selected.
void EditorSelection::prepareSelectedStickyMove() {
    const NotePagePtr current = page();
    if (!current)
        return;
    QList<NoteTextPtr> notes;
    for (const NoteTextPtr& object : selectedInPageOrder(*current, selectedTexts_))
        if (object->isStickyNote())
            notes.append(object);
    if (notes.isEmpty())
        return;
    QSet<QString> ids;
    for (const NoteTextPtr& note : std::as_const(notes))
        ids.insert(note->id());
    // The selected strokes that are not already attached to a selected note, by identity.
    QSet<const Ink*> keep;
    // Pointers are noted because cutting can change the ink list, after which the old indexes may
    // name other strokes. Strokes already attached to a selected note are left out, as the final
    // pass finds them by their sticky id.
    for (const int at : std::as_const(selectedInks_)) {
        if (at < 0 || at >= current->ink.size())
            continue;
        const InkPtr& ink = current->ink[at];
        if (!ink->stickyId() || !ids.contains(*ink->stickyId()))
            keep.insert(ink.get());
    }
    for (const NoteTextPtr& note : std::as_const(notes)) {
        // Counted anew for every note, just before its cut, so that the comparison below sees only
        // the clips this cut added.
        QHash<const NoteText*, qsizetype> clipCounts;
        for (const NoteTextPtr& object : std::as_const(selectedTexts_))
            clipCounts.insert(object.get(), object->clips.size());
        // A stroke that was cut is no longer kept as a whole; its attached part comes back through
        // the sticky id.
        for (const StickyInkCut& cut : prepareStickyMove(*current, *note))
            keep.remove(cut.stroke.get());
        // The outer remainder of a cut shape stays behind.
        selectedTexts_.removeIf([&](const NoteTextPtr& object) {
            // An unattached object whose clip count grew, say from 0 to 1, is dropped. The
            // fallback in value() makes an object without a recorded count compare equal to
            // itself, so it stays.
            const bool attached = object->stickyId() && ids.contains(*object->stickyId());
            return !attached && object->clips.size() > clipCounts.value(object.get(), object->clips.size());
        });
    }
    // Rebuilt from nothing against the list as it is now: a stroke belongs if it was kept or is
    // attached to one of the notes.
    selectedInks_.clear();
    for (qsizetype i = 0; i < current->ink.size(); ++i) {
        const InkPtr& ink = current->ink[i];
        if (keep.contains(ink.get()) || (ink->stickyId() && ids.contains(*ink->stickyId())))
            selectedInks_.insert(int(i));
    }
    for (const NoteTextPtr& object : current->texts)
        if (object->stickyId() && ids.contains(*object->stickyId()))
            selectedTexts_.insert(object);
}

// One locked object blocks the whole deletion, strokes included. That test comes before the
// checkpoint, so a refused call leaves no undo step.
bool EditorSelection::deleteSelection() {
    const NotePagePtr current = page();
    if (!current || !hasItems())
        return false;
    for (const NoteTextPtr& object : std::as_const(selectedTexts_))
        if (object->locked)
            return false;
    if (view_.checkpoint)
        view_.checkpoint();
    inChange([&] {
        const NotePagePtr target = page();
        QList<int> indexes = selectedInks_.values();
        // Highest index first, as each removal shifts the strokes behind it. With 2 and 5
        // selected, removing 2 first would move stroke 5 to index 4.
        std::sort(indexes.begin(), indexes.end(), std::greater<int>());
        for (const int at : std::as_const(indexes))
            if (at >= 0 && at < target->ink.size())
                target->ink.removeAt(at);
        // Must come before clear(), which empties the set that this test reads.
        target->texts.removeIf([&](const NoteTextPtr& object) { return selectedTexts_.contains(object); });
        clear();
    });
    if (view_.persist)
        view_.persist();
    return true;
}

// --- clipboard -------------------------------------------------------------------------------------

namespace {

namespace json = boost::json;

json::string jsonText(const QString& text) { return json::string(text.toStdString()); }

// A missing key and a value that is not a string give the same nullopt, so a numeric id is treated
// as no id at all.
std::optional<QString> textOf(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    if (!value || !value->is_string())
        return std::nullopt;
    const json::string& text = value->get_string();
    return QString::fromUtf8(text.data(), qsizetype(text.size()));
}

// The items keep their page coordinates; x and y record only the reference point.
// pasteCopiedSelection reads the same keys and shifts everything by the distance from that point
// to the target.
SelectionMap makeMap(QPointF reference, const QList<InkPtr>& ink, const QList<NoteTextPtr>& texts) {
    SelectionMap map;
    map.emplace("kind", "selection");
    map.emplace("x", reference.x());
    map.emplace("y", reference.y());
    json::array strokes;
    for (const InkPtr& stroke : ink)
        strokes.emplace_back(stroke->toJson());
    json::array objects;
    for (const NoteTextPtr& object : texts)
        objects.emplace_back(object->toJson(true));
    map.emplace("ink", std::move(strokes));
    map.emplace("texts", std::move(objects));
    return map;
}

// Boost.JSON keeps numbers in three forms: 7 parses as a signed integer and 7.0 as a double, so
// all three have to be accepted. A double that is not finite ends as nullopt.
std::optional<double> numberAt(const json::object& object, std::string_view key) {
    const json::value* value = object.if_contains(key);
    if (!value)
        return std::nullopt;
    if (value->is_double() && std::isfinite(value->get_double()))
        return value->get_double();
    if (value->is_int64())
        return double(value->get_int64());
    if (value->is_uint64())
        return double(value->get_uint64());
    return std::nullopt;
}

// Items without a usable z sort as 0. A double loses its fraction, so 2.9 counts as 2.
qint64 zOf(const json::object& object) {
    const json::value* value = object.if_contains("z");
    if (value && value->is_int64())
        return value->get_int64();
    if (value && value->is_double() && std::isfinite(value->get_double()))
        return qint64(value->get_double());
    return 0;
}

}  // namespace

// One value for the whole process, shared by all EditorSelection objects, so a copy outlives the
// selection it came from. Callers assign through the returned reference.
std::optional<SelectionMap>& EditorSelection::copiedSelection() {
    static std::optional<SelectionMap> value;
    return value;
}

// Needs a shown rectangle, because its top left corner becomes the reference point of the copy.
std::optional<SelectionMap> EditorSelection::selectionMap() const {
    const NotePagePtr current = page();
    if (!current || !selectionRect_)
        return std::nullopt;
    const QList<InkPtr> ink = selectedInkInPageOrder(*current, selectedInks_);
    QList<NoteTextPtr> texts = selectedInPageOrder(*current, selectedTexts_);
    QSet<QString> notes;
    for (const NoteTextPtr& object : std::as_const(texts))
        if (object->isStickyNote())
            notes.insert(object->id());
    // Objects lying on a selected note are copied with it even when they are not selected. They go
    // to the end of the list, which does no harm to the stacking, since pasting sorts by z.
    for (const NoteTextPtr& object : current->texts)
        if (object->stickyId() && notes.contains(*object->stickyId()) && !texts.contains(object))
            texts.append(object);
    return makeMap(selectionRect_->topLeft(), ink, texts);
}

// Unlike selectionMap, this measures the bounds itself, so it works while no rectangle is shown,
// and it takes strictly what is selected without adding objects attached to notes.
std::optional<SelectionMap> EditorSelection::writingSelection() const {
    const NotePagePtr current = page();
    const std::optional<QRectF> bounds = selectedBounds();
    if (!current || !bounds)
        return std::nullopt;
    const QList<InkPtr> ink = selectedInkInPageOrder(*current, selectedInks_);
    return makeMap(bounds->topLeft(), ink, selectedInPageOrder(*current, selectedTexts_));
}

// An existing selection is kept and reported as usable, even if the object is not part of it. Only
// an empty selection takes up the object, along with its group.
bool EditorSelection::selectObjectForMenu(const NoteTextPtr& object) {
    const NotePagePtr current = page();
    if (!current)
        return false;
    if (hasItems())
        return true;
    if (!object || !current->texts.contains(object))
        return false;
    inChange([&] {
        selectedTexts_.insert(object);
        expandWritingGroup();
        setRect(selectedBounds());
    });
    return true;
}

QList<NoteTextPtr> EditorSelection::selectedObjects() const {
    const NotePagePtr current = page();
    return current ? selectedInPageOrder(*current, selectedTexts_) : QList<NoteTextPtr>();
}

bool EditorSelection::organiseObjects(const QString& value) {
    static const QStringList arrange{QStringLiteral("left"), QStringLiteral("centerX"), QStringLiteral("right"),
                                     QStringLiteral("top"),  QStringLiteral("centerY"), QStringLiteral("bottom"),
                                     QStringLiteral("spaceX"), QStringLiteral("spaceY")};
    // Unknown commands are refused before the checkpoint, so they leave no undo step behind.
    const bool arranging = arrange.contains(value);
    if (!arranging && value != u"group" && value != u"ungroup" && value != u"lock")
        return false;
    if (!page() || selectedObjects().isEmpty())
        return false;
    // The sticky preparation widens the selection by what lies on selected notes.
    checkpoint();
    inChange([&] {
        NotePage& current = *page();
        // Read after the checkpoint and not reused from the test above, because the selection may
        // have grown in between.
        const QList<NoteTextPtr> objects = selectedInPageOrder(current, selectedTexts_);
        if (arranging) {
            QSet<QString> notes;
            for (const NoteTextPtr& object : objects)
                if (object->isStickyNote())
                    notes.insert(object->id());
            // What is attached to a selected note travels with the note instead of being
            // arranged on its own (it would otherwise move twice).
            QList<NoteTextPtr> arranged;
            QList<std::pair<NoteTextPtr, NoteTextPtr>> before;  // each note with a copy of its box
            for (const NoteTextPtr& object : objects) {
                if (object->stickyId() && notes.contains(*object->stickyId()))
                    continue;
                if (!current.canEdit(*object))
                    continue;
                arranged.append(object);
                // The trip through JSON gives an independent copy of the old box. Arranging moves
                // the note in place, and transformStickyInk needs both the old and the new box to
                // carry the strokes along.
                if (object->isStickyNote())
                    before.append({object, NoteText::fromJson(object->toJson(true))});
            }
            arrangeWritingObjects(arranged, value);
            for (const auto& [note, copy] : std::as_const(before))
                transformStickyInk(current, *copy, *note);
        } else if (value == u"group") {
            // One new id overwrites any former one, so groups do not nest: an object taken from
            // another group leaves it.
            const QString group = newId();
            for (const NoteTextPtr& object : objects)
                object->groupId = group;
        } else if (value == u"ungroup") {
            // Dissolves whole groups across the page, including members that are not selected;
            // otherwise the rest would remain grouped.
            QSet<QString> groups;
            for (const NoteTextPtr& object : objects)
                if (object->groupId)
                    groups.insert(*object->groupId);
            for (const NoteTextPtr& object : current.texts)
                if (object->groupId && groups.contains(*object->groupId))
                    object->groupId.reset();
        } else {
            for (const NoteTextPtr& object : objects)
                object->locked = true;
            clear();
            // Leaves only the lambda. The persist call below still runs, and the rectangle stays
            // cleared.
            return;
        }
        // Attached strokes were replaced by moved copies: the selection follows them.
        if (arranging) {
            QSet<QString> notes;
            for (const NoteTextPtr& object : objects)
                if (object->isStickyNote())
                    notes.insert(object->id());
            // Indexes are gathered from the list as it stands after the move.
            for (qsizetype i = 0; i < current.ink.size(); ++i)
                if (const auto& sticky = current.ink[i]->stickyId(); sticky && notes.contains(*sticky))
                    selectedInks_.insert(int(i));
        }
        setRect(selectedBounds());
        lassoPath_.clear();
    });
    persist();
    return true;
}

// Stores the copy for later pasting and also pastes it at once, 24 units right and down: a frame
// corner at (100, 50) gives the target (124, 74). The target is computed before the paste clears
// the rectangle it is based on.
void EditorSelection::copySelection() {
    std::optional<SelectionMap> map = selectionMap();
    if (!map)
        return;
    copiedSelection() = *map;
    pasteCopiedSelection(*map, selectionRect_->topLeft() + QPointF(24, 24));
}

void EditorSelection::duplicateObject(const NoteTextPtr& object) {
    const NotePagePtr current = page();
    if (!current || !object || !current->texts.contains(object))
        return;
    NotePagePtr snapshot;
    QList<InkPtr> ink;
    QList<NoteTextPtr> texts{object};
    if (object->isStickyNote()) {
        // Undo returns to the page before the note's crossing strokes were cut.
        snapshot = current->copy();
        prepareStickyMove(*current, *object);
        // Runs after the cut, so the pieces on the note already carry its id. An empty sticky id
        // never equals a string, so unattached strokes are passed over.
        for (const InkPtr& stroke : current->ink)
            if (stroke->stickyId() == object->id())
                ink.append(stroke);
        for (const NoteTextPtr& other : current->texts)
            if (other != object && other->stickyId() == object->id())
                texts.append(other);
    }
    // The reference is the corner of the unrotated box, so the copy lands 24 units off whatever
    // the angle.
    const SelectionMap map = makeMap(QPointF(object->x, object->y), ink, texts);
    copiedSelection() = map;
    pasteCopiedSelection(map, QPointF(object->x + 24, object->y + 24), snapshot);
}

// Works in two phases. The first reads, renumbers and shifts all items without touching the page,
// and may end in malformed or mediaLimit; the second takes the checkpoint and appends them. The
// pasted items become the new selection.
EditorSelection::PasteResult EditorSelection::pasteCopiedSelection(const SelectionMap& map, QPointF point,
                                                                   NotePagePtr snapshot) {
    const NotePagePtr current = page();
    if (!current)
        return PasteResult::malformed;
    const std::optional<double> x = numberAt(map, "x");
    const std::optional<double> y = numberAt(map, "y");
    if (!x || !y || !std::isfinite(point.x()) || !std::isfinite(point.y()))
        return PasteResult::malformed;
    const QPointF offset = point - QPointF(*x, *y);

    // Every item is read before anything changes, so that a malformed map leaves the page
    // and the undo list alone.
    struct Item {
        json::object value;
        bool ink = false;
        qint64 z = 0;
    };
    QList<Item> items;
    // A missing or null list counts as empty, whereas any other value that is not an array rejects
    // the whole map.
    for (const auto& [key, isInk] : {std::pair{"ink", true}, std::pair{"texts", false}}) {
        const json::value* list = map.if_contains(key);
        if (!list || list->is_null())
            continue;
        if (!list->is_array())
            return PasteResult::malformed;
        for (const json::value& entry : list->get_array()) {
            if (!entry.is_object())
                return PasteResult::malformed;
            items.append(Item{entry.get_object(), isInk, zOf(entry.get_object())});
        }
    }
    // Merges strokes and objects into one stacking order. The sort is stable, so items with equal
    // z keep the reading order, strokes before objects.
    std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z < b.z; });

    const QString base = newId();
    QHash<QString, QString> ids;
    qsizetype idCount = 0;
    // All new ids are handed out before any item is built, because a stroke may come earlier in
    // the order than the note it refers to. Only objects are counted, so they get base-0, base-1
    // and so on; an object without an id gets one too.
    for (Item& item : items) {
        if (item.ink)
            continue;
        const QString fresh = base + u'-' + QString::number(idCount);
        if (const std::optional<QString> old = textOf(item.value, "id"))
            ids.insert(*old, fresh);
        ++idCount;
        item.value["id"] = jsonText(fresh);
    }
    QHash<QString, QString> groups;
    const qint64 firstZ = current->nextZ();
    QList<std::variant<InkPtr, NoteTextPtr>> ordered;
    qint64 photoBytes = 0;
    try {
        for (qsizetype i = 0; i < items.size(); ++i) {
            json::object& value = items[i].value;
            value["layerId"] = jsonText(current->activeLayerId);
            // Copies go on top with consecutive values: sources at z 3, 9 and 12 with a next z of
            // 40 become 40, 41 and 42.
            value["z"] = std::int64_t(firstZ + i);
            // The link follows the note if the note was copied too. Otherwise it is dropped, so
            // that the copy is not tied to a note it did not come with.
            const std::optional<QString> sticky = textOf(value, "stickyId");
            if (sticky && ids.contains(*sticky))
                value["stickyId"] = jsonText(ids.value(*sticky));
            else
                value.erase("stickyId");
            if (items[i].ink) {
                // The copy does not take over the ids that belong to the original stroke.
                value.erase("commentId");
                value.erase("liveId");
                const InkPtr stroke = Ink::fromJson(value);
                // Clips hold page coordinates as the points do, so both need the same shift or the
                // stroke would be cut in the wrong place.
                if (!stroke->clips().isEmpty())
                    stroke->setClips(mappedClips(stroke->clips(), [&](QPointF p) { return p + offset; }));
                mapPoints(*stroke, [&](QPointF p) { return p + offset; });
                ordered.append(stroke);
            } else {
                // A copy of a locked object starts unlocked, otherwise deleteSelection would
                // refuse to remove it.
                value["locked"] = false;
                // Each old group gets one new id, such as base-g0 for the first. The copies then
                // form groups of their own and do not join the originals.
                if (const std::optional<QString> group = textOf(value, "groupId")) {
                    if (!groups.contains(*group))
                        groups.insert(*group, base + QStringLiteral("-g") + QString::number(groups.size()));
                    value["groupId"] = jsonText(groups.value(*group));
                } else {
                    value.erase("groupId");
                }
                const NoteTextPtr object = NoteText::fromJson(value);
                object->x += offset.x();
                object->y += offset.y();
                // Two finite numbers can still overflow when added, so the sum is tested again.
                if (!std::isfinite(object->x) || !std::isfinite(object->y))
                    return PasteResult::malformed;
                if (object->photo)
                    photoBytes += object->photo->size();
                ordered.append(object);
            }
        }
    } catch (const FormatError&) {
        return PasteResult::malformed;
    } catch (const std::exception&) {
        return PasteResult::malformed;
    }
    if (photoBytes > 0 && view_.mediaRoom) {
        // No value from mediaRoom means no limit. Photos that exactly fill the room are still
        // accepted.
        if (const std::optional<qint64> room = view_.mediaRoom(); room && photoBytes > *room)
            return PasteResult::mediaLimit;
    }

    // The snapshot, null unless the caller made one, goes to the view when it can take it. Without
    // that callback an ordinary checkpoint is taken instead.
    if (view_.checkpointSnapshot)
        view_.checkpointSnapshot(snapshot);
    else if (view_.checkpoint)
        view_.checkpoint();
    inChange([&] {
        if (view_.beginPaste)
            view_.beginPaste();
        const NotePagePtr target = page();
        clear();
        for (const auto& item : std::as_const(ordered)) {
            if (const InkPtr* stroke = std::get_if<InkPtr>(&item)) {
                // The size before the append is the index the stroke is about to get: on a page
                // with 7 strokes the new one is number 7.
                selectedInks_.insert(int(target->ink.size()));
                target->ink.append(*stroke);
            } else {
                const NoteTextPtr& object = std::get<NoteTextPtr>(item);
                target->texts.append(object);
                selectedTexts_.insert(object);
            }
        }
        setRect(selectedBounds());
        selectionAngle_ = 0;
    });
    persist();
    return PasteResult::pasted;
}

// --- style --------------------------------------------------------------------------------------

InkPtr EditorSelection::restyledInk(const Ink& ink, const char* key, json::value value) {
    // Goes through the stored form, swaps one key and builds a new stroke, leaving the given one
    // unchanged. That is what lets previewColor start again from the recorded strokes each time.
    json::object stored = ink.toJson();
    stored[key] = std::move(value);
    InkPtr rebuilt = Ink::fromJson(stored);
    // Carried over by hand, so that an uncovered stroke stays uncovered when its style changes,
    // whatever the stored form holds.
    rebuilt->setRevealed(ink.revealed());
    return rebuilt;
}

// The strokes that a style change may touch: only those on the active layer of a writable page.
// Sorting makes the first one the lowest index, which selectedStrokeWidth and selectedLinePattern
// take as the representative.
QList<int> EditorSelection::widthSelectionInk() const {
    const NotePagePtr current = page();
    QList<int> indexes;
    if (!current || !current->canWrite())
        return indexes;
    for (const int at : selectedInks_)
        if (at >= 0 && at < current->ink.size() && current->ink[at]->layerId() == current->activeLayerId)
            indexes.append(at);
    std::sort(indexes.begin(), indexes.end());
    return indexes;
}

// Same layer rule as for strokes, with locked shapes left out in addition.
QList<NoteTextPtr> EditorSelection::widthSelectionShapes() const {
    const NotePagePtr current = page();
    QList<NoteTextPtr> shapes;
    if (!current || !current->canWrite())
        return shapes;
    for (const NoteTextPtr& object : selectedInPageOrder(*current, selectedTexts_))
        if (object->isShape() && !object->locked && object->layerId() == current->activeLayerId)
            shapes.append(object);
    return shapes;
}

// Strokes win over shapes in a mixed selection, and 0 means that nothing here has a width to
// change. A list that is not empty implies a page, so page() needs no test.
double EditorSelection::selectedStrokeWidth() const {
    if (const QList<int> ink = widthSelectionInk(); !ink.isEmpty())
        return page()->ink[ink.first()]->width();
    if (const QList<NoteTextPtr> shapes = widthSelectionShapes(); !shapes.isEmpty())
        return shapes.first()->strokeWidth;
    return 0;
}

LineStyle EditorSelection::selectedLinePattern() const {
    if (const QList<int> ink = widthSelectionInk(); !ink.isEmpty())
        return page()->ink[ink.first()]->lineStyle();
    return view_.penLinePattern ? view_.penLinePattern() : LineStyle{};
}

bool EditorSelection::toggleSelectedCovers() {
    const NotePagePtr current = page();
    if (!current)
        return false;
    // Gathers pointers and not indexes, so the later steps do not depend on positions in the ink
    // list.
    QList<InkPtr> covers;
    for (const int at : selectedInks_)
        if (at >= 0 && at < current->ink.size() && current->ink[at]->cover())
            covers.append(current->ink[at]);
    if (covers.isEmpty())
        return false;
    const qsizetype shown = std::count_if(covers.begin(), covers.end(), [](const InkPtr& ink) { return ink->revealed(); });
    // The minority state wins and is given to all covers. With 1 of 3 revealed, 1 < 2 reveals all;
    // with 2 of 4 revealed, 2 < 2 fails and all are hidden.
    const bool show = shown < covers.size() - shown;
    checkpoint();
    inChange([&] {
        for (const InkPtr& ink : std::as_const(covers))
            ink->setRevealed(show);
    });
    persist();
    return true;
}

// The two flags let a caller that sends many changes in a row take the checkpoint and save only
// when it wants to.
bool EditorSelection::changeLinePattern(const LineStyle& pattern, bool checkpointChange, bool save) {
    if (widthSelectionInk().isEmpty())
        return false;
    if (checkpointChange)
        checkpoint();
    inChange([&] {
        const NotePagePtr current = page();
        // The indexes are asked for again inside the change and not carried over from before the
        // checkpoint.
        for (const int at : widthSelectionInk())
            current->ink[at] = restyledInk(*current->ink[at], "linePattern", jsonText(lineStyleName(pattern)));
    });
    if (save)
        persist();
    return true;
}

// Takes no checkpoint and saves nothing; that is left to the caller. Zero, negative and non-finite
// widths are ignored.
void EditorSelection::setSelectionStrokeWidth(double width) {
    if (!std::isfinite(width) || width <= 0)
        return;
    inChange([&] {
        const NotePagePtr current = page();
        if (!current)
            return;
        // Each stroke is replaced at its own index, so the selection stays valid. Shapes are
        // changed in place.
        for (const int at : widthSelectionInk())
            current->ink[at] = restyledInk(*current->ink[at], "w", width);
        for (const NoteTextPtr& shape : widthSelectionShapes())
            shape->strokeWidth = width;
        // The stroke padding in selectedBounds depends on the width. The test keeps a hidden frame
        // from appearing.
        if (selectionRect_)
            setRect(selectedBounds());
    });
}

// Opens a recolour of the given object alone, or of the selection when it is null. Returns nullopt
// if a session is already running or nothing can be coloured. The session lasts until dropRecolor
// or abandonRecolor ends it.
std::optional<EditorSelection::RecolorStart> EditorSelection::beginRecolor(const NoteTextPtr& object) {
    const NotePagePtr current = page();
    if (recolor_ || !current)
        return std::nullopt;
    auto session = std::make_unique<Recolor>();
    session->page = current;
    QList<NoteTextPtr> objects;
    if (object) {
        objects.append(object);
    } else {
        for (const int at : widthSelectionInk())
            session->inks.append({at, current->ink[at]});
        for (const NoteTextPtr& selected : selectedInPageOrder(*current, selectedTexts_))
            if (current->canEdit(*selected))
                objects.append(selected);
    }
    if (session->inks.isEmpty() && objects.isEmpty())
        return std::nullopt;
    for (const NoteTextPtr& each : std::as_const(objects))
        session->objects.append({each, NoteText::fromJson(each->toJson(false))});
    RecolorStart start;
    // The first stroke gives the starting colour; only without strokes does the first object. The
    // page copy is taken before any preview has changed it.
    start.color = !session->inks.isEmpty() ? session->inks.first().second->color() : objects.first()->color;
    start.snapshot = current->copy();
    recolor_ = std::move(session);
    return start;
}

NotePagePtr EditorSelection::recolorPage() const { return recolor_ ? recolor_->page : nullptr; }

void EditorSelection::previewColor(quint32 color) {
    // A preview is ignored once the view shows another page, as the recorded indexes belong to the
    // page the session began on.
    if (!recolor_ || page() != recolor_->page)
        return;
    // The strokes are rebuilt from the recorded ones, so that a restore finds them again.
    inChange([&] {
        NotePage& target = *recolor_->page;
        for (const auto& [at, ink] : std::as_const(recolor_->inks))
            if (at < target.ink.size())
                target.ink[at] = restyledInk(*ink, "c", std::int64_t(color));
        for (const auto& [object, copy] : std::as_const(recolor_->objects)) {
            object->color = color;
            StyleMap styles;
            // Styled parts of the text carry colours of their own, so each entry is rewritten as
            // well, or those parts would keep the old colour. The other style keys are kept.
            for (const StyleMap::Entry& entry : object->styles) {
                JsonMap style = entry.style;
                style.set(u"color", qint64(color));
                styles.insert(entry.index, std::move(style));
            }
            object->styles = std::move(styles);
        }
    });
}

namespace {

// Puts the recorded strokes themselves back, not rebuilt ones. Of an object only colour and styles
// return, so a change to its position, for example, survives.
void putBack(NotePage& target, const QList<std::pair<int, InkPtr>>& inks,
             const QList<std::pair<NoteTextPtr, NoteTextPtr>>& objects) {
    for (const auto& [at, ink] : inks)
        if (at < target.ink.size())
            target.ink[at] = ink;
    for (const auto& [object, copy] : objects) {
        object->color = copy->color;
        object->styles = copy->styles;
    }
}

}  // namespace

// Leaves the session open, so further previews can follow; dropRecolor or abandonRecolor ends it.
void EditorSelection::restoreColors() {
    if (recolor_)
        inChange([&] { putBack(*recolor_->page, recolor_->inks, recolor_->objects); });
}

// Ends the session and keeps whatever colours the page shows at that moment.
void EditorSelection::dropRecolor() { recolor_.reset(); }

// Restores directly, without inChange, on the recorded page, so it does not depend on which page
// the view shows now.
void EditorSelection::abandonRecolor() {
    if (recolor_)
        putBack(*recolor_->page, recolor_->inks, recolor_->objects);
    recolor_.reset();
}

// --- transforms ----------------------------------------------------------------------------------

void EditorSelection::transformSelection(const QRectF& target) {
    // Scales and moves the selection so that its present frame becomes the target. Written as !(x
    // > 0), the size tests also reject NaN, and they keep the divisions below from dividing by
    // zero.
    const NotePagePtr current = page();
    if (!current || !selectionRect_ || !(selectionRect_->width() > 0) || !(selectionRect_->height() > 0))
        return;
    const QRectF old = *selectionRect_;
    const double sx = target.width() / old.width();
    const double sy = target.height() / old.height();
    if (!std::isfinite(sx) || !std::isfinite(sy))
        return;
    // Strokes attached to a selected note join the selection first, so that they are scaled along
    // with it.
    QSet<QString> noteIds;
    for (const NoteTextPtr& object : std::as_const(selectedTexts_))
        if (object->isStickyNote())
            noteIds.insert(object->id());
    for (qsizetype i = 0; !noteIds.isEmpty() && i < current->ink.size(); ++i)
        if (const auto& sticky = current->ink[i]->stickyId(); sticky && noteIds.contains(*sticky))
            selectedInks_.insert(int(i));
    // Keeps each point's relative place in the frame. From a 100 by 50 frame at (10, 10) to a 200
    // by 50 one at (20, 10), sx is 2 and sy is 1, so (60, 30) goes to (20 + 50 * 2, 10 + 20) =
    // (120, 30).
    const auto project = [&](QPointF p) {
        return QPointF(target.left() + (p.x() - old.left()) * sx, target.top() + (p.y() - old.top()) * sy);
    };
    inChange([&] {
        for (const int at : std::as_const(selectedInks_)) {
            if (at < 0 || at >= current->ink.size())
                continue;
            Ink& ink = *current->ink[at];
            if (!ink.clips().isEmpty())
                ink.setClips(mappedClips(ink.clips(), project));
            mapPoints(ink, project);
        }
        for (const NoteTextPtr& object : std::as_const(selectedTexts_)) {
            const QPointF corner = project(QPointF(object->x, object->y));
            object->x = corner.x();
            object->y = corner.y();
            object->width *= sx;
            object->height *= sy;
            // A box that changed size takes a text size that fits it; a move keeps it.
            if (sx != 1 || sy != 1)
                object->scaleTextForBox(measurer());
        }
        for (QPointF& point : lassoPath_)
            point = project(point);
        // Uses the target and not selectedBounds, whose padding does not scale with the points, so
        // that the frame stays exactly where it was asked to be.
        setRect(target);
    });
}

void EditorSelection::rotateSelection(double angle) {
    const NotePagePtr current = page();
    if (!current)
        return;
    const double step = angle - selectionAngle_;
    const QPointF pivot = rotationCenter_;
    const double c = std::cos(step);
    const double s = std::sin(step);
    // Turns a direction without the pivot. Nibs are offsets from the origin and need this one;
    // positions go through rotate.
    const auto turn = [&](QPointF v) { return QPointF(v.x() * c - v.y() * s, v.x() * s + v.y() * c); };
    const auto rotate = [&](QPointF p) { return pivot + turn(p - pivot); };
    inChange([&] {
        for (const int at : std::as_const(selectedInks_)) {
            if (at < 0 || at >= current->ink.size())
                continue;
            Ink& ink = *current->ink[at];
            if (!ink.clips().isEmpty())
                ink.setClips(mappedClips(ink.clips(), rotate));
            mapPoints(ink, rotate);
            if (!ink.nibs.isEmpty()) {
                QList<QPointF> nibs = ink.nibs.items();
                for (QPointF& nib : nibs)
                    nib = turn(nib);
                ink.nibs.replaceRange(0, ink.nibs.size(), nibs);
            }
        }
        for (const NoteTextPtr& object : std::as_const(selectedTexts_)) {
            // Only the centre travels round the pivot. The box keeps its width and height, and the
            // turn itself is recorded in the object's angle.
            const QPointF centre = rotate(QPointF(object->x + object->width / 2, object->y + object->height / 2));
            object->x = centre.x() - object->width / 2;
            object->y = centre.y() - object->height / 2;
            object->angle += step;
        }
        for (QPointF& point : lassoPath_)
            point = rotate(point);
        selectionAngle_ = angle;
        setRect(selectedBounds());
    });
}

// The signs of dx and dy pick the edges that follow the pointer; 0 leaves that axis alone, and the
// opposite edge stays put. Pulling the right edge of a 0 to 100 frame by -500 stops it at
// kMinimumSide, so the frame cannot flip over.
QRectF EditorSelection::resizedRect(const QRectF& r, int dx, int dy, QPointF d) {
    const double left = dx < 0 ? std::min(r.right() - kMinimumSide, r.left() + d.x()) : r.left();
    const double right = dx > 0 ? std::max(r.left() + kMinimumSide, r.right() + d.x()) : r.right();
    const double top = dy < 0 ? std::min(r.bottom() - kMinimumSide, r.top() + d.y()) : r.top();
    const double bottom = dy > 0 ? std::max(r.top() + kMinimumSide, r.bottom() + d.y()) : r.bottom();
    return QRectF(QPointF(left, top), QPointF(right, bottom));
}

// The decimals are part of the key: dx 1 and dy -1 give "selection-resize-1.0--1.0".
// registerControl compares keys as plain strings, so the format has to stay the same for all
// users.
QString EditorSelection::resizeKey(int dx, int dy) {
    return QStringLiteral("selection-resize-%1-%2").arg(double(dx), 0, 'f', 1).arg(double(dy), 0, 'f', 1);
}

// Fixes the pivot for the whole drag. The frame is measured again after every step and its centre
// may wander, which must not move the pivot.
void EditorSelection::beginRotation(QPointF pagePoint) {
    rotationCenter_ = selectionRect_ ? selectionRect_->center() : QPointF();
    const QPointF v = pagePoint - rotationCenter_;
    rotationPointerAngle_ = std::atan2(v.y(), v.x());
    rotationRawAngle_ = selectionAngle_;
}

void EditorSelection::rotateToward(QPointF pagePoint) {
    const QPointF v = pagePoint - rotationCenter_;
    const double phi = std::atan2(v.y(), v.x());
    // Brings the difference into the range of half a turn either way. A pointer going from 170 to
    // -170 degrees differs by -340, which becomes a step of 20.
    const double step = std::atan2(std::sin(phi - rotationPointerAngle_), std::cos(phi - rotationPointerAngle_));
    // The unsnapped sum is kept apart from the snapped angle, so that slow movements add up and
    // can leave a snapping position.
    rotationRawAngle_ += step;
    rotationPointerAngle_ = phi;
    rotateSelection(snapNoteAngle(rotationRawAngle_));
}

// --- pointers of the controls ------------------------------------------------------------------

std::optional<SelectionControl> EditorSelection::controlAt(QPointF p, double viewScale) const {
    // The rectangle is dereferenced below, so controlsShown must hold only while there is one. The
    // second test also rejects a NaN scale.
    if (!controlsShown() || !(viewScale > 0))
        return std::nullopt;
    const QRectF r = *selectionRect_;
    // Dividing by the scale keeps the handles the same size on the screen: at scale 2 they cover
    // half as many page units.
    const double half = kHandleHit / viewScale / 2;
    static const int corners[4][2] = {{1, 1}, {-1, 1}, {1, -1}, {-1, -1}};  // topmost first
    // Corners are tested before the inside, so the part of a handle that lies within the frame
    // resizes and does not move. On a small frame where handles overlap, the first match,
    // beginning at the bottom right, wins.
    for (const auto& corner : corners) {
        const QPointF at(corner[0] >= 0 ? r.right() : r.left(), corner[1] >= 0 ? r.bottom() : r.top());
        if (std::abs(p.x() - at.x()) <= half && std::abs(p.y() - at.y()) <= half)
            return SelectionControl{SelectionControl::Kind::resize, corner[0], corner[1]};
    }
    if (r.contains(p))
        return SelectionControl{SelectionControl::Kind::move};
    return std::nullopt;
}

// Pointers are kept in a set, so a second finger neither restarts the drag nor ends it when lifted
// first.
void EditorSelection::beginSelectionDrag(qint64 pointer) {
    inChange([&] {
        selectionPointers_.insert(pointer);
        movingSelection_ = true;
    });
    ++canvasTick_;
}

void EditorSelection::endSelectionDrag(qint64 pointer) {
    // An end for an unknown pointer, or a repeated one, changes nothing.
    if (!selectionPointers_.remove(pointer))
        return;
    inChange([&] { movingSelection_ = !selectionPointers_.isEmpty(); });
    ++canvasTick_;
}

// A key appears once: registering it again replaces the test in place. An empty function switches
// the control off, as hitsSelectionControl passes over it.
void EditorSelection::registerControl(const QString& key, std::function<bool(QPointF)> hit) {
    for (auto& control : controls_)
        if (control.first == key) {
            control.second = std::move(hit);
            return;
        }
    controls_.append({key, std::move(hit)});
}

// Takes window coordinates, unlike controlAt, which works in page coordinates.
bool EditorSelection::hitsSelectionControl(QPointF windowPoint) const {
    return std::any_of(controls_.begin(), controls_.end(),
                       [&](const auto& control) { return control.second && control.second(windowPoint); });
}

}  // namespace notes
