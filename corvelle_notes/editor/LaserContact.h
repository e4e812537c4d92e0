#pragma once

// The laser pointer's contact: while the laser is on, the pointer router hands it the
// laser's pointer and it draws a glowing trail on the trail node. It writes nothing into
// the page, records nothing for undo and saves nothing.

#include "editor/Contact.h"

#include <functional>
#include <optional>

namespace notes {

class EditorTools;

// What the laser's contact reaches: the tools (the trail node and the laser's look), the
// pointer-down's event as the router last noted it (its pressure starts the trail), and the
// scale from page units to the laid-out pages' area the trail is drawn in.
struct LaserContactView {
    EditorTools& tools;
    std::function<const std::optional<series::PointerEvent>&()> lastContactEvent;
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

    // The pressure a pointer counts with: a pen's over its range, 0.5 for mouse and touch.
    static double pressureOf(const series::PointerEvent& event);

private:
    QPointF toArea(QPointF pagePoint) const;

    LaserContactView view_;
};

}  // namespace notes
