#pragma once

// What fingers (and the hand tool) do to the view of an editor's canvas rather than to its
// page. The component owns:
// - the pan contact: one pointer drags the view and traces its path on the page (the
//   pointer router may scribble strokes out with the trace when it lifts);
// - the one-finger view move of a finger that may not write;
// - the pinch of two pointers about their midpoint, its zoom kept within 0.5 and 5;
// - the fling when the last finger of a pan lifts while it still moves (a settle otherwise);
// - the three-finger swipe upward that duplicates the page;
// - the pull on the last page that adds one, and its progress for the indicator.
//
// The pointer router keeps the table of pointers and judges every event; it hands the view
// gestures the pointers that are theirs, with what they need of the table (positions, how
// many are down). While the component holds anything a pointer may go on with (a fling's
// pointer, a pan, a pinch or what one left to settle, a swipe, a pull) it says so through
// its claim watch, so that a pen while it holds nothing needs none of it. The component
// reaches the editor only through the narrow view it is given. Everything runs on the UI
// thread.

#include "editor/EditorObservables.h"
#include "editor/PointerClaim.h"
#include "ink/PenTime.h"
#include "model/Ink.h"

#include "corvelle_ui/gestures/VelocityTracker.h"
#include "corvelle_ui/input/PointerEvent.h"

#include <QPointF>
#include <QRectF>
#include <QTransform>

#include <chrono>
#include <functional>
#include <optional>

namespace notes {

// Where the canvas lies, for the pull: the page box in canvas coordinates (before the view
// matrix), the canvas's height and its top in window coordinates.
struct PullGeometry {
    QRectF pageBox;
    double height = 0;
    double top = 0;
};

// What the view gestures need of the editor.
struct ViewGesturesView {
    // The view matrix; none before the viewport has one.
    std::function<ObservableTransform*()> viewTransform;
    // A pan vector as the view may use it (only its vertical part while about fitted).
    std::function<QPointF(QPointF delta)> navigationDelta;
    // A fling at a velocity in logical pixels per second.
    std::function<void(QPointF velocity)> fling;
    // Settles the view on the page nearest the canvas's middle (without `choosePage` only
    // the strip's ends are kept); true when the current page changed.
    std::function<bool(bool choosePage)> settle;
    // The notebook gets a copy of the current page, or a new page at its end.
    std::function<void()> duplicatePage;
    std::function<void()> addPage;
    // One state change of the editor (the screen shows it).
    std::function<void(const std::function<void()>&)> change;
    // The canvas's geometry; none while there is no canvas.
    std::function<std::optional<PullGeometry>()> pullGeometry;
};

// A pan contact as it stands: the path it traced on the page, the view when it (or the page
// it moved onto) started, and whether it moved onto another page.
struct PanTrace {
    InkPtr trace;
    QTransform matrix;
    bool pageChanged = false;
};

class ViewGestures {
public:
    static constexpr double kMinZoom = 0.5;
    static constexpr double kMaxZoom = 5.0;
    // A one-finger move longer than this counts as a pan.
    static constexpr double kPanSlop = 0.5;
    // A pan contact that moved the view further than this counts as a pan.
    static constexpr double kPanContactSlop = 3;
    // The last move of a pan this recent makes its lift a fling.
    static constexpr PenTime kFlingRestLimit = std::chrono::milliseconds(120);
    // The pull line lies this far above the canvas's bottom; a pull this long past the
    // page's end adds a page.
    static constexpr double kPullLine = 100.0;
    static constexpr double kPullLength = 120.0;
    // A three-finger swipe duplicates the page when its centroid rose this far, mostly
    // upward.
    static constexpr double kSwipeRise = 65;
    static constexpr double kSwipeSteepness = 1.5;

    explicit ViewGestures(ViewGesturesView view);
    ViewGestures(const ViewGestures&) = delete;
    ViewGestures& operator=(const ViewGestures&) = delete;

    // The watch told whether the component holds anything (holds), now and at each change.
    void setClaimWatch(std::function<void(bool held)> watch);
    bool holds() const;

    // A pointer went down: the first finger of a gesture may fling when it lifts; any other
    // pointer ends what a fling tracked.
    void pointerDown(const series::PointerEvent& event, bool firstPointer);
    // The running fling's pointer no longer flings.
    void forgetFling();

