#pragma once

// The selection of one editor: the strokes (indexes into the current page's ink list) and
// page objects a lasso or a tap picked, the rectangle the frame shows, the lasso as drawn,
// the angle the selection was turned by, the kinds a lasso takes, and the state of the
// pointers that the frame, its handles and the rotate button hold. The operations every
// selection feature shares live here: bounds, group widening, deletion, the preparation
// of selected sticky notes before an edit, and the three transforms (move, resize,
// rotate).
//
// The component reaches the editor only through the narrow view it is given. Every
// change of the selection fields happens inside one state change of the editor (the
// caller's, or one the operation opens through the view). Stroke indexes may point past
// the ink list when another pane or an undo shortened it: every operation skips them.

#include "editor/PointerClaim.h"
#include "model/LineStyle.h"
#include "model/NotePage.h"
#include "model/NoteText.h"

#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <QHash>
#include <QList>
#include <QPointF>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

class LassoPathCache;

struct EditorSelectionView {
    std::function<NotePagePtr()> page;
    // One state change of the editor around the given change.
    std::function<void(const std::function<void()>&)> change;
    // An undo entry of the current page (a copy before the edit); the selection's sticky
    // notes are prepared after the copy.
    std::function<void()> checkpoint;
    std::function<void()> persist;
    // An undo entry holding the given page copy (none: a fresh copy), without preparing
    // sticky notes; a paste takes it.
    std::function<void(NotePagePtr snapshot)> checkpointSnapshot;
    // Inside a paste's state change: ends text editing and makes the select tool the tool.
    std::function<void()> beginPaste;
    // The image and PDF bytes the notebook may still take; none: no limit.
    std::function<std::optional<qint64>()> mediaRoom;
    // The pen's line pattern, for the selection without writable strokes.
    std::function<LineStyle()> penLinePattern;
};

// A copy of selected items in their page coordinates: "kind" "selection", the reference
// point "x", "y", the strokes "ink" and the page objects "texts" in their stored forms.
// The in-app clipboard and stamps hold one.
using SelectionMap = boost::json::object;

// A control of the selection that a pointer can take.
struct SelectionControl {
    enum class Kind { move, resize, rotate };
    Kind kind = Kind::move;
    int dx = 0;  // resize: the corner, -1 or 1 on each axis
    int dy = 0;
    bool operator==(const SelectionControl&) const = default;
};

class EditorSelection {
public:
    // The lasso kinds in menu order, with their labels and icon names.
    struct Kind {
        QString name;
        QString label;
        QString icon;
    };
    static const QList<Kind>& kinds();
    static QSet<QString> allKinds();
    // The lasso kind of a page object: a formula is "text", then photo, shape, sticky,
    // and every other object "text".
    static QString kindOf(const NoteText& object);

    // Sizes of the frame's controls on screen (divided by the zoom in the page box).
    static constexpr double kHandleHit = 44;
    static constexpr double kHandleMark = 9;
    static constexpr double kMinimumSide = 10;
    static constexpr double kRotateBarGap = 60;  // screen units below the selection
    static inline const QString kControlsKey = QStringLiteral("selection-controls");
    static inline const QString kMoveKey = QStringLiteral("selection-move");
    static inline const QString kRotateKey = QStringLiteral("selection-rotate-button");
    static inline const QString kRotateTooltip = QStringLiteral("選択範囲を回転");

    EditorSelection();
    ~EditorSelection();
    EditorSelection(const EditorSelection&) = delete;
    EditorSelection& operator=(const EditorSelection&) = delete;

    void setView(EditorSelectionView view) { view_ = std::move(view); }
    // Told whether a rectangle is shown, at once and whenever that changes: while one is,
    // the selection claims pointer-downs (its controls keep it, a press elsewhere drops it).
    void setClaimWatch(std::function<void(bool shown)> watch);
    // The editor's undo step and save, for the contacts of the selection's controls.
    void checkpoint() {
        if (view_.checkpoint)
            view_.checkpoint();
    }
    void persist() {
        if (view_.persist)
            view_.persist();
    }

    // The state ---------------------------------------------------------------------------
    const QSet<int>& selectedInks() const { return selectedInks_; }
    const QSet<NoteTextPtr>& selectedTexts() const { return selectedTexts_; }
    const std::optional<QRectF>& selectionRect() const { return selectionRect_; }
    const QList<QPointF>& lassoPath() const { return lassoPath_; }
    double selectionAngle() const { return selectionAngle_; }
    const QSet<QString>& lassoFilter() const { return lassoFilter_; }
    LassoPathCache& lassoPathCache() { return *lassoPathCache_; }
    // Strokes or objects are selected.
    bool hasItems() const { return !selectedInks_.isEmpty() || !selectedTexts_.isEmpty(); }
    // The frame and the rotate bar are shown: a rectangle and something in it.
    bool controlsShown() const { return selectionRect_ && hasItems(); }

