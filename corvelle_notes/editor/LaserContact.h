#pragma once

// The laser pointer's contact: while the laser is on, the pointer router hands it the
// laser's pointer and it draws a glowing trail on the trail node. It writes nothing into
// the page, records nothing for undo and saves nothing.

#include "editor/Contact.h"

#include <functional>

namespace notes {

class EditorTools;

// What the laser's contact reaches: the tools (the trail node and the laser's look) and the
// scale from page units to the laid-out pages' area the trail is drawn in. The pressure that
// starts the trail is the pointer-down's, from the contact's start sample.
struct LaserContactView {
    EditorTools& tools;
    std::function<double()> pageScale;
};

class LaserContact : public Contact {
public:
    LaserContact(LaserContactView view, const ContactStart& start);

    bool movesLive() const override { return true; }
    bool savesOnUp() const override { return false; }
    void move(const PointerSample& sample) override;
    void up(const PointerSample& sample) override;
    void cancel() override {}

    // The pressure a sample counts with: a pen's over its range, 0.5 for mouse and touch.
    static double pressureOf(const PointerSample& sample);

private:
    QPointF toArea(QPointF pagePoint) const;

    LaserContactView view_;
};

}  // namespace notes
