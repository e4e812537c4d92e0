#pragma once

// One pen, finger or mouse contact on the current page, from its pointer-down to its
// pointer-up: the behaviour of the tool that was chosen when it went down. The editor
// keeps what every contact shares (the pointer, the page it started on, the tap anchor,
// the undo record it opened); the contact does what its tool does with each step.

#include "model/NotePage.h"

#include "corvelle_ui/input/PointerEvent.h"

#include <QPointF>

namespace notes {

class InkContact;

// Where a contact starts: the start point on the page it went down on, with the width
// pressure and nib of its first sample.
struct ContactStart {
    QPointF point;
    NotePagePtr page;
    double width = 0;
    QPointF nib;
};

class Contact {
public:
    // What the pointer-down records for undo: an ink record that collects the strokes
    // the contact adds and removes, a copy of the page, or nothing.
    enum class Record { ink, pageCopy, none };

    virtual ~Contact() = default;

    virtual Record record() const = 0;
    // The page point where the contact starts, from the point under the pointer.
    virtual QPointF start(QPointF point) { return point; }
    // Whether a light stylus touch right after a stroke may be a bounce of the pen.
    virtual bool mayBounce() const { return false; }
    // Whether the handwriting of this contact may be converted to text.
    virtual bool convertsHandwriting() const { return false; }
    // Whether the contact writes to the page without a live stroke (erasing, selecting).
    virtual bool writesWithoutInk() const { return false; }
    // Whether the contact does all it does at its pointer-down (a tap that opens a text
    // box, a fill): the editor then keeps no contact for the pointer.
    virtual bool endsAtDown() const { return false; }
    // The ink contact this is, or none.
    virtual InkContact* ink() { return nullptr; }
    // The pointer-down at the start point, before the first step, with the contact and
    // width pressure of its sample.
    virtual void press(const series::PointerEvent& event, QPointF start, double contactPressure, double width) {
        (void)event;
        (void)start;
        (void)contactPressure;
        (void)width;
    }
    // The first step, inside the editor's rebuild (at once for a contact that ends there).
    virtual void begin(const ContactStart& start) = 0;
    // Whether a move repaints only the live layer instead of rebuilding the editor.
    virtual bool movesLive() const { return false; }
    // One sample at a page point; false when the sample was dropped.
    virtual bool move(QPointF point, const series::PointerEvent& event) {
        (void)point;
        (void)event;
        return true;
    }
    // Whether the pen-up saves the page (after the pen rests).
    virtual bool savesOnUp() const { return true; }
    // The commit at pen-up, while the contact's live stroke still exists; then, once the
    // contact has ended, what follows from it.
    virtual void commit(const series::PointerEvent& event) { (void)event; }
    virtual void afterCommit() {}
    // After the pen-up has been committed and saved.
    virtual void finished(const series::PointerEvent& event) { (void)event; }
};

}  // namespace notes