    // Changes, inside the caller's state change.
    // Drops the selection: both sets and the lasso emptied, no rectangle, angle 0.
    void clear();
    void select(QSet<int> inks, QSet<NoteTextPtr> texts);
    void addInk(int index) { selectedInks_.insert(index); }
    void addText(const NoteTextPtr& object) { selectedTexts_.insert(object); }
    void setSelectionRect(std::optional<QRectF> rect) { setRect(rect); }
    void setLassoPath(QList<QPointF> path) { lassoPath_ = std::move(path); }
    void addLassoPoint(QPointF point) { lassoPath_.append(point); }
    void setSelectionAngle(double angle) { selectionAngle_ = angle; }
    // Frees the lasso's recorded pictures (the editor's dispose).
    void dispose();

    // The lasso filter: turning a kind on or off drops the whole selection, in one state
    // change.
    void setLassoKind(const QString& kind, bool on);

    // The shared operations ------------------------------------------------------------------
    // The union of the selected strokes' and objects' contributions; none when nothing
    // is selected. A clipped stroke gives its render bounds; any other stroke a square of
    // side 2r around each point, r = max(8, width x (4m + 1) + 4) with m its longest nib
    // vector; an object the 16 x 16 squares around its four visible, rotated corners.
    std::optional<QRectF> selectedBounds() const;
    // Widens the selection to the whole groups of its objects, with the strokes attached
    // to selected sticky notes; nothing without group ids.
    void expandWritingGroup();
    // Before an edit: selected sticky notes take the strokes and objects written on them
    // (strokes crossing a note's edge are cut, the inner piece joins); the outer pieces
    // stay and are not selected.
    void prepareSelectedStickyMove();
    // Deletes the selection (one undo step, then saved); false without a selection or
    // when a selected object is locked (then nothing changes).
    bool deleteSelection();

    // Clipboard ----------------------------------------------------------------------------
    enum class PasteResult { pasted, malformed, mediaLimit };
    static inline const QString kMediaLimitReached = QStringLiteral("1冊の画像・PDFの合計は25MBまでです。");
    // The last copied map, shared by every editor of the process; never written to disk.
    static std::optional<SelectionMap>& copiedSelection();
    // The map of the selection with its rectangle's top-left as reference point: the
    // selected strokes and objects, with every object attached to a selected sticky note.
    std::optional<SelectionMap> selectionMap() const;
    // The map of the selected items with the top-left of their bounds as reference point.
    std::optional<SelectionMap> writingSelection() const;
    // With nothing selected: the object (when on the page) and its group become the
    // selection, framed by their bounds. True when something is selected afterwards.
    bool selectObjectForMenu(const NoteTextPtr& object);
    // Copies the selection and pastes a duplicate 24 right and down as the new selection.
    void copySelection();
    // Pastes the map onto the current page with its reference point at the point: one undo
    // step (holding the snapshot when given), new ids and group ids, the active layer,
    // unlocked, above everything in the old order; the pasted items become the selection.
    // A malformed map or one whose photos the notebook cannot take changes nothing.
    PasteResult pasteCopiedSelection(const SelectionMap& map, QPointF point, NotePagePtr snapshot = {});
    // Copies one object (a sticky note with everything written on it) and pastes the
    // duplicate 24 right and down.
    void duplicateObject(const NoteTextPtr& object);

    // Organise -------------------------------------------------------------------------------
    // The organise menu's page changes on the selected objects (selected strokes take no
    // part): "left", "centerX", "right", "top", "centerY", "bottom", "spaceX", "spaceY" align
    // or spread the editable ones, "group" gives them one new group, "ungroup" dissolves
    // their groups on the whole page, "lock" locks them and ends the selection. One undo
    // step and a save; false (nothing changed) for another value or without objects.
    bool organiseObjects(const QString& value);
    // The selected objects still on the page, in paint order.
    QList<NoteTextPtr> selectedObjects() const;