    // The pan contact.
    bool panning() const { return pan_.has_value(); }
    // It starts at the event with the trace's first point and the page-to-screen scale.
    void beginPan(const series::PointerEvent& event, InkPtr trace, double scale);
    // Its pointer moved (`alone`: no other pointer is down, so the move may fling).
    void followPan(const series::PointerEvent& event, bool alone);
    // The pan as it stands; none without a pan contact.
    std::optional<PanTrace> panTrace() const;
    void dropPan();
    // A pan that became a scribble erase neither flings nor counts as a pan.
    void forgetPan();

    // One finger that may not write moves the view by its event's delta.
    void moveView(const series::PointerEvent& event);

    // Two pointers at these positions start a pinch; their moves pinch about the midpoint.
    void beginPinch(QPointF first, QPointF second);
    void pinchTo(QPointF first, QPointF second);
    bool pinching() const { return pinch_.has_value(); }
    // The running pinch's midpoint at its start; none without a pinch.
    std::optional<QPointF> pinchCenter() const { return pinch_ ? std::optional<QPointF>(pinch_->center) : std::nullopt; }
    // Whether a pinch happened since the first pointer of the gesture went down.
    bool pinched() const { return pinched_; }
    // Whether the view moved with one pointer since the first pointer went down.
    bool panned() const { return panned_; }

    // Three fingers landed with this centroid: a swipe may follow and nothing else does.
    void beginSwipe(QPointF centroid);
    bool swiping() const { return swipe_; }
    // A finger of the three lifted with the fingers' centroid here: a steep rise duplicates
    // the page (once per swipe).
    void endSwipe(QPointF centroid);

    // The pull on the last page that adds one: a finger that may only move the view starts
    // it, with the room the page's end leaves above the pull line as its slack.
    void beginPull(const series::PointerEvent& event);
    // A steep upward drag of the only pointer shows how far the pull went (0..1).
    void followPull(const series::PointerEvent& event);
    // A pointer's end ends the pull; true when a full pull ended with the last pointer's
    // lift (`lastLift`), so that a page is added.
    bool endPull(bool lastLift);
    std::optional<QPointF> pullStart() const { return pullStart_; }
    double pullSlack() const { return pullSlack_; }
    double pullProgress() const { return pullProgress_; }

    // The last pointer lifted or was cancelled: the view flings after a fast pan, settles
    // otherwise, and a full pull adds its page.
    void lastPointerEnded(const series::PointerEvent& event, bool addPage);

    // A stylus took over: what the fingers did to the view is dropped (without a rebuild).
    void dropFingers();
    // The stylus is the only pointer that counts: no pinch, no pan.
    void stylusAlone();
    // Every pointer was let go.
    void forgetPointers();
    // The fingers are forgotten: any pinch, swipe or fling under way.
    void resetTouchTracking();

private:
    QTransform currentView() const;
    // Tells the watch after a change of what the component holds.
    void claimChanged();

    ViewGesturesView view_;
    struct Pan {
        InkPtr trace;             // the path on the page, for a scribble erase
        QTransform matrix;        // the view when the pan (or its page) started
        QPointF start;            // the screen position then
        double scale = 1.0;       // the page-to-screen scale then
        bool pageChanged = false; // the pan moved onto another page
    };
    std::optional<Pan> pan_;
    struct Pinch {
        QTransform matrix;      // the view when the pinch started
        QPointF center;         // the pointers' midpoint then
        double distance = 1.0;  // their distance then, at least 1
    };
    std::optional<Pinch> pinch_;
    bool pinched_ = false;
    bool panned_ = false;
    std::optional<qint64> flingPointer_;
    std::optional<series::VelocityTracker> flingTracker_;
    PenTime lastPanMoveTime_{0};
    bool swipe_ = false;
    std::optional<QPointF> swipeStart_;  // the centroid when the third finger landed
    std::optional<QPointF> pullStart_;
    double pullSlack_ = 0;
    double pullProgress_ = 0;
    ClaimWatch claimWatch_;
    bool held_ = false;  // what the watch was last told
};

}  // namespace notes
