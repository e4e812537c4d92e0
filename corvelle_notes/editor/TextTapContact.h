#pragma once

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

// The text and sticky-note tools: a pointer-down edits the text box or sticky note under
// it, or places a new one.
class TextTapContact : public Contact {
public:
    explicit TextTapContact(EditorScreenState& editor) : editor_(editor) {}
    Record record() const override { return Record::pageCopy; }
    bool endsAtDown() const override { return true; }
    void begin(const ContactStart& start) override;

private:
    EditorScreenState& editor_;
};

}  // namespace notes