    // Style ----------------------------------------------------------------------------------
    // The selected stroke indexes that may be restyled (page writable, on the active layer),
    // in page order, and the selected shapes whose line width may be set.
    QList<int> widthSelectionInk() const;
    QList<NoteTextPtr> widthSelectionShapes() const;
    bool hasWidthSelection() const { return !widthSelectionInk().isEmpty() || !widthSelectionShapes().isEmpty(); }
    double selectedStrokeWidth() const;
    LineStyle selectedLinePattern() const;
    // Shows all selected memorisation covers when fewer are shown than hidden, else hides
    // all; one undo step and a save. False when no cover is selected.
    bool toggleSelectedCovers();
    // Restyles the writable selected strokes; false (nothing changed) without any.
    bool changeLinePattern(const LineStyle& pattern, bool checkpointChange = true, bool save = true);
    // Width of the writable selected strokes and shapes; no undo step, no save.
    void setSelectionStrokeWidth(double width);
    // A stroke rebuilt from its stored form with one key replaced, keeping whether it is
    // shown.
    static InkPtr restyledInk(const Ink& ink, const char* key, boost::json::value value);

    // The colour preview: begin records what the recolour may change (the one object, or
    // the writable strokes and editable objects of the selection) and answers the colour
    // to start from; none when nothing may change or a preview is open.
    struct RecolorStart {
        quint32 color = 0;
        NotePagePtr snapshot;
    };
    std::optional<RecolorStart> beginRecolor(const NoteTextPtr& object = {});
    bool recoloring() const { return recolor_ != nullptr; }
    // Shows the colour on the recorded items (nothing when the page changed).
    void previewColor(quint32 color);
    // Puts the recorded strokes and colours back (in one state change); the preview stays
    // open.
    void restoreColors();
    // Ends the preview, leaving the page as it is.
    void dropRecolor();
    // Puts the recorded strokes and colours back without a state change and ends the
    // preview (the editor going away).
    void abandonRecolor();
    // The page the preview belongs to.
    NotePagePtr recolorPage() const;

    // Transforms ------------------------------------------------------------------------------
    // Maps the selection from the selection rectangle onto the target: points and clips
    // of strokes (not widths), object boxes with their text refitted, the lasso. Nothing
    // for no rectangle or one without area. Takes no undo step.
    void transformSelection(const QRectF& target);
    // Turns the selection about the rotation centre to the absolute angle (radians).
    void rotateSelection(double angle);
    // The rectangle a corner handle (dx, dy) gives for a pointer movement d: the opposite
    // corner stays, no side shorter than 10.
    static QRectF resizedRect(const QRectF& rect, int dx, int dy, QPointF d);
    // "selection-resize-" + dx + "-" + dy, each with one fractional digit.
    static QString resizeKey(int dx, int dy);
    // The rotate drag: pressed at a page point, then moved to page points.
    void beginRotation(QPointF pagePoint);
    void rotateToward(QPointF pagePoint);
    QPointF rotationCenter() const { return rotationCenter_; }
    double rotationRawAngle() const { return rotationRawAngle_; }

    // Pointers of the selection controls ------------------------------------------------------
    // The control under a page point, for a view scale (page units to screen pixels):
    // a corner handle within 22 screen units, else the frame.
    std::optional<SelectionControl> controlAt(QPointF pagePoint, double viewScale) const;
    // Claims the pointer: the frame border and the lasso hide while any is held.
    void beginSelectionDrag(qint64 pointer);
    void endSelectionDrag(qint64 pointer);
    const QSet<qint64>& selectionPointers() const { return selectionPointers_; }
    bool movingSelection() const { return movingSelection_; }
    // Raised whenever the claimed pointers change; the canvas overlays repaint on it.
    int canvasTick() const { return canvasTick_; }

    // Whether a window point lies on a control that keeps the selection when pressed:
    // the select tool button, the frame with its handles, the rotate bar and the bars
    // that register later (action bar, coach button, width panel).
    void registerControl(const QString& key, std::function<bool(QPointF windowPoint)> hit);
    bool hitsSelectionControl(QPointF windowPoint) const;

private:
    NotePagePtr page() const;
    void inChange(const std::function<void()>& change);
    // Every change of the rectangle goes through here, so the claim follows it.
    void setRect(std::optional<QRectF> rect);

    EditorSelectionView view_;
    ClaimWatch claimWatch_;
    QSet<int> selectedInks_;
    QSet<NoteTextPtr> selectedTexts_;
    std::optional<QRectF> selectionRect_;
    QList<QPointF> lassoPath_;
    double selectionAngle_ = 0;
    QSet<QString> lassoFilter_;
    std::unique_ptr<LassoPathCache> lassoPathCache_;
    QPointF rotationCenter_;
    double rotationPointerAngle_ = 0;
    double rotationRawAngle_ = 0;
    QSet<qint64> selectionPointers_;
    bool movingSelection_ = false;
    int canvasTick_ = 0;
    QList<std::pair<QString, std::function<bool(QPointF)>>> controls_;
    struct Recolor;
    std::unique_ptr<Recolor> recolor_;
};

}  // namespace notes
