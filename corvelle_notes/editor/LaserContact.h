#pragma once

// The laser pointer's contact: while the laser is on, the pointer router hands it the
// laser's pointer and it draws a glowing trail on the trail node. It writes nothing into
// the page, records nothing for undo and saves nothing.

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

class LaserContact : public Contact {
public:
    LaserContact(EditorScreenState& editor, const ContactStart& start);

    bool movesLive() const override { return true; }
    bool savesOnUp() const override { return false; }
    void move(const PointerSample& sample) override;
    void up(const PointerSample& sample) override;
    void cancel() override {}

    // The pressure a pointer counts with: a pen's over its range, 0.5 for mouse and touch.
    static double pressureOf(const series::PointerEvent& event);

private:
    QPointF toArea(QPointF pagePoint) const;

    EditorScreenState& editor_;
};

}  // namespace notes
