#pragma once

// The ink tools: the pens, the marker, the memorisation cover and the straight line. The
// contact writes the live stroke sample by sample (through the live filter, or as one
// segment snapped to the angle steps for the straight line) and commits it at the lift:
// a bounce of the pen leaves nothing, the held-back sample and the lift's clean-up join
// the stroke, a scribble over strokes erases them instead, a pen stroke that nearly
// closes is closed, and a stroke written on a sticky note moves with it.
//
// It owns what one stroke gathers: the filter of its samples, the raw points, the time and
// contact pressure of every point, what judges a bounce (the pen-down's time, the peak
// pressure and whether the touch may be one), and the shape hold: a pen that rests still
// for half a second turns the live stroke into its tidy shape. The hold is armed at the
// pen-down and at every sample; a sample within 3 screen pixels of the resting point keeps
// the pen resting, any other starts the rest again. Its timer runs on the application
// clock (which tests move by hand) and goes with the contact.

#include "editor/Contact.h"
#include "editor/PenKind.h"
#include "ink/LiveStrokeFilter.h"
#include "ink/PenSampleReader.h"
#include "ink/PenTime.h"
#include "model/AppClock.h"
#include "model/Ink.h"
#include "model/LineStyle.h"

#include <QList>
#include <QRectF>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace notes {

class AidTrace;
class CrossPageContact;
class EditorAids;
class RepaintCounter;
class EditorDocument;
class EditorHandwriting;
class EditorHistory;
class EditorRecording;
class PointerRouter;
class WritingSnap;

// The pen an ink contact writes with, as the tools have it at the pointer-down.
struct InkPen {
    PenKind kind = PenKind::ballpoint;
    quint32 color = 0;
    double width = 0;
    LineStyle linePattern;
};

// What an ink contact reaches: the router (the last stroke's end, the contact's pointer,
// the double tap), the undo record it fills, the document whose current page its committed
// stroke joins, what its rested pen turns the stroke into, the pen, the snapping of its
// points, how the pen reads a sample, the drafting aids it may trace, the live layer it
// repaints and the cross-page contact its stroke may go on in.
struct InkContactView {
    PointerRouter& router;
    EditorHistory& history;
    // The stroke joins the current page (page) through the open undo record (addInk); the
    // open record is taken back (finishInkCheckpoint cancelled: a bounce leaves nothing).
    EditorDocument& document;
    // The pen rested: the live stroke becomes its tidy shape (the hold's timer calls it).
    std::function<void()> holdShape;
    std::function<InkPen()> pen;
    std::function<bool()> laserOn;
    // Page units to screen pixels.
    std::function<double()> viewScale;
    // Page points snapped to the grid and the objects as the preferences ask.
    const WritingSnap& snapping;
    // The width pressure, the contact pressure and the nib of a sample, as the chosen pen's
    // settings read it (asked at every sample, as the tools have them then).
    PenSampleReader& samples;
    std::function<PenReadingSettings()> reading;
    // The drafting aid the stroke follows, if any (aidTrace), and the end of that trace
    // (dropAidTrace).
    EditorAids& aids;
    // Repaints the live layer: the live stroke's tail.
    RepaintCounter& liveRepaint;
    // Whether the stroke goes on across the pages (crossPagePointer), and the size of the
    // page it starts on, in page units (none: every sample may cross).
    const CrossPageContact& crossPage;
    std::optional<QSizeF> startPageSize;
    std::function<EditorRecording*()> recording;
    // The handwriting conversion, when the editor has one.
    std::function<EditorHandwriting*()> handwriting;
};

// The strokes of the page that a scribble covers and that the page lets the user edit.
QList<qsizetype> editableScribbleTargets(const NotePage& page, const Ink& scribble);

class InkContact : public Contact {
public:
    struct Style {
        bool pen = false;       // closes loops; its handwriting may be converted
        bool marker = false;    // a marker stroke (never a bounce)
        bool cover = false;     // a memorisation cover
        bool straight = false;  // one straight segment from the start
    };

    // The pointer-down at the start point starts the live stroke there, with the pen's
    // reading of its sample.
    InkContact(InkContactView view, Style style, const ContactStart& start);

