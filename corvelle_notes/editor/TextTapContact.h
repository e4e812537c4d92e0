#pragma once

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

// The text tool: a pointer-down places a new text box there and opens it for typing.
class TextTapContact : public Contact {
public:
    explicit TextTapContact(EditorScreenState& editor) : editor_(editor) {}
    Record record() const override { return Record::none; }
    bool endsAtDown() const override { return true; }
    void begin(const ContactStart& start) override;

private:
    EditorScreenState& editor_;
};

}  // namespace notes
