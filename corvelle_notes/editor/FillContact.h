#pragma once

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

// The fill tool: a pointer-down fills the closed region under it with the pen colour.
class FillContact : public Contact {
public:
    explicit FillContact(EditorScreenState& editor) : editor_(editor) {}
    Record record() const override { return Record::none; }
    bool endsAtDown() const override { return true; }
    void begin(const ContactStart& start) override;

private:
    EditorScreenState& editor_;
};

}  // namespace notes
