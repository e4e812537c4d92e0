#pragma once

// The select tool: the contact draws a lasso, which selects at the lift what it encloses
// or touches of the kinds the lasso filter takes. Dragging a selection belongs to the
// selection's frame (SelectionTransformContact).

#include "editor/Contact.h"

namespace notes {

class EditorDocument;
class EditorSelection;
class EditorTools;

// What the lasso reaches: the current page it selects on, the selection it draws and fills,
// and the tools (the hand is chosen at the lift).
struct LassoContactView {
    const EditorDocument& document;
    EditorSelection& selection;
    EditorTools& tools;
};

class LassoContact : public Contact {
public:
    LassoContact(LassoContactView view, const ContactStart& start);

    bool writesWithoutInk() const override { return true; }
    bool movesLive() const override { return true; }
    void move(const PointerSample& sample) override;
    // A lasso only selects: the page has not changed.
    bool savesOnUp() const override { return false; }
    void up(const PointerSample& sample) override;
    void cancel() override {}

private:
    LassoContactView view_;
};

}  // namespace notes
