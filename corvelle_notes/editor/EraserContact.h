#pragma once

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

// The eraser, whole strokes or parts of them as its mode says: every sample sweeps from
// the last one (the contact keeps it); the ink record of the contact collects what it
// takes away. After the lift the editor may return to the saved pen.
class EraserContact : public Contact {
public:
    explicit EraserContact(EditorScreenState& editor) : editor_(editor) {}
    Record record() const override { return Record::ink; }
    bool writesWithoutInk() const override { return true; }
    void begin(const ContactStart& start) override;
    bool move(QPointF point, const series::PointerEvent& event) override;
    void finished(const series::PointerEvent& event) override;

    // Removes the strokes the sweep from one page point to another touches, or cuts the
    // touched part out of them.
    void sweep(QPointF from, QPointF to);

private:
    EditorScreenState& editor_;
    QPointF last_;
};

}  // namespace notes
