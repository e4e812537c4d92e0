#pragma once

#include "editor/Contact.h"

namespace notes {

class EditorScreenState;

// The sticky-note tool: a pointer-down places a new sticky note there and opens it for
// typing.
class StickyContact : public Contact {
public:
    explicit StickyContact(EditorScreenState& editor) : editor_(editor) {}
    Record record() const override { return Record::none; }
    bool endsAtDown() const override { return true; }
    void begin(const ContactStart& start) override;

private:
    EditorScreenState& editor_;
};

}  // namespace notes
