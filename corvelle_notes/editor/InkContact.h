#pragma once

// The ink tools: the pens, the marker, the memorisation cover and the straight line. The
// contact writes the live stroke sample by sample (through the live filter, or as one
// segment snapped to the angle steps for the straight line) and commits it at the lift:
// a bounce of the pen leaves nothing, the held-back sample and the lift's clean-up join
// the stroke, a scribble over strokes erases them instead, a pen stroke that nearly
// closes is closed, and a stroke written on a sticky note moves with it.
//
// It owns what one stroke gathers: the filter of its samples, the raw points, the time and
// contact pressure of every point, and what judges a bounce (the pen-down's time, the
// peak pressure and whether the touch may be one).

#include "editor/Contact.h"
#include "ink/LiveStrokeFilter.h"
#include "ink/PenTime.h"
#include "model/Ink.h"

#include <QList>

namespace notes {

class EditorScreenState;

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

    InkContact(EditorScreenState& editor, Style style) : editor_(editor), style_(style) {}

    InkContact* ink() override { return this; }
    Record record() const override;
    QPointF start(QPointF point) override;
    bool mayBounce() const override { return !style_.marker; }
    bool convertsHandwriting() const override { return style_.pen; }
    void press(const series::PointerEvent& event, QPointF start, double contactPressure, double width) override;
    void begin(const ContactStart& start) override;
    bool movesLive() const override;
    bool move(QPointF point, const series::PointerEvent& event) override;
    void commit(const series::PointerEvent& event) override;

    // The points under the pointer as they came, before any filtering.
    const QList<QPointF>& rawPoints() const { return rawPoints_; }
    // The filter starts again from the next sample (the live stroke became a shape).
    void restartFilter() { liveFilter_.reset(); }
    // Whether the stroke goes to the handwriting conversion when it is committed (and so
    // never becomes a held shape).
    bool convertStroke() const { return convertStroke_; }
    void setConvertStroke(bool convert) { convertStroke_ = convert; }

private:
    EditorScreenState& editor_;
    Style style_;
    LiveStrokeFilter liveFilter_{0.15, std::chrono::milliseconds(60)};
    QList<QPointF> rawPoints_;
    QList<PenTime> sampleTimes_;
    QList<double> contactPressures_;
    std::optional<PenTime> downTime_;
    double peakPressure_ = 0.0;
    bool bounceCandidate_ = false;
    bool convertStroke_ = false;
};

}  // namespace notes