    InkContact* ink() override { return this; }
    bool movesLive() const override;
    void move(const PointerSample& sample) override;
    // The stroke joins the page through the open ink record (or is dropped as a bounce, or
    // erases what it scribbles over).
    void up(const PointerSample& sample) override;
    // The live stroke goes; the page never had it. The shape hold stops.
    void cancel() override {
        liveInk_.reset();
        stopHold();
    }

    // The shape hold: how long the pen rests and how near it stays.
    static constexpr qint64 kRestMs = 500;
    static constexpr double kRestScreenDistance = 3;
    // Whether the stroke became its shape: it takes no more samples.
    bool shapeHeld() const { return shapeHeld_; }
    void setShapeHeld(bool held) { shapeHeld_ = held; }
    // The live stroke becomes its held shape: later moves leave it, and the filter starts
    // again from it.
    void holdAs(InkPtr shape) {
        setLiveInk(std::move(shape));
        restartFilter();
        shapeHeld_ = true;
    }
    // The point the pen rests at, and whether the hold's timer waits.
    const std::optional<QPointF>& holdAnchor() const { return holdAnchor_; }
    bool holdWaiting() const { return bool(holdTimer_); }
    // The timer stops and the resting point is forgotten (the lift, a page switch).
    void stopHold() {
        holdAnchor_.reset();
        holdTimer_.reset();
    }

    // The page point a sample of the stroke uses: on a page with drafting aids, or while the
    // stroke follows one, the aids may take the stroke up and move the point onto the traced
    // edge; on a page without aids the point stays and the aids are not asked.
    QPointF strokePoint(QPointF point);
    // Whether a sample stays well inside the page box the stroke started in, as that box is
    // laid out now (a window resized mid-stroke lays it out anew), so that no page border
    // can be crossed yet; the last such sample's global position is kept for the cross-page
    // routing until a sample leaves (takeInsidePosition).
    bool staysInStartPage(const PointerSample& sample, double laidOutWidth);
    std::optional<QPointF> takeInsidePosition() { return std::exchange(insidePosition_, std::nullopt); }

    // The points under the pointer as they came, before any filtering.
    const QList<QPointF>& rawPoints() const { return rawPoints_; }
    // The stroke the contact writes, from its first step until it is committed or dropped.
    const InkPtr& liveInk() const { return liveInk_; }
    // The live stroke becomes another one (its held shape, or what of it lies on this page).
    void setLiveInk(InkPtr ink) { liveInk_ = std::move(ink); }
    void dropLiveInk() { liveInk_.reset(); }
    // The filter starts again from the next sample (the live stroke became a shape).
    void restartFilter() { liveFilter_.reset(); }
    // Whether the stroke goes to the handwriting conversion when it is committed (and so
    // never becomes a held shape): a pen stroke while the conversion is on, decided at the
    // pointer-down.
    bool convertStroke() const { return convertStroke_; }
    void setConvertStroke(bool convert) { convertStroke_ = convert; }

private:
    // The drafting aid the stroke follows, if any.
    const AidTrace* aidTrace() const;
    // The pen rests at this page point: the shape hold waits from there (never for a stroke
    // the handwriting conversion takes, nor along an aid).
    // At a page-to-screen scale.
    void armShapeHold(QPointF point, double scale);
    // The hold's timer: once the pen rested long enough, the stroke becomes its shape while
    // it is live under its one pointer and not held yet.
    void checkRest();

    InkContactView view_;
    Style style_;
    InkPtr liveInk_;
    LiveStrokeFilter liveFilter_{0.15, std::chrono::milliseconds(60)};
    QList<QPointF> rawPoints_;
    QList<PenTime> sampleTimes_;
    QList<double> contactPressures_;
    std::optional<PenTime> downTime_;
    double peakPressure_ = 0.0;
    bool bounceCandidate_ = false;
    bool convertStroke_ = false;
    // The last page point the aids did not see (while the page has none).
    std::optional<QPointF> unseenPoint_;
    // The global position of the last sample well inside the start page's box.
    std::optional<QPointF> insidePosition_;
    // The shape hold's rest clock, resting point and timer, and whether the stroke is held.
    qint64 restStart_ = 0;
    std::optional<QPointF> holdAnchor_;
    std::unique_ptr<AppTimer> holdTimer_;
    bool shapeHeld_ = false;
};

}  // namespace notes
