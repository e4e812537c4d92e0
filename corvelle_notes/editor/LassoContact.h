#pragma once

// The select tool: a contact that starts outside the selection draws a lasso, which
// selects what it encloses or touches at the lift; one that starts on the selection drags
// it (snapped), recorded as a copy of the page.

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

class LassoContact : public Contact {
public:
    explicit LassoContact(EditorScreenState& editor) : editor_(editor) {}

    Record record() const override { return lasso_ ? Record::none : Record::pageCopy; }
    QPointF start(QPointF point) override;
    bool writesWithoutInk() const override { return true; }
    void begin(const ContactStart& start) override;
    bool movesLive() const override;
    bool move(QPointF point, const series::PointerEvent& event) override;
    bool savesOnUp() const override;
    void commit(const series::PointerEvent& event) override;
    void afterCommit() override;

private:
    bool nothingSelected() const;

    EditorScreenState& editor_;
    bool lasso_ = true;
    bool nothingSelectedAtCommit_ = true;
};

}  // namespace notes
