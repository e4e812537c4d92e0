#pragma once

// The drafting aids of the current page as the editor keeps them: which aid is active,
// the ids handed out, the read-out beside the active aid and the revision the aid layer
// repaints on. Aids are added and removed here and every change is saved through the
// view's persist step; adding, moving or removing an aid makes no undo entry.
//
// It also owns what a contact does with the aids while it lasts: the pointers that hold
// or measure on an aid (the pointer router's AidContact reports them), the fingers
// resting on an aid, the trace a pen stroke follows along an aid edge (AidTrace) with the
// last stroke point, and the compass circle being drawn with its stroke (one ink undo
// record through the view, kept or dropped by finishCompass).
//
// The component reaches the editor only through EditorAidsView.

#include "editor/EditorObservables.h"
#include "ink/WritingAidGeometry.h"
#include "model/Ink.h"
#include "model/NotePage.h"

#include <QHash>
#include <QObject>
#include <QPointF>
#include <QSet>
#include <QSizeF>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace notes {

// What the aids read of the editor.
struct EditorAidsView {
    // The current page (never none while the editor is shown).
    std::function<NotePagePtr()> page{};
    // The page point at the middle of the visible canvas area; none when the canvas is not
    // laid out.
    std::function<std::optional<QPointF>()> visibleCentre{};
    // The laid-out canvas size; none when it is not laid out.
    std::function<std::optional<QSizeF>()> canvasSize{};
    // Screen pixels per page unit: the page box's display scale times the view's zoom.
    std::function<double()> viewScale{};
    // Marks the page changed and saves it with the editor's defaults.
    std::function<void(const QString& pageId)> persist{};
    // Whether the chosen tool's strokes follow aid edges now.
    std::function<bool()> tracesAids{};
    // A stroke began to follow an aid edge: its contact stays a stroke (no pan or pinch).
    std::function<void()> traceStarted{};
    // The compass circle's ink: pauses the handwriting conversion and opens the ink undo
    // record (beginCircle); a stroke of the current pen over the points, on the active
    // layer above everything (stroke); the change as a rebuild (change); the stroke joins
    // the page (addInk); closes the record, cancelled when the stroke is dropped, and lets
    // the conversion go on (endCircle); a deferred save (saveDeferred); the live layer
    // repaints (repaintLive).
    std::function<void()> beginCircle{};
    std::function<InkPtr(const QList<QPointF>&)> stroke{};
    std::function<void(const std::function<void()>&)> change{};
    std::function<void(const InkPtr&)> addInk{};
    std::function<void(bool cancel)> endCircle{};
    std::function<void()> saveDeferred{};
    std::function<void()> repaintLive{};
};

// A circle being drawn by turning the compass: its points from the start angle on, one
// per degree turned, at most one full turn either way and at most kMaxPoints points.
struct CompassArc {
    static constexpr int kMaxPoints = 1500;
    static constexpr double kDegree = 0.017453292519943295;

    CompassArc(QPointF center, double radius, double startAngle);
    // Turns the arc on to the direction (radians); turning back retraces it.
    void move(double angle);

    QPointF center;
    double radius = 0;
    double startAngle = 0;
    double lastAngle = 0;
    double sweep = 0;
    QList<QPointF> points;
};

// A direction normalised into -pi .. pi.
double normalisedAngle(double angle);

class AidTrace;

class EditorAids : public QObject {
    Q_OBJECT
public:
    // The kinds in menu order, with their labels.
    struct Kind {
        QString kind;
        QString label;
    };
    static const QList<Kind>& kinds();
    static QString labelOf(const QString& kind);

    // A page takes at most this many aids.
    static constexpr int kMaxAids = 1000;
    // Lengths an aid can be saved with (the document checks refuse others).
    static constexpr double kMinLength = 12;
    static constexpr double kMaxLength = 4800;

    explicit EditorAids(EditorAidsView view, QObject* parent = nullptr);

    // The page's aid list.
    QList<DraftingAid>& writingAids() const;
    // The first aid whose id is the selected one, or none.
    DraftingAid* activeAid() const;
    // The kind of the active aid, or none.
    std::optional<QString> writingAid() const;
    // A kind adds an aid of that kind; none removes the active aid (only that record) and
    // selects the last aid left. Neither saves by itself beyond what addWritingAid does.
    void setWritingAid(const std::optional<QString>& kind);
    // Removes the active aid as setWritingAid(none) does, then saves.
    void removeActiveAid();
    // The writing tools menu's rows: removes the active aid when it is of this kind,
    // otherwise adds one; saves either way.
    void toggleWritingAid(const QString& kind);
    // The page's aids in list order with the active one last (drawn in this order,
    // hit-tested in reverse).
    QList<DraftingAid> aidStack() const;
    // Geometry of the active aid; without one a ruler of length 180 at the page centre.
    WritingAidGeometry aidGeometry() const;
    // The current page's width and height.
    QSizeF pageSize() const;
    // Screen pixels per page unit, clamped into 0.05 .. 100.
    double aidScreenScale() const;

    std::optional<qint64> selectedAidId() const { return selectedAidId_; }
    void select(std::optional<qint64> id);
    void deselect() { select(std::nullopt); }
    qint64 lastAidId() const { return lastAidId_; }

