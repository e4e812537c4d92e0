#pragma once

// The select tool: the contact draws a lasso, which selects at the lift what it encloses
// or touches of the kinds the lasso filter takes. Dragging a selection belongs to the
// selection's frame (SelectionTransformContact).

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

class LassoContact : public Contact {
public:
    LassoContact(EditorScreenState& editor, const ContactStart& start);

    bool writesWithoutInk() const override { return true; }
    bool movesLive() const override { return true; }
    void move(const PointerSample& sample) override;
    // A lasso only selects: the page has not changed.
    bool savesOnUp() const override { return false; }
    void up(const PointerSample& sample) override;
    void cancel() override {}

private:
    EditorScreenState& editor_;
};

}  // namespace notes
