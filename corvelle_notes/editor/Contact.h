#pragma once

// One pen, finger or mouse contact on the current page, from its pointer-down to its
// pointer-up or cancel: the behaviour of the tool that was chosen when it went down. The
// contact is made at the pointer-down with what it needs to start (ContactFactory); it
// then takes the samples of its own pointer alone. The editor keeps what every contact
// shares (the pointer, the page it started on, the tap anchor, the undo record it opened).

#include "ink/PenSampleReader.h"
#include "ink/PenTime.h"
#include "model/NotePage.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QPointF>

namespace notes {

class InkContact;

// One sample of a contact's pointer, made once per event: the point on the page and what
// a sample needs of the event.
struct PointerSample {
    QPointF point{};
    qint64 pointer = 0;
    series::PointerKind kind = series::PointerKind::Mouse;
    series::PointerPhase phase = series::PointerPhase::Move;
    QPointF screenPosition{};
    PenTime time{0};
    double pressure = 0;
    double pressureMin = 1;
    double pressureMax = 1;
    double tilt = 0;
    double orientation = 0;

    static PointerSample of(const series::PointerEvent& event, QPointF point) {
        return PointerSample{.point = point,
                             .pointer = event.pointer,
                             .kind = event.kind,
                             .phase = event.phase,
                             .screenPosition = event.screenPosition,
                             .time = PenTime(event.timestamp),
                             .pressure = event.pressure,
                             .pressureMin = event.pressureMin,
                             .pressureMax = event.pressureMax,
                             .tilt = event.tilt,
                             .orientation = event.orientation};
    }
    bool isStylus() const {
        return kind == series::PointerKind::Stylus || kind == series::PointerKind::InvertedStylus;
    }
    bool isUp() const { return phase == series::PointerPhase::Up; }
    // What a pen reads of the sample (PenSampleReader).
    PenInput penInput() const {
        const bool stylus = isStylus();
        return PenInput{.pressure = {.pressure = pressure, .minimum = pressureMin, .maximum = pressureMax, .stylus = stylus},
                         .lean = {.stylus = stylus, .tilt = tilt, .orientation = orientation},
                         .screenPosition = screenPosition,
                         .time = time};
    }
    // Where the pressure lies in the device's range (0..1); none without a usable range.
    std::optional<double> pressureInRange(double pressureValue) const {
        if (pressureMax <= pressureMin)
            return std::nullopt;
        return (pressureValue - pressureMin) / (pressureMax - pressureMin);
    }
};

// Where a contact starts: its pointer-down's sample on the page it went down on, the page
// point under the pointer before a drafting aid's trace or the snapping moved it to `point`,
// and whether the canvas shows that page as the current one (the page box its samples land
// in is that page's).
struct ContactStart {
    QPointF point{};
    NotePagePtr page{};
    PointerSample sample{};
    std::optional<QPointF> underPointer{};
    bool pageShown = false;
};

class Contact {
public:
    virtual ~Contact() = default;

    // One sample of the contact's pointer.
    virtual void move(const PointerSample& sample) = 0;
    // The lift (or a cancel the contact keeps what it did for): commits what the contact
    // did through the history. A lift adds no point: its sample carries the time, the
    // pressure and the phase.
    virtual void up(const PointerSample& sample) = 0;
    // The contact is over without its lift: the page is left as it was.
    virtual void cancel() = 0;
    // Whether the lift of the contact's pointer ends the contact on its own, before anything
    // the editor does at a lift: a tap that turns out to be another thing than the contact it
    // started (a pen tap on a sticky note opens the note). The editor then lets the pointer
    // go and hands the lift to up(), which takes back what the pointer-down started and does
    // what the tap does; nothing is committed.
    virtual bool liftsAlone(const PointerSample&) { return false; }
    // After the editor has closed the contact's record and queued its save, with its
    // pointer free again: what follows from the contact (the eraser's return to the pen,
    // which the tools refuse while a pointer is held).
    virtual void ended(const PointerSample& sample) { (void)sample; }

    // What the editor asks of the contact while it is on: whether it writes to the page
    // without a live stroke (erasing, selecting), whether a move repaints only the live
    // layer instead of rebuilding the editor, whether its lift saves the page, and the ink
    // contact it is, if any.
    virtual bool writesWithoutInk() const { return false; }
    virtual bool movesLive() const { return false; }
    virtual bool savesOnUp() const { return true; }
    virtual InkContact* ink() { return nullptr; }
};

}  // namespace notes
