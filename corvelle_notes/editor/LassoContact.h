#pragma once

// The select tool: the contact draws a lasso, which selects at the lift what it encloses
// or touches of the kinds the lasso filter takes. Dragging a selection belongs to the
// selection's frame (SelectionTransformContact).

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

class LassoContact : public Contact {
public:
    explicit LassoContact(EditorScreenState& editor) : editor_(editor) {}

    Record record() const override { return Record::none; }
    bool writesWithoutInk() const override { return true; }
    void begin(const ContactStart& start) override;
    bool movesLive() const override { return true; }
    bool move(QPointF point, const series::PointerEvent& event) override;
    // A lasso only selects: the page has not changed.
    bool savesOnUp() const override { return false; }
    void afterCommit() override;

private:
    EditorScreenState& editor_;
};

}  // namespace notes