    // Adds an aid of the kind centred in the visible canvas area, sized for the screen,
    // selects it and saves; false when the page holds kMaxAids aids already.
    bool addWritingAid(const QString& kind);
    // Marks the current page changed and saves it.
    void persistWritingAids();

    // The active aid's length (clamped into kMinLength .. kMaxLength); nothing without one.
    void setAidLength(double length);
    // Clears the active protractor's reference angle and the read-out, and saves.
    void resetAidReference();
    // Runs the change of the active aid's visuals and raises aidRevision.
    void updateAidVisuals(const std::function<void()>& change);

    // The text beside the active aid (an angle or a traced length), or none.
    ObservableText& aidReadout() { return readout_; }
    // Raised after every change that moves, turns, scales, adds or removes an aid.
    RepaintCounter& aidRevision() { return revision_; }

    static double clampLength(double length);

    // Tolerances in screen pixels.
    static constexpr double kPinReach = 22;
    static constexpr double kSnapReach = 12;
    static constexpr double kDotRadius = 8;
    // Edges closer than this to parallel (radians, five degrees) snap together.
    static constexpr double kSnapTurn = 0.08726646259971647;

    // The centres of the dots written on the current page's visible strokes, where a
    // protractor's or a compass's centre is pinned.
    void refreshAidAnchors();
    const QList<QPointF>& aidAnchors() const { return anchors_; }
    // For a protractor or a compass: the nearest anchor within kPinReach screen pixels of
    // the point, else the point.
    QPointF pinAidCenter(QPointF point) const;
    // Turns and moves the aid so that one of its straight edges lies on the nearest
    // nearly parallel, overlapping edge of another aid of the page (compasses neither
    // snap nor serve as targets).
    void snapAidEdges(DraftingAid& aid) const;

    // The pointers that hold an aid, and whether one measures on a protractor (the
    // pointer router's aid contact reports them).
    const QSet<qint64>& aidPointers() const { return aidPointers_; }
    void holdAidPointer(qint64 pointer) { aidPointers_.insert(pointer); }
    void releaseAidPointer(qint64 pointer) { aidPointers_.remove(pointer); }
    bool measuringAid() const { return measuringAid_; }
    void setMeasuringAid(bool measuring) { measuringAid_ = measuring; }
    // A pointer holds or measures on an aid.
    bool aidContactActive() const { return !aidPointers_.isEmpty() || measuringAid_; }
    // Lets go of every aid pointer and touch (the measuring flag stays) and drops the
    // trace.
    void forgetAidPointers();
    void clearAidPointers();

    // The trace the live stroke follows, or none; the stroke point before the current one,
    // where a crossing of an aid edge is looked for.
    AidTrace* aidTrace() const { return aidTrace_.get(); }
    void dropAidTrace() { aidTrace_.reset(); }
    std::optional<QPointF> previousStrokePoint() const { return previousStrokePoint_; }
    // A stroke starts at the point: the trace goes, and the topmost aid (compasses aside)
    // whose edge lies within AidTrace::kReach screen pixels, or under the point, starts a
    // trace along its nearest edge and becomes the active aid.
    void beginAidTrace(QPointF point);
    // A stroke point without a trace: the first edge crossed by the segment from the last
    // stroke point starts a trace there; without a crossing, as beginAidTrace.
    void captureAidDuringStroke(QPointF point);
    // The point a traced stroke uses for a pen point (its projection on the traced edge,
    // the read-out updated), or the point itself without a trace.
    QPointF traceAid(QPointF point);
    // A page point of a contact on the page: while a stroke is live and follows no aid yet,
    // an aid of the page it runs along may take it up (captureAidDuringStroke); it becomes
    // the previous stroke point, and the point the stroke uses comes back (traceAid). A
    // stroke that went on without asking the aids (its page had none) hands its last point
    // as `previous`.
    QPointF strokePoint(QPointF point, bool strokeLive, std::optional<QPointF> previous = std::nullopt);

    // The compass circle being drawn and its stroke, or none.
    const CompassArc* compassArc() const { return compassArc_.get(); }
    const InkPtr& compassInk() const { return compassInk_; }
    // Opens the circle as one ink undo record with its stroke; each turn grows it.
    void beginCompassCircle(const CompassArc& arc);
    void extendCompassCircle(double angle);
    // Ends the circle: its stroke stays on the page unless this is a cancel or it has one
    // point only (then the record is cancelled); a kept stroke is saved deferred. Nothing
    // without a circle.
    void finishCompass(bool cancel = false);
    // Tests: a compass stroke running (none: no circle), without an undo record.
    void setCompassInkForTesting(InkPtr stroke) { compassInk_ = std::move(stroke); }

private:
    EditorAidsView view_;
    QSet<qint64> aidPointers_;
    bool measuringAid_ = false;
    std::shared_ptr<AidTrace> aidTrace_;
    std::optional<QPointF> previousStrokePoint_;
    std::shared_ptr<CompassArc> compassArc_;
    InkPtr compassInk_;
    std::optional<qint64> selectedAidId_;
    qint64 lastAidId_ = 0;
    ObservableText readout_;
    RepaintCounter revision_;
    QList<QPointF> anchors_;
};

}  // namespace notes
